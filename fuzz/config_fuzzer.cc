// Reads arbitrary bytes as the hardware matcher's configuration file and derives its settings.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cvp/dfs_settings.h"
#include "cvp/ini_parser.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumiset;
  static const std::string path = [] {
    std::string name = "/tmp/lumiset-config-fuzzer-XXXXXX";
    const int file = mkstemp(name.data());
    if (file < 0) std::abort();
    close(file);
    return name;
  }();

  FuzzedDataProvider input(data, size);
  MatcherJob job;
  job.map.width = input.ConsumeIntegralInRange(0, 4096);
  job.map.height = input.ConsumeIntegralInRange(0, 4096);
  job.rotation = input.ConsumeIntegralInRange(0, 3);
  job.min_disparity = input.ConsumeIntegralInRange(-64, 256);
  job.max_disparity = input.ConsumeIntegralInRange(-64, 256);
  const std::string text = input.ConsumeRemainingBytesAsString();

  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);

  const MyINIParser parser(path.c_str());
  const DfsSettings settings = DeriveDfsSettings(parser, job);
  // The hardware takes only these; anything else in the file falls back to a default.
  if (settings.max_disparity < 4 || settings.image_size.width % 4 != 0 ||
      settings.image_size.height % 4 != 0) {
    std::abort();
  }
  return 0;
}

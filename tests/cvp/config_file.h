#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace lumiset {

// A configuration file that lasts as long as this does. One at a time.
class ConfigFile {
 public:
  explicit ConfigFile(const std::string& text) { std::ofstream(path_) << text; }
  ~ConfigFile() { std::remove(path()); }

  const char* path() const { return path_.c_str(); }

 private:
  std::string path_ = testing::TempDir() + "lumiset_config_" + std::to_string(getpid());
};

}  // namespace lumiset

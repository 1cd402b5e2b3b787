/*
 * Switches processors on through one-digit files and later writes their former states back. The
 * first function records the states and whether any processor was off; the second acts on that
 * record, so they are called in that order on the same ProcessorStates.
 */
#include "imagelib/color/cpu_hotplug.h"

#include <climits>
#include <cstdio>

namespace lumiset {
namespace {

using File = Owner<std::FILE, std::fclose>;

File OpenSwitch(const char* directory, int processor, const char* mode) {
  char path[PATH_MAX];
  std::snprintf(path, sizeof(path), "%s/cpu%d/online", directory, processor);
  return File(std::fopen(path, mode));
}

bool WriteSwitch(const char* directory, int processor, bool online) {
  const File file = OpenSwitch(directory, processor, "wt");
  // The digit can sit in the stream's buffer until the flush, so a refused write may show only
  // there.
  return file && std::fputc(online ? '1' : '0', file.get()) != EOF && std::fflush(file.get()) == 0;
}

}  // namespace

void CpuHotplug_ForceOnline(ProcessorStates& processors, const char* directory) {
  // Kept apart until every file has been read, so that a failed read changes neither the record
  // nor any processor.
  decltype(processors.saved_online) states = {};
  for (int k = 0; k < processors.configured; ++k) {
    const File file = OpenSwitch(directory, k, "rt");
    const int digit = file ? std::fgetc(file.get()) : EOF;
    if (digit == EOF) return;
    states[k] = digit >= '1' && digit <= '9';
  }
  processors.saved_online = states;

  int offline = processors.configured - processors.online;
  // Set before the first write, so that CpuHotplug_Restore also acts after a switch-on that
  // stopped halfway.
  if (offline > 0) processors.hot_plugged = true;
  for (int k = 0; k < processors.configured && offline > 0; ++k) {
    if (states[k]) continue;
    if (!WriteSwitch(directory, k, true)) return;
    --offline;
  }
}

void CpuHotplug_Restore(ProcessorStates& processors, const char* directory) {
  if (!processors.hot_plugged) return;
  for (int k = 0; k < processors.configured; ++k) {
    if (!WriteSwitch(directory, k, processors.saved_online[k])) break;
  }
  processors.hot_plugged = false;
}

}  // namespace lumiset

// Bringing processors online through the kernel's files <directory>/cpu<n>/online. A file that
// cannot be read or written, as without the permission, ends an operation quietly.
#pragma once

#include "parallel/parallel_engine.h"

namespace lumiset {

inline constexpr char kCpuDirectory[] = "/sys/devices/system/cpu";

// Saves every processor's state and switches on those that are off.
void CpuHotplug_ForceOnline(ProcessorStates& processors, const char* directory);

// Writes all the saved states back, if any processor had to be switched on.
void CpuHotplug_Restore(ProcessorStates& processors, const char* directory);

}  // namespace lumiset

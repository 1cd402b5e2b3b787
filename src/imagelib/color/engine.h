// Colour conversion on a pool of its own, with every processor held online meanwhile.
#pragma once

#include <cstdint>

#include "base/status.h"
#include "imagelib/color/cpu_hotplug.h"
#include "lumiset/records.h"
#include "yorvat/memory.h"

namespace lumiset {

struct ColorCvtEngine;

// The number, 0 to 45, of a pair of formats that the engine serves; else -1.
int ColorCvt_PairId(uint32_t src_format, uint32_t dst_format);

// Null when memory or threads run out. `cpu_directory` is the kernel's (kCpuDirectory) and must
// outlive the engine.
ColorCvtEngine* ColorCvt_Create(MemContext context, const char* cpu_directory);

// Converts as the pair's ColorKernel does, and with its statuses; a null `alpha` is opaque. One
// call at a time.
Status ColorCvt_Run(ColorCvtEngine* engine, const ImageDescriptor* src, const ImageDescriptor* dst,
                    const uint8_t* alpha);

// Puts the processors back as they were. kPoolNotDestroyed, and the engine stays, if its pool is
// already stopping.
Status ColorCvt_Destroy(MemContext context, ColorCvtEngine* engine);

}  // namespace lumiset

/*
 * Converts images on a thread pool, band by band, for a fixed list of format pairs. Creation
 * starts the pool and switches the processors on; a run looks the pair up, cuts both images at the
 * same rows and calls the kernel on each band; destruction puts the processors back before the
 * pool goes. The processors' saved states are reached through the pool, which fixes that order.
 */
#include "imagelib/color/engine.h"

#include <iterator>
#include <new>

#include "imagelib/color/kernels.h"
#include "imagelib/image.h"
#include "parallel/bands.h"

namespace lumiset {

// Owns the pool but only borrows the directory's name, which is read again on destruction.
struct ColorCvtEngine {
  ParallelEngine* pool;
  int band_count;
  const char* cpu_directory;
};

namespace {

using namespace color_kernels;

constexpr int kThreads = 4;
constexpr int kBandsPerThread = 4;

// Indexed by pair id.
constexpr ColorKernel kServed[] = {
    ColorCvt_Nv21ToRgba32, ColorCvt_Nv21ToRgb24,  ColorCvt_Nv21ToBgr24,  ColorCvt_Nv21ToI420,
    ColorCvt_Nv21ToBgra32, ColorCvt_Nv12ToI420,   ColorCvt_Nv12ToRgba32, ColorCvt_Nv12ToBgra32,
    ColorCvt_Nv12ToBgr24,  ColorCvt_I420ToRgba32, ColorCvt_I420ToRgb24,  ColorCvt_I420ToNv21,
    ColorCvt_I420ToYuyv,   ColorCvt_I420ToBgra32, ColorCvt_I420ToBgr24,  ColorCvt_Rgba32ToNv21,
    ColorCvt_Rgba32ToNv12, ColorCvt_Rgba32ToI420, ColorCvt_Bgra32ToNv21, ColorCvt_Bgra32ToNv12,
    ColorCvt_Bgra32ToI420, ColorCvt_Rgb24ToI420,  ColorCvt_Bgr24ToI420,  ColorCvt_Bgr24ToNv21,
    ColorCvt_Bgr24ToNv12,  ColorCvt_I422ToI420,   ColorCvt_I422ToNv21,   ColorCvt_I422ToNv12,
    ColorCvt_I422ToYuyv,   ColorCvt_I422ToNv16,   ColorCvt_I440ToI420,   ColorCvt_I440ToNv21,
    ColorCvt_I440ToNv12,   ColorCvt_I440ToYuyv,   ColorCvt_I440ToNv16,   ColorCvt_I444ToI420,
    ColorCvt_I444ToNv21,   ColorCvt_I444ToNv12,   ColorCvt_I444ToYuyv,   ColorCvt_I444ToNv16,
    ColorCvt_Bgra32ToNv16, ColorCvt_Nv16ToBgra32, ColorCvt_Rgba32ToNv16, ColorCvt_Nv16ToRgba32,
    ColorCvt_YuyvToBgr24,  ColorCvt_Bgr24ToYuyv};

// Shares the row pairs out evenly: the later bands take one more, and the last an odd row too.
Bands SharesOfRowPairs(int count, int rows) {
  // With 16 bands and 37 rows there are 18 pairs: bands 0 to 13 take one each, band 14 starts at
  // row 28, and band 15 starts at row 32 and runs to row 36. Every start is even, so no 4:2:0
  // chroma row is split, and a kernel that treats odd rows differently sees them as in the whole
  // image. With 4 rows, bands 0 to 14 all start at 0.
  const int pairs = rows / 2;
  const int smaller_bands = count - pairs % count;
  return Bands::StartingAt(count, rows, [&](int band) {
    return 2 * (band * (pairs / count) + std::max(band - smaller_bands, 0));
  });
}

}  // namespace

int ColorCvt_PairId(uint32_t src_format, uint32_t dst_format) {
  // The id is the position in kServed, so reordering the table renumbers the pairs for callers.
  for (int id = 0; id < std::ssize(kServed); ++id) {
    if (kServed[id].src_format == src_format && kServed[id].dst_format == dst_format) return id;
  }
  return -1;
}

ColorCvtEngine* ColorCvt_Create(MemContext context, const char* cpu_directory) {
  PoolOwner pool(ParallelEngine_Create(kProcessHeap, kThreads));
  if (!pool) return nullptr;
  void* memory = MMemAlloc(context, sizeof(ColorCvtEngine));
  if (!memory) return nullptr;
  // Left until both allocations have succeeded, so that a failed creation has no processor to
  // switch back.
  CpuHotplug_ForceOnline(ParallelEngine_Processors(*pool), cpu_directory);
  const int band_count = kBandsPerThread * static_cast<int>(ParallelEngine_ThreadCount(pool.get()));
  return new (memory) ColorCvtEngine{pool.release(), band_count, cpu_directory};
}

Status ColorCvt_Run(ColorCvtEngine* engine, const ImageDescriptor* src, const ImageDescriptor* dst,
                    const uint8_t* alpha) {
  if (!engine || !src || !dst) return Status::kNullArgument;
  const int id = ColorCvt_PairId(src->format, dst->format);
  if (id < 0) return Status::kUnsupportedImage;
  const Bands bands = SharesOfRowPairs(engine->band_count, std::max(dst->height, 0));
  return ForEachBand(engine->pool, bands, [&](RowRange rows) {
    const ImageDescriptor from = ImageRows(*src, rows);
    const ImageDescriptor to = ImageRows(*dst, rows);
    return kServed[id](&from, &to, alpha ? *alpha : kOpaque);
  });
}

Status ColorCvt_Destroy(MemContext context, ColorCvtEngine* engine) {
  if (!engine) return Status::kNullArgument;
  CpuHotplug_Restore(ParallelEngine_Processors(*engine->pool), engine->cpu_directory);
  // On failure the engine is kept. A second call does not write the processors' states again,
  // since the restore has cleared its flag.
  if (ParallelEngine_Destroy(engine->pool) != Status::kOk) return Status::kPoolNotDestroyed;
  MMemFree(context, engine);
  return Status::kOk;
}

}  // namespace lumiset

// The blur itself. Think of a stack of layers: layer 0 is the sharp image and layer k its mean over
// the disk of radius k. A pixel's level says where in that stack its value is taken.
#pragma once

#include <array>

#include "dof/blur/disk_kernel.h"
#include "dof/blur/integrals.h"

namespace lumiset {

// For each level, its place in the stack with 16 fraction bits.
using LevelLut = std::array<int32_t, 256>;

// Level `base` and those below are layer 0, and every `scale` levels above it one layer more, up to
// `top_layer`. The fractions are truncated to `fraction_bits`.
LevelLut LevelLut_Build(int base, float scale, int top_layer, int fraction_bits);

// One byte for each whole run of four levels: 0 if all are within 1 of their mean, else 255.
Status DofLayer_LevelFlatness_Parallel(ParallelEngine* pool, int bands, ConstPlane8 levels,
                                       Plane8 flatness);

// Where two runs in a row are flat, each is blurred as its first pixel is.
struct BlendLevels {
  ConstPlane8 levels;  // of the luma's size
  ConstPlane8 flatness;
  int base = 0;
  float scale = 1;
};

// The integral images must have a margin of the largest kernel's radius.
struct LumaLayers {
  ConstPlane8 sharp;
  const DiskKernelBank& bank;
  const Integrals<1>& integrals;
};

struct ChromaLayers {
  ConstChromaPlane sharp;
  const DiskKernelBank& bank;
  const Integrals<2>& integrals;
};

// Luma is interpolated between two layers, with fractions of 14 bits. The masked form does so only
// where `mask` is not 0 (a flat run: at either end), and takes the lower layer elsewhere. These
// read the kernels from `tables`, which must have been laid out from the layers' bank.
Status DofLayer_BlendLevelsLut_Parallel(ParallelEngine* pool, const BlendLevels& levels,
                                        const LumaLayers& layers, const KernelOffsetTables& tables,
                                        Plane8 out);
Status DofLayer_BlendLevelsLutMasked_Parallel(ParallelEngine* pool, const BlendLevels& levels,
                                              const LumaLayers& layers,
                                              const KernelOffsetTables& tables, ConstPlane8 mask,
                                              Plane8 out);

// The same with fractions of 16 bits, but for the flat runs of the unmasked form.
Status DofLayer_BlendLevels_Parallel(ParallelEngine* pool, const BlendLevels& levels,
                                     const LumaLayers& layers, Plane8 out);
Status DofLayer_BlendLevelsMasked_Parallel(ParallelEngine* pool, const BlendLevels& levels,
                                           const LumaLayers& layers, ConstPlane8 mask, Plane8 out);

// A pair takes the lower layer at the level of its top left luma pixel. The two forms give the
// same result; the first reads its kernels from `tables`, laid out from the layers' bank.
Status DofLayer_BlendChromaLut_Parallel(ParallelEngine* pool, const BlendLevels& levels,
                                        const ChromaLayers& layers,
                                        const KernelOffsetTables& tables, ChromaPlane out);
Status DofLayer_BlendChroma_Parallel(ParallelEngine* pool, const BlendLevels& levels,
                                     const ChromaLayers& layers, ChromaPlane out);

}  // namespace lumiset

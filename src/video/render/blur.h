// The one blur of a frame. How much of it each pixel receives is decided when it is composed.
//
// Each family is a kernel of filters/separable.h, with the edge pixels repeated beyond the plane;
// the neighbours of a chroma byte are the same byte of the neighbouring pairs.
#pragma once

#include "video/render/layers.h"
#include "video/render/settings.h"

namespace lumiset {

// Blurs `quarter` into `blurred_quarter` with the family of `mode`, and doubles that into
// `blurred_half`. Each band's rows of sums come from `scratch`.
Status VideoEngine_BlurLayers(MemContext scratch, ParallelEngine* pool, BlurMode mode,
                              const Layer& quarter, const Layer& blurred_quarter,
                              const Layer& blurred_half);

// The families: taps 1 4 6 4 1, 8 28 56 72 56 28 8 and 4 13 30 51 60 51 30 13 4 for luma, 1 2 1
// and 1 4 6 4 1 for chroma. Planes of one call have one size; kOutOfMemory when the bands' rows
// cannot be had from `scratch`, and then nothing is written.
Status VideoBlur_Luma5(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst,
                       MemContext scratch);
Status VideoBlur_Luma7(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst,
                       MemContext scratch);
Status VideoBlur_Luma9(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst,
                       MemContext scratch);
Status VideoBlur_Chroma3(ParallelEngine* pool, int bands, ConstChromaPlane src, ChromaPlane dst,
                         MemContext scratch);
Status VideoBlur_Chroma5(ParallelEngine* pool, int bands, ConstChromaPlane src, ChromaPlane dst,
                         MemContext scratch);

// One band of rows of those. `ring` has a row of the plane's width in bytes for each tap: the band
// filters each source row across once, keeping as many as the kernel spans.
void VideoBlur_Luma5Rows(ConstPlane8 src, Plane8 dst, Plane<uint16_t> ring, RowRange rows);
void VideoBlur_Luma7Rows(ConstPlane8 src, Plane8 dst, Plane<uint16_t> ring, RowRange rows);
void VideoBlur_Luma9Rows(ConstPlane8 src, Plane8 dst, Plane<uint16_t> ring, RowRange rows);
void VideoBlur_Chroma3Rows(ConstChromaPlane src, ChromaPlane dst, Plane<uint16_t> ring,
                           RowRange rows);
void VideoBlur_Chroma5Rows(ConstChromaPlane src, ChromaPlane dst, Plane<uint16_t> ring,
                           RowRange rows);

// Row filters of `width` pixels or pairs, and column steps over one row of sums for each tap.
void VideoBlur_Row5(const uint8_t* src, uint16_t* out, int width);
void VideoBlur_Row7(const uint8_t* src, uint16_t* out, int width);
void VideoBlur_Row9(const uint8_t* src, uint16_t* out, int width);
void VideoBlur_Row3Pairs(const ChromaPair* src, uint16_t* out, int pairs);
void VideoBlur_Row5Pairs(const ChromaPair* src, uint16_t* out, int pairs);
void VideoBlur_Col5(const uint16_t* const* rows, uint8_t* out, int width);
void VideoBlur_Col7(const uint16_t* const* rows, uint8_t* out, int width);
void VideoBlur_Col9(const uint16_t* const* rows, uint8_t* out, int width);
void VideoBlur_Col3Pairs(const uint16_t* const* rows, ChromaPair* out, int pairs);
void VideoBlur_Col5Pairs(const uint16_t* const* rows, ChromaPair* out, int pairs);

}  // namespace lumiset

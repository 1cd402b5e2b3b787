/*
 * Measures how far each pixel reaches left, right, up and down before the colour changes too much,
 * and keeps the lengths in four byte planes. GrowCrossArms splits the image into channels and
 * finds the steps between neighbours, then grows arms a vector of pixels at a time in parallel
 * bands, which share those planes for reading and write their own rows. The remaining functions
 * shorten or lengthen finished arms, or sum them into region sizes.
 */
#include "depth/matching/cross_arms.h"

#include <cstring>

#include "base/saturate.h"
#include "depth/byte_vectors.h"
#include "filters/strips.h"

namespace lumiset {
namespace {

constexpr PlaneBuffer<uint8_t> CrossArms::*kDirections[] = {&CrossArms::left, &CrossArms::right,
                                                            &CrossArms::up, &CrossArms::down};

// The image, and the colour step from each pixel to the one right of it and the one below it.
// Every step out of the image is an edge that no arm crosses, so arms need no test of the border.
struct EdgedImage {
  Status Allocate(MemContext mem, Size size) {
    // A vector that starts at the last column and looks one pixel right ends kByteLanes columns
    // past it, and a leftward walk can begin its loads as far before column 0. Vertical walks step
    // one row outside at most.
    constexpr Size kMargin = {kMaxByteLanes + 1, 1};
    for (PaddedPlane<uint8_t>* plane :
         {&channels[0], &channels[1], &channels[2], &to_right, &to_below}) {
      RETURN_IF_ERROR(plane->Allocate(mem, size, kMargin));
      FillPlane(plane->WithMargin(), 255);
    }
    return Status::kOk;
  }

  ChannelPlanes channels;
  PaddedPlane<uint8_t> to_right, to_below;
};

// Stores the first `count` lanes, or all if there are fewer.
HWY_INLINE void StoreAtMost(ByteVector bytes, int count, uint8_t* out) {
  if (count >= kByteLanes) return hn::StoreU(bytes, ByteTag(), out);
  uint8_t lanes[kByteLanes];
  hn::StoreU(bytes, ByteTag(), lanes);
  std::memcpy(out, lanes, count);
}

void StereoEdge_Rows(const EdgedImage& image, RowRange rows) {
  const auto [width, height] = image.to_right.size();
  for (int y : rows) {
    for (int x = 0; x < width; x += kByteLanes) {
      const ColourVector here = ColourVector::Load(image.channels, x, y);
      // The last column keeps its 255. With a width of 100 and 16 lanes, the vector at 96 stores 3
      // steps, for columns 96 to 98.
      StoreAtMost(here.DistanceTo(ColourVector::Load(image.channels, x + 1, y)), width - 1 - x,
                  &image.to_right.At(x, y));
      if (y == height - 1) continue;
      StoreAtMost(here.DistanceTo(ColourVector::Load(image.channels, x, y + 1)), width - x,
                  &image.to_below.At(x, y));
    }
  }
}

// The arms in direction (kDx, kDy) of the vector of pixels from (x, y) on.
template <int kDx, int kDy>
HWY_INLINE ByteVector GrowArms(const EdgedImage& image, const ArmLimits& limits, int x, int y) {
  const ByteTag d;
  const ConstPlane8 edges = kDx != 0 ? image.to_right : image.to_below;
  const ColourVector anchor = ColourVector::Load(image.channels, x, y);
  // SaturatedSub leaves something only above these values, hence the 1 less: for a tolerance of
  // 20, a difference of 19 gives 0 and one of 20 gives 1. The cap keeps near_most at 254 or below,
  // so an edge of 255 stops an arm at whatever tolerance.
  const ByteVector near_most = hn::Set(d, ClampToByte(std::min(limits.near_tolerance, 255) - 1));
  const ByteVector far_most = hn::Set(d, ClampToByte(limits.far_tolerance - 1));

  ByteVector length = hn::Zero(d);
  ByteVector excess = hn::Zero(d);  // not 0 in the lanes that have stopped
  for (int i = 1; i <= limits.Reach(); ++i) {
    // `to_right` at x is the step between x and x + 1, so a walk to the left reads the entry
    // before its pixel and a walk to the right its own. The same holds for rows in `to_below`.
    const ByteVector edge = hn::LoadU(d, &edges.At(x + std::min(kDx, 0), y + std::min(kDy, 0)));
    x += kDx;
    y += kDy;
    const ByteVector distance = anchor.DistanceTo(ColourVector::Load(image.channels, x, y));
    // Excess is never cleared, so a stopped lane stays stopped though later pixels match again.
    // With the default limits, a distance of 10 passes at step 17 and ends the arm at step 18,
    // leaving a length of 17.
    excess = hn::Or3(excess, hn::SaturatedSub(edge, near_most),
                     hn::SaturatedSub(distance, i <= limits.near_length ? near_most : far_most));
    const auto growing = hn::Eq(excess, hn::Zero(d));
    if (hn::AllFalse(d, growing)) break;
    length = hn::Sub(length, hn::VecFromMask(d, growing));
  }
  return length;
}

void StereoArms_Rows(const EdgedImage& image, const ArmLimits& limits, const CrossArms& arms,
                     RowRange rows) {
  const int width = arms.size().width;
  for (int y : rows) {
    for (int x = 0; x < width; x += kByteLanes) {
      StoreAtMost(GrowArms<-1, 0>(image, limits, x, y), width - x, &arms.left.At(x, y));
      StoreAtMost(GrowArms<1, 0>(image, limits, x, y), width - x, &arms.right.At(x, y));
      StoreAtMost(GrowArms<0, -1>(image, limits, x, y), width - x, &arms.up.At(x, y));
      StoreAtMost(GrowArms<0, 1>(image, limits, x, y), width - x, &arms.down.At(x, y));
    }
  }
}

void StereoSupportH_Rows(const CrossArms& arms, Plane<uint16_t> counts, uint16_t* scratch,
                         RowRange rows) {
  for (int y : rows) {
    const uint8_t* up = arms.up.Row(y);
    const uint8_t* down = arms.down.Row(y);
    uint16_t total = scratch[0] = 0;
    for (int x = 0; x < counts.width; ++x) scratch[x + 1] = total += up[x] + down[x] + 1;

    const uint8_t* left = arms.left.Row(y);
    const uint8_t* right = arms.right.Row(y);
    uint16_t* out = counts.Row(y);
    for (int x = 0; x < counts.width; ++x) {
      // Sums columns x - left to x + right as a difference of prefix sums. The total may wrap on a
      // wide row, but the difference modulo 65536 stays right: arms of at most 88 give at most 177
      // * 177 = 31329 pixels.
      out[x] = scratch[x + right[x] + 1] - scratch[x - left[x]];
    }
  }
}

}  // namespace

Status CrossArms::Allocate(MemContext mem, Size size) {
  for (auto direction : kDirections) RETURN_IF_ERROR((this->*direction).Allocate(mem, size));
  return Status::kOk;
}

Status GrowCrossArms(ParallelEngine* pool, MemContext mem, Plane<const Pixel3> image,
                     const ArmLimits& limits, const CrossArms& arms) {
  EdgedImage edged;
  RETURN_IF_ERROR(edged.Allocate(mem, image.size()));
  for (int y : image.Rows()) SplitChannels(image.Row(y), edged.channels, y);
  // This needs the channels of the row below, and the bands read edges of rows outside their own,
  // so both passes cover the whole image before a band starts.
  StereoEdge_Rows(edged, image.Rows());
  return ForEachBand(pool, kMatchingBands, image.height,
                     [&](RowRange rows) { StereoArms_Rows(edged, limits, arms, rows); });
}

void StereoPlanes_SubtractAbove(const CrossArms& src, const CrossArms& dst, int amount,
                                RowRange rows) {
  const int width = src.size().width;
  const uint8_t cut = ClampToByte(amount);
  for (auto direction : kDirections) {
    for (int y : rows) {
      const uint8_t* in = (src.*direction).Row(y);
      uint8_t* out = (dst.*direction).Row(y);
      // With a cut of 3, lengths 5, 3 and 2 become 2, 0 and 2.
      for (int x = 0; x < width; ++x) out[x] = in[x] >= cut ? in[x] - cut : in[x];
    }
  }
}

void ArmFloorCopy_Rows(const CrossArms& src, const CrossArms& dst, int margin, RowRange rows) {
  const auto [width, height] = src.size();
  const uint8_t least = ClampToByte(margin);
  for (auto direction : kDirections) {
    CopyPlane<uint8_t>((src.*direction).CropRows(rows), (dst.*direction).CropRows(rows));
    // Pixels nearer than `margin` to the border keep their length, since a longer arm could leave
    // the image and send CountSupport outside its prefix sums.
    for (int y = std::max(rows.first, margin); y < std::min(rows.last, height - margin); ++y) {
      uint8_t* out = (dst.*direction).Row(y);
      for (int x = margin; x < width - margin; ++x) out[x] = std::max(out[x], least);
    }
  }
}

Status CountSupport(ParallelEngine* pool, const CrossArms& arms, Plane<uint16_t> counts) {
  return ForEachStripWithScratch<uint16_t>(pool, BandsFor(pool, kMatchingBands, counts.height),
                                           {counts.width + 1, 1},
                                           [&](RowRange rows, Plane<uint16_t> scratch) {
                                             StereoSupportH_Rows(arms, counts, scratch.data, rows);
                                           });
}

}  // namespace lumiset

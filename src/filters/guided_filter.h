// The guided filter: smooths an image while following the edges of another, by fitting it in every
// window as a linear function of that guide. Both are gray or BGR24.
#pragma once

#include "base/buffer.h"
#include "base/status.h"
#include "lumiset/records.h"
#include "parallel/parallel_engine.h"

namespace lumiset {

struct GuidedFilter;

enum class GuidedFilterMode {
  kFull = 1,
  kSubsampled = 2,  // fits on reduced images and enlarges the coefficients
};

struct GuidedFilterParams {
  int radius = 5;
  float eps = 650.25f;  // added to the guide's variance: edges much weaker than its root are lost
  int subsample = 4;    // the reduction of kSubsampled, which divides the radius too
};

constexpr GuidedFilterParams GuidedFilter_DefaultParams() { return {}; }

void GuidedFilter_Destroy(GuidedFilter* filter);

using GuidedFilterOwner = Owner<GuidedFilter, GuidedFilter_Destroy>;

Status GuidedFilter_Create(GuidedFilterOwner& filter, GuidedFilterMode mode);

// Takes in a guide for inputs of `input_channels` channels, replacing any earlier one.
// kUnsupportedFormat for another format; kInvalidArgument for an empty guide, a radius or eps that
// is not positive, channels outside [1, 3], or a subsampling below 1 or above a side of the guide.
Status GuidedFilter_Prepare(ParallelEngine* pool, GuidedFilter& filter,
                            const ImageDescriptor& guide, const GuidedFilterParams& params,
                            int input_channels);

// May be called any number of times. The two images agree in format and pitch and have the prepared
// size and channels, else kInvalidArgument. A failure leaves `dst` untouched.
Status GuidedFilter_Apply(ParallelEngine* pool, GuidedFilter& filter, const ImageDescriptor& src,
                          const ImageDescriptor& dst);

}  // namespace lumiset

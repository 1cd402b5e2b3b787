// Between NV21 and YVU410SP, whose chroma has a quarter of the width and height (rounded up) and
// lies at the top left of a plane as large as NV21's. Statuses are those of a ColorKernel.
#pragma once

#include "base/status.h"
#include "lumiset/records.h"

namespace lumiset {

// Averages 2 x 2 chroma pairs, and sets the rest of the chroma plane to 0 or leaves it alone. Both
// may work in place.
Status ColorCvt_Nv21ToYvu410sp(const ImageDescriptor* src, const ImageDescriptor* dst);
Status ColorCvt_Nv21ToYvu410spNoClear(const ImageDescriptor* src, const ImageDescriptor* dst);

// Doubles the chroma bilinearly, even samples coinciding with the source's. The first may work in
// place, for which it allocates two rows; the second may not.
Status ColorCvt_Yvu410spToNv21(const ImageDescriptor* src, const ImageDescriptor* dst);
Status ColorCvt_Yvu410spToNv21TopDown(const ImageDescriptor* src, const ImageDescriptor* dst);

}  // namespace lumiset

// The depth-of-field renderer: what is near the focus in depth stays sharp, and the rest becomes a
// weighted mean over a disk that grows with its distance from the focus.
//
//   once:         Init, BindImages, Prepare, NormalizeDepth
//   each render:  RebindImages (but for the first), SetParams, BuildHighlightMap if its settings
//                 have changed, SetupKernels, BuildLevelMaps, Render, Finish
//
// The cut-out mode takes BuildLevelMapsAlt and RenderAlt for the three steps before Finish. A step
// may throw for lack of memory. After any failure of a render, the next one works as usual.
#pragma once

#include "base/buffer.h"
#include "dof/settings.h"
#include "parallel/parallel_engine.h"

namespace lumiset {

struct DofRenderer;

// Releases a renderer that came from `new`, with everything that it owns.
void DofRenderer_Destroy(DofRenderer* renderer);

using DofRendererOwner = Owner<DofRenderer, DofRenderer_Destroy>;

}  // namespace lumiset

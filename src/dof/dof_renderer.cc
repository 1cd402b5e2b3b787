#include "dof/dof_renderer.h"

namespace lumiset {

struct DofRenderer {};

void DofRenderer_Destroy(DofRenderer* renderer) { delete renderer; }

}  // namespace lumiset

// A block allocator together with its block.
#pragma once

#include "base/buffer.h"

namespace lumiset {

// Serves the short-lived buffers of a pass from one allocation. Declare it before the buffers that
// come from it, so that they are released first.
class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // Replaces the block by one of `bytes` from `parent`, which may be another arena's context. Each
  // allocation takes up to 32 bytes more than its size, and the allocator itself about 100.
  Status Create(MemContext parent, size_t bytes);
  void Release();

  // Null (the process heap) before Create.
  MemContext context() const { return allocator_.get(); }

 private:
  Buffer<std::byte> block_;
  Owner<void, MMemMgrDestroy> allocator_;
};

}  // namespace lumiset

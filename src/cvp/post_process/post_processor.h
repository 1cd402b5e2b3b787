// From the hardware's coarse disparities, with their holes and outliers, to a map that is dense,
// follows the picture's edges and is steady from job to job.
#pragma once

#include <cstdint>

#include "base/buffer.h"
#include "cvp/matcher_job.h"
#include "cvp/post_process/face_regions.h"
#include "cvp/post_process/trusted_map.h"

namespace lumiset {

class PostProcessor {
 public:
  Status Allocate(Size match_size);

  // Sets the job's verdict and, on success, writes its map. The two planes are packed, have the
  // output size, and are used up. A map that is mostly holes is replaced by the previous one;
  // kFailure if there is none, and for a flat scene.
  Status Process(Plane8 disparity, Plane8 validity, uint32_t max_disparity, MatcherJob& job);

 private:
  // A map and the picture that it belongs to.
  struct History {
    Status Allocate(Size size);
    void BlendInto(Plane8 current, Plane<const Pixel3> colors, GlobalShift motion,
                   float weight) const;
    void Store(ConstPlane8 current, Plane<const Pixel3> colors) const;

    PlaneBuffer<uint8_t> map;
    PlaneBuffer<Pixel3> guide;
  };

  Status BuildGuide(const ImageDescriptor& colors);
  Status DropSpecks(const TrustedMap& map, float& invalid_share) const;
  void FillHoles(const TrustedMap& map, FillMode mode, uint8_t background) const;
  Status Refine(const TrustedMap& map, const FaceRegions& faces, const MatcherJob& job) const;
  Status Publish(ConstPlane8 map, const MatcherJob& job);

  PlaneBuffer<uint8_t> element_;
  PlaneBuffer<Pixel3> guide_;
  PlaneBuffer<float> confidence_;
  PlaneBuffer<uint8_t> scratch_;

  bool has_history_ = false;
  History coarse_history_;
  History full_history_;
};

}  // namespace lumiset

/*
 * Lays out the planes of an estimator in one block of memory. Sizing and carving walk the same
 * list in the same order, so the offsets agree with the total. Planes of the matching size still
 * get room for the working size, which lets a new matching size be carved without allocating. Both
 * sizes must be set beforehand, and the image records are rewritten with the planes because they
 * point into the block.
 */
#include "depth_map_estimator/context.h"

#include "imagelib/image.h"

namespace lumiset {
namespace {

// Calls `visit(plane, size)` for every plane, those of wider elements first for their alignment.
template <typename Visit>
void ForEachPlane(DepthMapEstimator& estimator, const Visit& visit) {
  // A new plane has to be entered here as well, or it gets no room.
  EstimatorPlanes& p = estimator.planes;
  for (Plane<float>* map : {&p.main_maps.x, &p.main_maps.y, &p.aux_maps.x, &p.aux_maps.y}) {
    visit(*map, estimator.matching_size);
  }
  visit(p.result_copy16, estimator.working_size);
  visit(p.result_copy8, estimator.working_size);
  visit(p.result, estimator.working_size);
  visit(p.main_color, estimator.working_size);
  visit(p.aux_color, estimator.working_size);
  visit(p.stored_main, estimator.working_size);
  visit(p.stored_aux, estimator.working_size);
  visit(p.job_color, estimator.matching_size);
  for (Plane8* plane : {&p.last_map, &p.last_guide, &p.shifted_map, &p.job_guide, &p.job_main,
                        &p.job_aux, &p.job_map}) {
    visit(*plane, estimator.matching_size);
  }
}

}  // namespace

Status AllocateWorkBlock(DepthMapEstimator& estimator) {
  size_t bytes = 0;
  ForEachPlane(estimator, [&]<typename T>(Plane<T>&, Size) {
    // At 3 bytes a Pixel3 this comes to 38 bytes a working pixel, so 640 by 480 takes 11,673,600.
    bytes += sizeof(T) * estimator.working_size.Area();
  });
  RETURN_IF_ERROR(estimator.work_block.Allocate(estimator.context, bytes));
  CarveWorkBlock(estimator);
  return Status::kOk;
}

void CarveWorkBlock(DepthMapEstimator& estimator) {
  std::byte* next = estimator.work_block.data();
  ForEachPlane(estimator, [&]<typename T>(Plane<T>& plane, Size size) {
    plane = Plane<T>::Packed(reinterpret_cast<T*>(next), size);
    // Steps by the working area even for smaller planes, so each start stays put when the matching
    // size changes.
    next += sizeof(T) * estimator.working_size.Area();
  });
  const EstimatorPlanes& planes = estimator.planes;
  estimator.result_image = DescribeImage(TD_COLOR_FMT_GRAY, planes.result);
  DescribeColorImages(estimator, TD_COLOR_FMT_YUV24);
  estimator.result_copy = {estimator.working_size, planes.result_copy8.data,
                           planes.result_copy16.data};
}

void DescribeColorImages(DepthMapEstimator& estimator, uint32_t format) {
  const EstimatorPlanes& planes = estimator.planes;
  for (auto [record, plane] : {std::pair{&estimator.main_color, planes.main_color},
                               std::pair{&estimator.aux_color, planes.aux_color}}) {
    *record = {format,
               plane.width,
               plane.height,
               {AsBytes(plane).data},
               {static_cast<int32_t>(plane.stride)}};
  }
}

uint32_t ColorWorkingFormat(uint32_t format) {
  return IsPacked24(format) ? format : uint32_t{TD_COLOR_FMT_YUV24};
}

void MarkUnknown(Plane8 map) {
  FillPlane(map, kUnknownLevel);
  // Follows the fill, which would overwrite the zeros; a map one pixel wide gets a single one.
  if (!map.Empty()) std::fill_n(map.data, std::min(map.width, 2), 0);
}

}  // namespace lumiset

/*
 * Adjusts a depth map and its weights in two parallel passes; 0 marks a hole and smaller values
 * are nearer. Survey first derives four neighbourhood planes from the untouched map.
 * StereoCore_FuseTask then changes map and weights in place, deciding each pixel from those planes
 * and its own value. The planes must be complete before the second pass starts, because it
 * overwrites the values they are made from.
 */
#include "depth/levels/near_edges.h"

#include "depth/repeat_filter.h"
#include "filters/downscale.h"
#include "filters/upscale.h"
#include "parallel/bands.h"

namespace lumiset {
namespace {

// What lies around each pixel of the map.
struct Surroundings {
  PlaneBuffer<uint8_t> nearest_level;   // within about 12 pixels
  PlaneBuffer<uint8_t> farthest_value;  // within 2
  PlaneBuffer<uint8_t> deep_in_near;    // not 0 where all within 2 are near
  PlaneBuffer<uint8_t> beside_near;     // not 0 where one within 6 is near
};

// Makes nearer surfaces larger, so that a maximum filter finds the nearest one: 50 becomes 205 and
// 180 becomes 75. A hole stays 0 and so cannot raise a maximum.
uint8_t LevelOf(uint8_t value) { return value != 0 ? 255 - value : 0; }
bool IsNear(uint8_t value, uint8_t middle) { return (value != 0) & (value < middle); }

void StereoCore_SplitNearTask(ConstPlane8 map, uint8_t middle, Plane8 levels, Plane8 near,
                              RowRange rows) {
  for (int y : rows) {
    const uint8_t* in = map.Row(y);
    uint8_t* __restrict level = levels.Row(y);
    uint8_t* __restrict mask = near.Row(y);
    for (int x = 0; x < map.width; ++x) {
      level[x] = LevelOf(in[x]);
      mask[x] = IsNear(in[x], middle) ? 255 : 0;
    }
  }
}

// In place, at half size.
Status SpreadNearestLevel(ParallelEngine* pool, MemContext mem, Plane8 levels, Plane8 scratch) {
  PlaneBuffer<uint8_t> half;
  RETURN_IF_ERROR(half.Allocate(mem, levels.size().Halved()));
  RETURN_IF_ERROR(Downscale2xMean_Parallel(pool, kFilterBands, levels, half));
  // Two 7x7 passes reach 6 pixels, which are 12 of the full map. Only the top left part of the
  // full-size scratch plane is used.
  RETURN_IF_ERROR(
      FilterTwice(pool, MaxFilter7x7_Parallel, half, scratch.Crop(Rect::Of(half.size())), half));
  return Upscale2xBilinear_Parallel(pool, kFilterBands, half, levels);
}

Status Survey(ParallelEngine* pool, MemContext mem, ConstPlane8 map, uint8_t middle,
              Surroundings& around) {
  PlaneBuffer<uint8_t> scratch;
  for (auto* plane : {&around.nearest_level, &around.farthest_value, &around.deep_in_near,
                      &around.beside_near, &scratch}) {
    RETURN_IF_ERROR(plane->Allocate(mem, map.size()));
  }
  // This is a view of beside_near, which holds the plain mask until the last filter widens it in
  // place. The minimum filter has to read the mask before that.
  const Plane8 near = around.beside_near;
  RETURN_IF_ERROR(ForEachBand(pool, kFilterBands, map.height, [&](RowRange rows) {
    StereoCore_SplitNearTask(map, middle, around.nearest_level, near, rows);
  }));
  RETURN_IF_ERROR(SpreadNearestLevel(pool, mem, around.nearest_level, scratch));
  RETURN_IF_ERROR(FilterTwice(pool, MaxFilter3x3_Parallel, map, scratch, around.farthest_value));
  // Holes are not near in the mask, so a near pixel within 2 of a hole also comes out as 0.
  RETURN_IF_ERROR(FilterTwice(pool, MinFilter3x3_Parallel, near, scratch, around.deep_in_near));
  return FilterTwice(pool, MaxFilter7x7_Parallel, near, scratch, around.beside_near);
}

// Far holes take the farthest value around them: they are almost always background that the other
// camera could not see.
void StereoCore_FuseTask(const Surroundings& around, uint8_t middle, int least_step, Plane8 map,
                         WeightPlane weights, RowRange rows) {
  for (int y : rows) {
    const uint8_t* nearest_level = around.nearest_level.Row(y);
    const uint8_t* farthest_value = around.farthest_value.Row(y);
    const uint8_t* deep_in_near = around.deep_in_near.Row(y);
    const uint8_t* beside_near = around.beside_near.Row(y);
    uint8_t* __restrict values = map.Row(y);
    int32_t* __restrict out = weights.Row(y);
    for (int x = 0; x < map.width; ++x) {
      const uint8_t value = values[x];
      const uint8_t level = LevelOf(value);
      // A hole with something near within 6 stays a hole, and the next test treats it as level 0.
      const bool lone_hole = (level | beside_near[x]) == 0;
      // For a middle of 110 and a least_step of 50, a pixel of 180 has level 75. Where
      // nearest_level is 205, the step of 130 marks it.
      const bool behind_edge = !lone_hole & (nearest_level[x] - level > least_step);
      const bool filled = lone_hole & (farthest_value[x] > middle);
      const bool on_rim = IsNear(value, middle) & (deep_in_near[x] == 0);

      uint16_t weight = out[x];
      // The cuts can combine: a rim pixel with something much nearer around it goes from 100 to 80
      // and then to 40. A filled pixel passes neither of the other tests.
      weight = behind_edge ? 4 * weight / 5 : weight;
      weight = filled ? kFilledWeight : weight;
      weight = on_rim ? weight / 2 : weight;
      out[x] = std::max<uint16_t>(weight, 1);
      values[x] = filled ? farthest_value[x] : value;
    }
  }
}

}  // namespace

Status FillHolesAndWeighEdges(ParallelEngine* pool, MemContext mem, MapRange range, Plane8 map,
                              WeightPlane weights) {
  const int spread = range.high - range.low;
  // A range of 10 to 210 gives a middle of 110 and, below, a least step of 50.
  const auto middle = static_cast<uint8_t>(range.low + spread / 2);
  Surroundings around;
  RETURN_IF_ERROR(Survey(pool, mem, map, middle, around));
  return ForEachBand(pool, kFilterBands, map.height, [&](RowRange rows) {
    StereoCore_FuseTask(around, middle, spread / 4, map, weights, rows);
  });
}

}  // namespace lumiset

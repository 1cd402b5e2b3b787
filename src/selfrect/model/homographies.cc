/*
 * Reprojects both images through cameras that share one focal length, pitch and middle row, which
 * keeps matching rows together.
 */
#include "selfrect/model/homographies.h"

#include <cmath>

namespace lumiset {

HomographyPair Rect_BuildHomographies(const CameraPair& cameras) {
  const double focal = cameras.main.focal;
  const Position centre = {cameras.main.centre_x, cameras.main.centre_y};
  const auto reproject = [&](const Camera& camera, double pitch, double centre_x) {
    const Matrix3<double> intrinsics = {focal, 0, centre_x, 0, focal, centre.y, 0, 0, 1};
    return intrinsics * RotationAbout(Axis::kX, pitch) * camera.Rotation() *
           camera.InverseIntrinsics();
  };

  // Turning both cameras about the baseline keeps their rows aligned, and so does a sideways shift.
  const double main_row = HomographyApply(reproject(cameras.main, 0, centre.x), centre).y;
  // The pitch that brings the main centre's ray back to the middle row.
  const double pitch = std::atan2(main_row - centre.y, focal);
  const auto centred = [&](const Camera& camera) {
    const double column = HomographyApply(reproject(camera, pitch, centre.x), centre).x;
    // Moves the centre to width / 2: at 640 wide, a column of 350 gives 290, a shift of -30.
    const Homography h = reproject(camera, pitch, cameras.image.width - column);
    return h / h(2, 2);
  };
  return {centred(cameras.main), centred(cameras.aux)};
}

}  // namespace lumiset

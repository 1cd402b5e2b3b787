/*
 * Computes the disparity map of a capture and leaves it in the engine.
 * StillEngine_ComputeDisparity settles the size, resets the engine and runs the pass behind
 * CatchExceptions; a failure after the reset ends in a map of zeros. The steps of RunPass share
 * one Pass and depend on their order: make the pair upright, match it while the solver's grid is
 * built on another thread, warp the result back, refine it with the guide and the faces, and undo
 * the turn. The engine gets the result only when all steps have succeeded.
 */
#include "still/disparity_pass.h"

#include <cmath>

#include "depth/disparity_refine.h"
#include "depth/subject/body_refine.h"
#include "depth/subject/subject_mask.h"
#include "imagelib/image.h"
#include "still/capture/depth_stage.h"
#include "still/capture/engine_thread.h"
#include "still/capture/grid_build.h"
#include "still/capture/orientation.h"
#include "still/capture/remap.h"
#include "still/capture/skin_correction.h"
#include "still/face_finder.h"
#include "still/still_engine.h"

namespace lumiset {
namespace {

// One capture on its way. From PrepareUprightPair to RestoreOrientation all of it is upright.
struct Pass {
  const ImageDescriptor& main;
  const ImageDescriptor& aux;
  const DisparityRequest& request;
  const CaptureOptions& options;
  const WorkingGeometry* geometry;  // null without a calibration
  Size size;                        // of the processing, before the turn
  ParallelEngine* pool;
  ParallelEngine* solver_pool;
  ParallelEngine* rectify_pool;

  GuideImage guide;
  WorkingPair pair;
  ScaledFaces second_faces;
  BilateralSolverOwner solver;

  DisparityMap result;
  PlaneBuffer<int32_t> confidence;
  PlaneBuffer<uint8_t> matched;  // the levels before any correction
  PlaneBuffer<uint8_t> raw_levels;
  PlaneBuffer<uint8_t> texture;
};

// The faces are not needed before the pair is ready, so the detector looks for them meanwhile.
Status PrepareUprightPair(Pass& pass) {
  // Its destructor joins the thread, so an early return below cannot leave it reading the image.
  FaceSearch search(pass.request.face_finder, pass.main);
  RETURN_IF_ERROR(
      PrepareInputMats(pass.pool, pass.main, pass.size, ChromaDetail::kHalf, pass.guide));
  RETURN_IF_ERROR(pass.geometry
                      ? RectifyImage(pass.pool, *pass.geometry, pass.main, pass.aux, pass.pair)
                      : PrepareUncalibratedPair(pass.pool, pass.guide, pass.aux, pass.pair));

  // One scale serves both axes: a height of 3000 processed at 750 gives 0.25. Faces are scaled
  // before they are turned, because the turn is given the processing size.
  const float scale = static_cast<float>(pass.size.height) / static_cast<float>(pass.main.height);
  pass.result.faces = ScaleFaceRects16(search.Faces(pass.request.faces), scale);
  pass.second_faces = ScaleFaceRects(pass.request.second_faces, scale);
  RotateFaceRects(pass.result.faces, pass.size, pass.request.rotation);
  RotateFaceRects(pass.second_faces, pass.size, pass.request.rotation);
  return RotateInputPlanes(pass.pool, pass.request.rotation, pass.guide, pass.pair);
}

// In pixels of the processing size.
float FocalLength(const Pass& pass) {
  const auto long_side = [](Size size) {
    return static_cast<float>(std::max(size.width, size.height));
  };
  const float image_side = long_side(SizeOf(pass.main));
  const auto half_view = static_cast<float>(pass.request.field_of_view * kRadiansPerDegree / 2);
  // Without a calibration half the view angle gives the focal length: a long side of 4000 and 90
  // degrees make 4000 / (2 * tan 45) = 2000, which becomes 500 for a processing side of 1000.
  const float focal_length =
      pass.geometry ? (pass.geometry->adjusted.main.fx + pass.geometry->adjusted.main.fy) / 2
                    : image_side / (2 * std::tan(half_view));
  return focal_length * long_side(pass.size) / image_side;
}

Status Match(Pass& pass) {
  // The guide is already turned, so its sides may be exchanged against pass.size.
  const Size size = pass.guide.luma.size();
  for (auto* plane : {&pass.result.levels, &pass.matched, &pass.raw_levels, &pass.texture}) {
    RETURN_IF_ERROR(plane->Allocate(kProcessHeap, size));
  }
  RETURN_IF_ERROR(pass.confidence.Allocate(kProcessHeap, size));

  const DepthStageSettings settings = {.rectify_pool = pass.rectify_pool,
                                       .match_pool = pass.pool,
                                       .focal_length = FocalLength(pass),
                                       .cost_mode = pass.options.cost_mode,
                                       .face_refine = pass.options.face_refine,
                                       .faces = pass.result.faces.View()};
  StereoOutput output = {.map = pass.result.levels,
                         .weights = pass.confidence,
                         .map_copy = pass.matched,
                         .raw_map = pass.raw_levels,
                         .texture = pass.texture};
  return DepthStage(settings, pass.pair, output);
}

Status MatchWhileBuildingGrid(Pass& pass) {
  GridBuildArgs grid = {pass.solver_pool, pass.guide.luma, pass.guide.chroma};
  const ThreadHandle thread = EngineThread_Start(GridBuildTask, &grid);
  // If no thread starts, the grid is built here before the matching.
  if (!thread) GridBuildTask(&grid);
  // Nothing may leave this function before the join.
  const Status matched = CatchExceptions([&] { return Match(pass); });
  EngineThread_Join(thread);

  // The pair has served its purpose, and the solver may be taken only now that the thread has
  // ended. If both halves failed, the matching's status is the one returned.
  pass.pair = {};
  pass.solver = std::move(grid.solver);
  RETURN_IF_ERROR(matched);
  return grid.status;
}

Status WarpBackToMainView(Pass& pass) {
  // Matching a rectified pair gives planes in the rectified view, while the guide and the faces
  // are in the main image's. Without a calibration there is nothing to warp.
  if (pass.geometry) {
    RETURN_IF_ERROR(RemapRotate(pass.pool, pass.geometry->back_map, pass.request.rotation,
                                pass.result.levels, pass.confidence, pass.raw_levels,
                                pass.texture));
  }
  // `matched` is refilled rather than warped, so that it shows the levels in the same view as the
  // map.
  CopyPlane(pass.result.levels, pass.matched);
  FillZerosWithOne(pass.confidence);
  return Status::kOk;
}

Status RefineAroundSubject(Pass& pass) {
  const Plane8 map = pass.result.levels;
  const FaceArrays faces = pass.result.faces.View();
  // This changes the map and the confidence, so it comes before the copy and before the solver.
  RETURN_IF_ERROR(CorrectBySkinColour(pass.pool, pass.guide, faces, pass.second_faces.View(), map,
                                      pass.confidence));
  // The raw levels have no further use.
  const Plane8 unrefined = pass.raw_levels;
  // Kept because MaskRefine_C takes the levels from both before and after the solver.
  CopyPlane(map, unrefined);

  if (pass.options.centre_prior) {
    // The prior acts on the confidence, so it has to precede the solver that is given it.
    CentrePrior(faces, pass.options.centre_prior_face_check, pass.confidence);
  }
  RETURN_IF_ERROR(
      DisparityRefine(pass.pool, pass.solver.get(), pass.guide.colour, pass.confidence, map));
  PlaneBuffer<uint8_t> subject_mask;
  RETURN_IF_ERROR(MaskRefine_C(pass.pool, unrefined, map, pass.texture, subject_mask, faces));
  MeasureRange(pass.result);

  const BodyRefineInput body = {.faces = faces,
                                .luma = pass.guide.luma,
                                .chroma = pass.guide.chroma,
                                .matched = pass.matched,
                                .map_min = pass.result.min,
                                .map_max = pass.result.max};
  // MaskRefine_C may leave the mask empty, and the body is then refined without one.
  return subject_mask.Empty() ? MaskRefine_A(pass.pool, body, map)
                              : MaskRefine_B(pass.pool, body, subject_mask, map);
}

Status RestoreOrientation(Pass& pass) {
  const int rotation = pass.request.rotation;
  // The faces go first, because their turn needs the size of the still upright map.
  RotateFaceRects(pass.result.faces, pass.result.levels.size(), OppositeTurn(rotation));
  return RotateResultBack(rotation, pass.result.levels);
}

Status RunPass(Pass& pass) {
  RETURN_IF_ERROR(PrepareUprightPair(pass));
  RETURN_IF_ERROR(MatchWhileBuildingGrid(pass));
  RETURN_IF_ERROR(WarpBackToMainView(pass));
  RETURN_IF_ERROR(RefineAroundSubject(pass));
  return RestoreOrientation(pass);
}

Status RequireGeometry(StillEngine& engine, Size main_image, Size aux_image) {
  if (!engine.cameras.calibration) return Status::kOk;
  if (engine.geometry && engine.geometry->IsFor(main_image, aux_image)) return Status::kOk;
  return StillEngine_PrepareGeometry(engine, main_image, aux_image);
}

// The size that a capture of `main` is processed at; empty if it cannot be captured.
Size ProcessingSizeFor(const StillEngine& engine, const ImageDescriptor& main, bool capturable) {
  // A geometry decides even for a pair that cannot be captured, so that the zero map after the
  // failure gets its size.
  if (engine.geometry) return engine.geometry->processing_size();
  return capturable ? ProcessingSize(SizeOf(main), engine.capture.geometry.size_preset) : Size{};
}

// Checks what the pass needs, then runs it into the engine's map.
Status CaptureInto(StillEngine& engine, const ImageDescriptor& main, const ImageDescriptor& aux,
                   const DisparityRequest& request, bool capturable, Size size) {
  // The negated comparison also refuses a NaN.
  if (!capturable || !(request.field_of_view > 0)) return Status::kInvalidArgument;
  // A first calibrated capture prepares its geometry only here, after `size` came from
  // ProcessingSize, so both must arrive at the same size. It also has to precede the Pass, which
  // points to the geometry.
  RETURN_IF_ERROR(RequireGeometry(engine, SizeOf(main), SizeOf(aux)));
  if (!IsQuarterTurn(request.rotation)) return Status::kInvalidArgument;

  Pass pass = {.main = main,
               .aux = aux,
               .request = request,
               .options = engine.capture,
               .geometry = engine.geometry ? &*engine.geometry : nullptr,
               .size = size,
               .pool = engine.pool.get(),
               .solver_pool = engine.solver_pool.get(),
               .rectify_pool = engine.rectify_pool.get()};
  RETURN_IF_ERROR(RunPass(pass));
  engine.disparity = std::move(pass.result);
  return Status::kOk;
}

}  // namespace

bool IsCapturablePair(const ImageDescriptor& main, const ImageDescriptor& aux) {
  return IsSemiPlanar420(main.format) && aux.format == main.format && IsWellFormed(main) &&
         IsWellFormed(aux);
}

Status StillEngine_ComputeDisparity(StillEngine& engine, const ImageDescriptor& main,
                                    const ImageDescriptor& aux, const DisparityRequest& request) {
  if (engine.mode != StillMode::kCapture) return Status::kInvalidArgument;
  const bool capturable = IsCapturablePair(main, aux);
  const Size size = ProcessingSizeFor(engine, main, capturable);
  // Refused before the reset, which keeps the engine's earlier map. A pair that is not capturable
  // gets past this and fails in CaptureInto, after the reset.
  if (capturable && size.Empty()) return Status::kInvalidArgument;

  StillEngine_Reset(engine);
  // Set whatever the outcome, since StillEngine_Render refuses a capture engine without it and a
  // failed capture still has to render as a copy.
  engine.map_ready = true;
  const Status status =
      CatchExceptions([&] { return CaptureInto(engine, main, aux, request, capturable, size); });

  // Without the memory for it the map stays empty, which renders the same.
  if (status != Status::kOk) {
    static_cast<void>(engine.disparity.levels.AllocateZeroed(kProcessHeap, size));
  }
  return status;
}

}  // namespace lumiset

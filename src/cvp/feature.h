// The life of a feature of the computer-vision processor.
#pragma once

#include "base/status.h"
#include "cvp/matcher_job.h"

namespace lumiset {

class CVPFeature_Interface {
 public:
  CVPFeature_Interface() = default;
  CVPFeature_Interface(const CVPFeature_Interface&) = delete;
  CVPFeature_Interface& operator=(const CVPFeature_Interface&) = delete;
  virtual ~CVPFeature_Interface() = default;

  // Once, for the first job.
  virtual Status Configure(const MatcherJob& job) = 0;
  virtual Status Start() = 0;

  // For each job, in this order. Run blocks until the hardware has finished.
  virtual Status PrepareInput(const MatcherJob& job) = 0;
  virtual Status Run() = 0;
  virtual Status UnpackOutput() = 0;
  virtual Status PostProcess(MatcherJob& job) = 0;

  // Gives back whatever Start has acquired, also if it failed half way.
  virtual void Release() = 0;
};

}  // namespace lumiset

// Depth from stereo on the platform's computer-vision processor: the estimator's default matcher.
#pragma once

#include <memory>

#include "base/status.h"
#include "cvp/matcher_job.h"

namespace lumiset {

class CVPDfs;

inline constexpr char kCvpConfigPath[] = "/data/qnr/config.txt";

// The hardware session of one estimator, with the maps that it remembers from job to job. It holds
// nothing until the first job, and is used by one thread at a time.
struct CvpFrontEnd {
  struct Deleter {
    void operator()(CVPDfs* object) const;
  };

  bool Started() const { return dfs != nullptr; }

  const char* config_path = kCvpConfigPath;
  std::unique_ptr<CVPDfs, Deleter> dfs;
};

// Matches the job's pair and writes its map and verdict, blocking while the hardware works. The
// first job reads the configuration file and starts the session, and fixes the matching size, the
// rotation and the number of disparities until the front end is released. If it cannot start, the
// next job tries again.
//
// kOk when the map was written. Otherwise it is untouched: kOutOfMemory, or kFailure for a hardware
// fault, a flat scene, a first map that is mostly holes, or a size that does not fit the session.
Status CvpDepthJob_Run(CvpFrontEnd& front_end, MatcherJob& job);

// Ends the session, if there is one, and forgets the previous maps. Destruction does the same.
inline void CvpDepthJob_Release(CvpFrontEnd& front_end) { front_end.dfs.reset(); }

}  // namespace lumiset

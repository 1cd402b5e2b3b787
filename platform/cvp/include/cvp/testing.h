// What the stand-in offers to tests. A phone's library has none of this.
#pragma once

#include <cstdint>

enum class CvpStep {
  kCreateSession,
  kQueryImageInfo,
  kMemAlloc,
  kInitDfs,
  kStartSession,
  kQueueFrame,
  kCompleteFrame,
};

#pragma GCC visibility push(default)
extern "C" {

// Makes the nth such step from now fail, in whichever session; 1 is the next, 0 none.
void CvpTest_Fail(CvpStep step, int nth);

// The sessions, engines and buffers that have not been released.
int CvpTest_LiveObjects();

// While frames are held, none completes.
void CvpTest_HoldFrames(bool hold);
int CvpTest_HeldFrames();

}  // extern "C"
#pragma GCC visibility pop

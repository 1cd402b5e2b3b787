// What a camera stack would bring along: a calibration, and a way to report statuses. Failures
// throw std::runtime_error with a message for the user.
#pragma once

#include <lumiset/lumiset.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace example {

// Of the ideal cameras, across the longer side of their images.
inline constexpr float kFieldOfViewDegrees = 64;

// The calibration blob of two parallel cameras without distortion, which suits a pair that is
// rectified already.
std::vector<uint8_t> IdealCalibration(const CameraImageInfo& sizes);

// A camera module's own blob.
std::vector<uint8_t> LoadCalibration(const std::string& path);

// Throws for any status but LUMISET_OK, saying what could not be done and why.
void Check(int32_t status, const std::string& action);

// A whole number from the command line; `what` names it in the message.
int ParseNumber(const std::string& text, const std::string& what, int least, int greatest);

// 0, 90, 180 or 270.
int ParseRotation(const std::string& text);

// Reads pairs of a name and a value. Only the names in `defaults` are known.
using Options = std::map<std::string, std::string>;
Options ParseOptions(const std::vector<std::string>& words, const Options& defaults);

// The whole of a program's main. With fewer than `least_words` words after the program's name it
// prints `usage` and gives 2; otherwise it runs `run` on those words, and gives 1 with the message
// of anything it throws, after `name`.
using Program = std::function<void(const std::vector<std::string>& words)>;
int RunProgram(int argc, char** argv, int least_words, const char* name, const char* usage,
               const Program& run);

}  // namespace example

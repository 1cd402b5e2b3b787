// What the fuzzers share: a small scene, its capture, and images whose shape the input chooses.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

#include "support/images.h"
#include "support/scene.h"

namespace lumiset {

// A scene that every still and video call accepts, made once per process.
const Scene& SmallScene();

// The container of SmallScene's capture.
const std::vector<uint8_t>& SmallContainer();

// One of the format codes that the library knows, or now and then any number at all.
uint32_t PickFormat(FuzzedDataProvider& input);

// An image of noise whose format, size and padding the input chooses, with sides up to max_side.
TestImage PickImage(FuzzedDataProvider& input, int max_side);

// A copy of `bytes` with some of them overwritten, and maybe cut short or lengthened.
std::vector<uint8_t> Damage(FuzzedDataProvider& input, const std::vector<uint8_t>& bytes);

}  // namespace lumiset

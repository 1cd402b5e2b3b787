// Planes and images for tests. Their rows are padded with a marker, so that stray writes show, and
// their last row ends where its allocation does, so that a sanitizer sees stray reads.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/plane.h"
#include "imagelib/image.h"

namespace lumiset {

inline constexpr uint8_t kUnwritten = 0xA5;

// Sizes around the widths of vectors and the counts of bands.
inline constexpr Size kAwkwardSizes[] = {{1, 1},  {2, 2},   {3, 7},   {16, 5},
                                         {17, 9}, {31, 33}, {64, 16}, {101, 38}};

// The same bytes for the same seed, on every machine.
void FillWithNoise(Plane8 bytes, uint32_t seed);

// Whether the bytes between the rows are all kUnwritten.
bool IsPaddingIntact(ConstPlane8 bytes);

// Owns its elements, whose bytes are all kUnwritten at first. Passed wherever a Plane is taken.
template <typename T>
class TestPlane : public Plane<T> {
 public:
  TestPlane() = default;
  explicit TestPlane(Size size, int padding = 3)
      : bytes_(size.Empty() ? 0 : (size.Area() + (size.height - 1) * padding) * sizeof(T),
               kUnwritten) {
    static_cast<Plane<T>&>(*this) = {reinterpret_cast<T*>(bytes_.data()), size.width, size.height,
                                     (size.width + padding) * ptrdiff_t{sizeof(T)}};
  }
  TestPlane(TestPlane&&) noexcept = default;
  TestPlane& operator=(TestPlane&&) noexcept = default;

  static TestPlane Noise(Size size, uint32_t seed, int padding = 3) {
    TestPlane plane(size, padding);
    FillWithNoise(AsBytes(plane), seed);
    return plane;
  }

  // Each element is value(x, y).
  template <typename Value>
  static TestPlane Of(Size size, const Value& value) {
    TestPlane plane(size);
    for (int y : plane.Rows()) {
      for (int x = 0; x < size.width; ++x) plane.At(x, y) = static_cast<T>(value(x, y));
    }
    return plane;
  }

  static TestPlane CopyOf(Plane<const T> source) {
    return Of(source.size(), [&](int x, int y) { return source.At(x, y); });
  }

  bool PaddingIntact() const { return IsPaddingIntact(AsBytes<T>(*this)); }

 private:
  std::vector<uint8_t> bytes_;
};

using TestPlane8 = TestPlane<uint8_t>;

// An image of any format, each plane an allocation and a pitch of its own.
class TestImage : public ImageDescriptor {
 public:
  TestImage() : ImageDescriptor{} {}
  TestImage(uint32_t format_code, Size size, int padding = 3);

  static TestImage Noise(uint32_t format_code, Size size, uint32_t seed);

  bool PaddingIntact() const;

 private:
  std::array<TestPlane8, 3> planes_;
};

// Whether two images agree in format, size and every sample.
bool SameImages(const ImageDescriptor& a, const ImageDescriptor& b);

}  // namespace lumiset

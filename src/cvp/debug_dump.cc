/*
 * Packs a hardware image's rows together in place and writes raw pixels to a file named after
 * their size.
 */
#include "cvp/debug_dump.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "base/buffer.h"

namespace lumiset {

std::span<uint8_t> CvpImage_PackRows(const CvpImage& image) {
  const size_t width = image.info.width;
  for (size_t y = 1; y < image.info.height; ++y) {
    // Rows go from the top down, so each is moved before its place is overwritten. Source and
    // destination can overlap, hence memmove.
    std::memmove(image.buffer + y * width, image.buffer + y * image.info.stride, width);
  }
  return {image.buffer, width * image.info.height};
}

void CvpDump_Write(const uint8_t* pixels, Size size, int bytes_per_pixel, const char* name,
                   int index, const char* extension, const char* folder) {
  char path[PATH_MAX];
  const int length = std::snprintf(path, sizeof(path), "%s/%s_%d_%dx%d.%s", folder, name, index,
                                   size.width, size.height, extension);
  // A path that would be cut short is not opened.
  if (length < 0 || length >= PATH_MAX) return;
  const Owner<FILE, fclose> file(std::fopen(path, "wb"));
  if (file) std::fwrite(pixels, bytes_per_pixel, size.Area(), file.get());
}

}  // namespace lumiset

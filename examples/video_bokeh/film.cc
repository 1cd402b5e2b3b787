/*
 * Supplies NV21 frames and stores finished ones as raw video. A source holds a single frame,
 * filled once from a picture or refilled from a stream by each Advance. The writer puts out the
 * stream header when it is built, then appends one whole frame per Write.
 */
#include "video_bokeh/film.h"

#include <stdexcept>

#include "common/camera.h"

namespace example {
namespace {

// The sides of the frames that the library takes, rounded to even numbers.
constexpr int kLeastSide = 10, kGreatestSide = 16000;

Frame BlankFrame(const std::string& size) {
  const size_t cross = size.find('x');
  if (cross == size.npos) throw std::runtime_error("the size must be given as WIDTHxHEIGHT");
  const int width = ParseNumber(size.substr(0, cross), "the width", kLeastSide, kGreatestSide);
  const int height = ParseNumber(size.substr(cross + 1), "the height", kLeastSide, kGreatestSide);
  if (width % 2 || height % 2) throw std::runtime_error("the width and the height must be even");
  return {width, height};
}

}  // namespace

FrameSource::FrameSource(const std::string& path, const std::string& raw_size)
    : frame_(raw_size.empty() ? Frame(LoadPicture(path)) : BlankFrame(raw_size)) {
  if (raw_size.empty()) return;
  stream_.open(path, std::ios::binary);
  if (!Advance()) throw std::runtime_error("cannot read " + path);
  // The trial read above shows that the file holds at least one whole frame. Without the rewind,
  // the caller's first Advance would deliver the second.
  stream_.seekg(0);
}

bool FrameSource::Advance() {
  if (!stream_.is_open()) return true;  // a picture is its own next frame
  // A 1280x720 frame takes 1382400 bytes. One read fills both planes, so they must lie back to
  // back without padding; a partial frame at the end gives false.
  const std::streamsize bytes = std::streamsize{3} * frame_.width() * frame_.height() / 2;
  return stream_.read(reinterpret_cast<char*>(Descriptor().plane[0]), bytes).good();
}

FilmWriter::FilmWriter(const std::string& path, int width, int height)
    : path_(path), file_(path, std::ios::binary) {
  file_ << "YUV4MPEG2 W" << width << " H" << height << " F" << kFramesPerSecond
        << ":1 Ip A1:1 C420jpeg XCOLORRANGE=FULL\n";
}

void FilmWriter::Write(const ImageDescriptor& frame) {
  std::string bytes = "FRAME\n";
  for (int y = 0; y < frame.height; ++y) {
    bytes.append(reinterpret_cast<char*>(frame.plane[0]) + y * frame.pitch[0], frame.width);
  }
  // NV21 pairs hold V before U, so the odd bytes are U.
  for (int first : {1, 0}) {  // all of U, then all of V
    for (int y = 0; y < frame.height / 2; ++y) {
      for (int x = first; x < frame.width; x += 2) bytes += frame.plane[1][y * frame.pitch[1] + x];
    }
  }
  if (!(file_ << bytes << std::flush)) throw std::runtime_error("cannot write " + path_);
}

}  // namespace example

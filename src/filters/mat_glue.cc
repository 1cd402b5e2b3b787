/*
 * Fills image records from matrices, and matrix headers from raw pointers or other matrices, by
 * passing on addresses, sizes and row strides.
 */
#include "filters/mat_glue.h"

namespace lumiset {
namespace {

void DescribeMat(ImageDescriptor& out, const cv::Mat& mat, uint32_t format) {
  out.format = format;
  out.width = mat.cols;
  out.height = mat.rows;
  out.plane[0] = mat.data;
  // The matrix's own stride in bytes, since a region of a larger matrix has rows further apart
  // than its width.
  out.pitch[0] = static_cast<int32_t>(mat.step[0]);
}

}  // namespace

void ImageFromMat_Gray(ImageDescriptor& out, const cv::Mat& mat) {
  DescribeMat(out, mat, TD_COLOR_FMT_GRAY);
}

void ImageFromMat_Bgr24(ImageDescriptor& out, const cv::Mat& mat) {
  DescribeMat(out, mat, TD_COLOR_FMT_BGR24);
}

void MatFromBuffer(cv::Mat& dst, void* data, int cols, int rows, int step, int type) {
  // A matrix made this way does not free `data`, which must outlive it.
  dst = cv::Mat(rows, cols, type, data, static_cast<size_t>(step));
}

void MatAssignRoi(cv::Mat& dst, const cv::Mat& src, const cv::Rect& roi) { dst = src(roi); }

}  // namespace lumiset

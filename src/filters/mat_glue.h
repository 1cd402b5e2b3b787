// Image records and matrix headers over pixels that something else owns. Nothing is copied.
#pragma once

#include <opencv2/core.hpp>

#include "lumiset/records.h"

namespace lumiset {

// Set the record's format, size and first plane, and leave its other planes alone.
void ImageFromMat_Gray(ImageDescriptor& out, const cv::Mat& mat);
void ImageFromMat_Bgr24(ImageDescriptor& out, const cv::Mat& mat);

// A `step` of 0 means packed rows.
void MatFromBuffer(cv::Mat& dst, void* data, int cols, int rows, int step, int type);

// `dst` shares the ownership of the pixels with `src`. Throws if `roi` is not inside it.
void MatAssignRoi(cv::Mat& dst, const cv::Mat& src, const cv::Rect& roi);

}  // namespace lumiset

#include "selfrect/warp/homography_warp.h"

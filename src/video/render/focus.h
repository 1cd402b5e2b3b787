// The level of a map that is to be in focus. Positions are in pixels of the frame.
#pragma once

#include "base/plane.h"
#include "lumiset/records.h"

namespace lumiset {

// The median of the 5 x 5 levels around the point. `scale` is the frame's width over the map's.
int VideoEngine_FocusAtPoint(ConstPlane8 map, Point point, float scale);

// The nearest level in the rectangle, which is given at least one row and column; 255 if it is
// inverted or beyond the map.
int VideoEngine_FocusInRect(ConstPlane8 map, Size frame, const FocusRect& rect);

}  // namespace lumiset

#include "session/window_placement.h"

#include <algorithm>

namespace sonvarek {
namespace {

// One axis: the length fitted into [low, low + room), then the start moved in.
void Fit(int32_t& start, int32_t& length, int32_t low, int32_t room, int32_t minimum) {
  length = std::clamp(length, std::min(minimum, room), room);
  start = std::clamp(start, low, low + room - length);
}

}  // namespace

WindowGeometry ClampedToScreen(WindowGeometry geometry, const ScreenArea& screen, int32_t minimumWidth,
                               int32_t minimumHeight) {
  if (screen.width <= 0 || screen.height <= 0) return geometry;
  Fit(geometry.left, geometry.width, screen.left, screen.width, minimumWidth);
  Fit(geometry.top, geometry.height, screen.top, screen.height, minimumHeight);
  return geometry;
}

}  // namespace sonvarek

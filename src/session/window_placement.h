#pragma once

#include <cstdint>

#include "core/settings_store.h"

namespace sonvarek {

// The part of a screen a window may take (without panels), in the window system's
// coordinates.
struct ScreenArea {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// A saved geometry fitted onto `screen`: no larger than the area, no smaller than
// `minimum`, and moved in so that the whole window lies on it. A saved place from a
// larger screen, another scale factor or a screen since unplugged would otherwise
// leave the window partly or wholly out of reach. An empty area changes nothing.
WindowGeometry ClampedToScreen(WindowGeometry geometry, const ScreenArea& screen, int32_t minimumWidth = 200,
                               int32_t minimumHeight = 150);

}  // namespace sonvarek

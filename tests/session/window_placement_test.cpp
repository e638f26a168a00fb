#include "session/window_placement.h"

#include <gtest/gtest.h>

namespace sonvarek {
namespace {

WindowGeometry Place(int32_t left, int32_t top, int32_t width, int32_t height) {
  WindowGeometry geometry;
  geometry.left = left;
  geometry.top = top;
  geometry.width = width;
  geometry.height = height;
  return geometry;
}

TEST(WindowPlacement, ASavedPlaceIsFittedOntoTheScreenItLandsOn) {
  const ScreenArea laptop{0, 32, 1366, 736};  // a panel takes the top 32 pixels
  struct Case {
    const char* what;
    WindowGeometry saved;
    WindowGeometry placed;
  } cases[] = {
      {"fits: kept", Place(130, 90, 580, 380), Place(130, 90, 580, 380)},
      {"from a 4K screen", Place(2400, 1300, 1800, 1000), Place(0, 32, 1366, 736)},
      {"hanging off the right and bottom", Place(1200, 700, 580, 380), Place(786, 388, 580, 380)},
      {"above and left of the area", Place(-400, -50, 580, 380), Place(0, 32, 580, 380)},
      {"shrunk to nothing", Place(10, 40, 20, 10), Place(10, 40, 200, 150)},
  };
  for (const Case& c : cases) {
    WindowGeometry placed = ClampedToScreen(c.saved, laptop);
    EXPECT_EQ(placed.left, c.placed.left) << c.what;
    EXPECT_EQ(placed.top, c.placed.top) << c.what;
    EXPECT_EQ(placed.width, c.placed.width) << c.what;
    EXPECT_EQ(placed.height, c.placed.height) << c.what;
  }
  // A second screen to the right: the place is fitted onto that one's area.
  WindowGeometry right = ClampedToScreen(Place(1500, 100, 2000, 600), ScreenArea{1366, 0, 1920, 1080});
  EXPECT_EQ(right.left, 1366);
  EXPECT_EQ(right.width, 1920);
  // A screen smaller than the least size: the area wins.
  WindowGeometry tiny = ClampedToScreen(Place(0, 0, 50, 50), ScreenArea{0, 0, 160, 120});
  EXPECT_EQ(tiny.width, 160);
  EXPECT_EQ(tiny.height, 120);
  // No screen known: nothing changes, the column widths included.
  WindowGeometry saved = Place(5000, 5000, 580, 380);
  saved.columnWidths = {1, 2, 3, 4};
  WindowGeometry unknown = ClampedToScreen(saved, ScreenArea{});
  EXPECT_EQ(unknown.left, 5000);
  EXPECT_EQ(unknown.columnWidths, saved.columnWidths);
}

}  // namespace
}  // namespace sonvarek

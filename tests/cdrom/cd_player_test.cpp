/*
 * Tests CdPlayer, the play logic behind the player window, against the sample disc image without
 * real time passing. ClockOpener gives the image drive a manual clock, so the play position moves
 * only when Play() advances it in 200 ms steps and ticks the player as the window's timer would.
 * Rows stands in for the track list, and DrivePlayback carries the player's commands to the drive.
 * Positions are in sectors of 75 per second, so expected times and slider values follow from
 * sector arithmetic on kStarts.
 */
#include "cdrom/cd_player.h"

#include <gtest/gtest.h>

#include "cdrom/cdrom_test_support.h"
#include "cdrom/drive_units.h"
#include "cdrom/image_drive.h"
#include "cdrom/scsi_driver_image.h"

namespace sonvarek {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The sample disc's tracks start at these sectors; the lead-out is at 8260.
constexpr uint32_t kStarts[] = {0, 1073, 1458, 2363, 6753, 8260};

class ClockOpener final : public UnitOpener {
 public:
  std::unique_ptr<ScsiDevice> Open(const UnitLocation& unit, std::string& error) override {
    // The image has no unreadable sectors and shares the fixture's manual clock, so the test alone
    // decides how far the drive has played.
    return ImageDrive::Load(unit.path, ImageDriveOptions{{}, clock}, error);
  }
  std::shared_ptr<ManualPlayClock> clock = std::make_shared<ManualPlayClock>();
};

// Five rows in disc order, checked and highlighted as a test says.
class Rows final : public PlayerRows {
 public:
  size_t RowCount() const override { return 5; }
  bool IsChecked(size_t row) const override { return checked[row]; }
  // Row and track index coincide, so a row number also picks its kStarts entry, and Title gives
  // "Song n" with n one more than the row.
  int TrackIndex(size_t row) const override { return static_cast<int>(row); }
  std::optional<size_t> Highlighted() const override { return highlighted; }
  std::string Title(int trackIndex) const override { return "Song " + std::to_string(trackIndex + 1); }

  bool checked[5] = {true, true, true, true, true};
  std::optional<size_t> highlighted;
};

class CdPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(driver.Init(0));
    ASSERT_TRUE(driver.ReadTOC(toc, 0));
  }
  // Moves the drive's clock on and lets the 200 ms timer tick as the window would.
  void Play(milliseconds span) {
    // The span is rounded up to whole 200 ms steps. The player is ticked only while its timer
    // runs, because a stopped window timer would not fire.
    for (milliseconds done{0}; done < span; done += milliseconds(200)) {
      opener.clock->Advance(milliseconds(200));
      if (player.timerRunning()) player.Tick();
    }
  }
  int32_t Relative() {
    int32_t relative = 0, absolute = 0, status = 0;
    output.Position(relative, absolute, status);
    return relative;
  }
  int32_t Absolute() {
    int32_t relative = 0, absolute = 0, status = 0;
    output.Position(relative, absolute, status);
    return absolute;
  }

  // Declaration order matters: opener must exist before driver takes its address, and driver,
  // output and player are each built from members declared above them. toc is filled only in
  // SetUp, after player is built.
  ClockOpener opener;
  Settings settings;
  CSCSIDriverImage driver{settings, {test::SampleDisc()}, &opener};
  DiscTOC toc;
  DrivePlayback output{driver};
  Rows rows;
  CdPlayer player{output, toc, rows, "Device: SONVAREK IMAGE DRIVE"};
};

TEST_F(CdPlayerTest, PlayWhilePausedResumesWithoutRestarting) {
  player.PlaySelected();
  EXPECT_EQ(player.currentRow(), 0u);
  // Track 1 spans 1073 sectors, and 1073 / 75 = 14.3 s, so the slider's maximum is 14 whole
  // seconds.
  EXPECT_EQ(player.sliderMaximum(), 14);
  Play(seconds(4));
  player.Pause();
  EXPECT_TRUE(player.paused());
  Play(seconds(3));
  int32_t pausedAt = Absolute();
  player.PlaySelected();
  EXPECT_FALSE(player.paused());
  EXPECT_EQ(Absolute(), pausedAt);  // not back at the start
  Play(seconds(1));
  // That is 4 s before the pause plus 1 s after it; the 3 s spent paused do not count.
  EXPECT_EQ(player.timeText(), "00:05");
}

// The window's Pause toggles: the drive rests and goes on from where it rested, and the
// status line says so at once; with nothing playing it does nothing.
TEST_F(CdPlayerTest, PauseTogglesAndTheStatusLineSaysSoAtOnce) {
  // Nothing is playing yet, so the toggle leaves the player unpaused and the status line on the
  // device text.
  player.TogglePause();
  EXPECT_FALSE(player.paused());
  EXPECT_EQ(player.statusLine(), "Device: SONVAREK IMAGE DRIVE");
  rows.highlighted = 1;
  ASSERT_TRUE(player.PlayHighlighted());
  Play(seconds(2));
  player.TogglePause();
  EXPECT_TRUE(player.paused());
  EXPECT_EQ(player.statusLine(), "Paused : Song 2");
  int32_t pausedAt = Absolute();
  Play(seconds(2));
  EXPECT_EQ(Absolute(), pausedAt);
  EXPECT_EQ(player.statusLine(), "Paused : Song 2");
  player.TogglePause();
  EXPECT_FALSE(player.paused());
  EXPECT_EQ(player.statusLine(), "Playing : Song 2");
  Play(seconds(1));
  EXPECT_GT(Absolute(), pausedAt);
  EXPECT_EQ(player.timeText(), "00:03");
}

TEST_F(CdPlayerTest, NextAndPreviousWalkTheCheckedRows) {
  for (bool& checked : rows.checked) checked = false;
  rows.checked[1] = rows.checked[4] = true;
  player.PlaySelected();
  EXPECT_EQ(player.currentRow(), 1u);
  player.Next();
  EXPECT_EQ(player.currentRow(), 4u);
  // Next skips the unchecked rows with indexes 2 and 3 and goes to the start of row index 4's
  // track, sector 6753.
  EXPECT_EQ(Absolute(), static_cast<int32_t>(kStarts[4]));
  player.Next();  // past the last checked row: playing ends
  EXPECT_FALSE(player.timerRunning());
  EXPECT_EQ(player.timeText(), "00:00");
  player.Previous();  // from row 5
  EXPECT_EQ(player.currentRow(), 1u);
  player.Previous();  // from row 2: the first checked row again
  EXPECT_EQ(player.currentRow(), 1u);
  EXPECT_TRUE(player.timerRunning());
  EXPECT_EQ(Absolute(), static_cast<int32_t>(kStarts[1]));
}

TEST_F(CdPlayerTest, ATracksEndStartsTheNextCheckedRow) {
  rows.checked[1] = false;
  player.PlaySelected();
  // Row index 1 is unchecked, so when track 1 ends the player moves on to index 2 rather than 1.
  Play(seconds(16));  // track 1 is 14.3 s long
  EXPECT_EQ(player.currentRow(), 2u);
  EXPECT_TRUE(player.timerRunning());
}

TEST_F(CdPlayerTest, TheSliderSeeksWithinTheTrack) {
  rows.highlighted = 3;
  ASSERT_TRUE(player.PlayHighlighted());
  player.SeekDragged(75);
  EXPECT_FALSE(player.timerRunning());
  // While the slider is dragged, the timer stops and the time text follows the drag: 75 s reads
  // 01:15.
  EXPECT_EQ(player.timeText(), "01:15");
  player.SeekReleased(30);
  EXPECT_TRUE(player.timerRunning());
  EXPECT_EQ(player.sliderPosition(), 30);
  // Releasing at 30 s seeks 30 × 75 = 2250 sectors into track 4, which starts at sector 2363.
  EXPECT_EQ(Absolute(), static_cast<int32_t>(kStarts[3] + 2250));
  Play(milliseconds(1000));
  EXPECT_EQ(player.timeText(), "00:31");
  EXPECT_EQ(player.sliderPosition(), 31);  // the slider and the time agree

  rows.highlighted.reset();
  EXPECT_FALSE(player.PlayHighlighted());
}

TEST_F(CdPlayerTest, TheStatusLineChangesOnTheThirdDifferingTick) {
  player.PlaySelected();
  EXPECT_EQ(player.statusLine(), "Device: SONVAREK IMAGE DRIVE");
  for (int tick = 1; tick <= 2; ++tick) {
    Play(milliseconds(200));
    // The first two ticks whose status differs from the one shown leave the device text up.
    EXPECT_EQ(player.statusLine(), "Device: SONVAREK IMAGE DRIVE") << tick;
  }
  Play(milliseconds(200));
  EXPECT_EQ(player.statusLine(), "Playing : Song 1");
  player.Stop();
  EXPECT_EQ(player.statusLine(), "Device: SONVAREK IMAGE DRIVE");
  EXPECT_EQ(player.currentRow(), 0u);
}

// An output that reports what the test says.
class ScriptedOutput final : public PlaybackOutput {
 public:
  bool Play(uint32_t, uint32_t) override { return true; }
  bool Pause(bool) override { return true; }
  bool Stop() override { return true; }
  // Reports the test's value as both the relative and the absolute position, always with the
  // playing status.
  bool Position(int32_t& relative, int32_t& absolute, int32_t& status) override {
    relative = absolute = this->relative;
    status = kAudioPlaying;
    return true;
  }
  int32_t relative = 0;
};

TEST_F(CdPlayerTest, APositionPastNinetyMinutesIsIgnored) {
  ScriptedOutput scripted;
  CdPlayer odd(scripted, toc, rows, "Device");
  odd.PlaySelected();
  // 75 × 65 = 4875 sectors is 65 s, shown as 01:05.
  scripted.relative = 75 * 65;
  odd.Tick();
  EXPECT_EQ(odd.timeText(), "01:05");
  // 75 × 60 × 91 sectors is 91 minutes. The player keeps its previous time text and slider
  // position instead.
  scripted.relative = 75 * 60 * 91;
  odd.Tick();
  EXPECT_EQ(odd.timeText(), "01:05");
  EXPECT_EQ(odd.sliderPosition(), 65);
}

}  // namespace
}  // namespace sonvarek

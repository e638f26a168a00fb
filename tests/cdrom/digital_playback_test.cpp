/*
 * Plays the sample disc image through DigitalPlayback into a private sound server and checks what
 * the server recorded. The recording is raw 16-bit stereo at 44.1 kHz, so each 2352-byte sector of
 * the image's .bin file should appear in it byte for byte. Finding or missing a sector's bytes
 * therefore shows whether that stretch was heard. Status and PlaysPast poll the output's position,
 * and every wait has a deadline so that a stalled playback fails rather than hangs. Runs of zero
 * bytes in the recording stand for silence in the pause and stop checks.
 */
#include "cdrom/digital_playback.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "cdrom/cdrom_test_support.h"
#include "cdrom/drive_units.h"
#include "cdrom/image_drive.h"
#include "cdrom/scsi_driver_image.h"
#include "support/private_pulse.h"

namespace sonvarek {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The sample disc's fourth track, 58 s of changing chords, starts at sector 2363.
constexpr uint32_t kTrackStart = 2363;
// This is the fifth track's start, so playing up to it covers the whole fourth track.
constexpr uint32_t kTrackEnd = 6753;
// 44100 stereo frames of two 2-byte samples each, which equals 75 sectors × 2352 bytes = 176400.
constexpr size_t kBytesPerSecond = 44100 * 4;

class DigitalPlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pulse.Ready()) << pulse.Problem();
    ASSERT_TRUE(driver.Init(0));
    ASSERT_TRUE(driver.ReadTOC(toc, 0));
  }
  // Returns the sector's bytes from offset sector × 2352; for example, sector 2363 starts at byte
  // 5557776.
  std::string Sector(uint32_t sector) const { return bin.substr(static_cast<size_t>(sector) * 2352, 2352); }
  int32_t Status(DigitalPlayback& output, int32_t* absolute = nullptr) {
    int32_t relative = 0, where = 0, status = 0;
    output.Position(relative, where, status);
    if (absolute) *absolute = where;
    return status;
  }
  // Waits, bounded, until the play position has passed `sector`: a loaded machine plays late,
  // not less.
  bool PlaysPast(DigitalPlayback& output, uint32_t sector) {
    // Returns false if the deadline passes, or if playback stops before its position goes beyond
    // the sector.
    auto deadline = Clock::now() + std::chrono::seconds(20);
    int32_t where = 0;
    while (Status(output, &where) == kAudioPlaying && where <= static_cast<int32_t>(sector)) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(milliseconds(10));
    }
    return where > static_cast<int32_t>(sector);
  }
  // The bytes from the first to the last non-zero one: how long sound was heard.
  static size_t SoundSpan(const std::string& recording) {
    size_t first = recording.find_first_not_of('\0');
    size_t last = recording.find_last_not_of('\0');
    // An all-zero or empty recording makes first npos, which counts as no sound at all.
    return first == std::string::npos ? 0 : last - first + 1;
  }

  test::PrivatePulse pulse;
  Settings settings;
  CSCSIDriverImage driver{settings, {test::SampleDisc()}};
  DiscTOC toc;
  std::string bin = test::ReadWholeFile(std::string(SONVAREK_SAMPLE_DISC_DIR) + "/sample-disc.bin");
};

TEST_F(DigitalPlaybackTest, TheSoundSystemHearsTheTracksOwnSamplesFromTheSeekOn) {
  // With the track starting at 2363, from = 2363 + 2250 = 4613 and to = 4763, two seconds later.
  uint32_t from = kTrackStart + 30 * 75;  // the slider released at 30 s
  uint32_t to = from + 2 * 75;
  std::string recording = pulse.Record([&] {
    DigitalPlayback output(driver, toc);
    ASSERT_TRUE(output.Play(from, to));
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Status(output) == kAudioPlaying && Clock::now() < deadline) std::this_thread::sleep_for(milliseconds(20));
    int32_t absolute = 0;
    EXPECT_EQ(Status(output, &absolute), kAudioCompleted);
    EXPECT_EQ(absolute, static_cast<int32_t>(to));
  });
  ASSERT_FALSE(recording.empty());
  // Sectors 10 inside the played range must be heard, and those 10 outside it must not be.
  EXPECT_NE(recording.find(Sector(from + 10)), std::string::npos);
  EXPECT_NE(recording.find(Sector(to - 10)), std::string::npos);
  EXPECT_EQ(recording.find(Sector(from - 10)), std::string::npos);  // nothing before the seek
  EXPECT_EQ(recording.find(Sector(to + 10)), std::string::npos);    // nor after the end
}

TEST_F(DigitalPlaybackTest, PauseIsSilenceAndResumeGoesOnWhereItWas) {
  DigitalPlayback output(driver, toc);
  int32_t pausedAt = 0;
  std::string recording = pulse.Record([&] {
    ASSERT_TRUE(output.Play(kTrackStart, kTrackEnd));
    ASSERT_TRUE(PlaysPast(output, kTrackStart + 60));
    ASSERT_TRUE(output.Pause(true));
    EXPECT_EQ(Status(output, &pausedAt), kAudioPaused);
    std::this_thread::sleep_for(milliseconds(700));  // the silence the recording must show
    ASSERT_TRUE(output.Pause(false));
    EXPECT_EQ(Status(output), kAudioPlaying);
    ASSERT_TRUE(PlaysPast(output, static_cast<uint32_t>(pausedAt) + 75));
    output.Stop();
  });
  EXPECT_GT(pausedAt, static_cast<int32_t>(kTrackStart + 30));
  // The longest silence inside the sound: the pause.
  size_t first = recording.find_first_not_of('\0');
  size_t last = recording.find_last_not_of('\0');
  ASSERT_NE(first, std::string::npos);
  size_t longest = 0;
  // Each pass measures the zero run that starts at `at` and then steps past the non-zero byte that
  // ends it. Because `last` is non-zero, the search never returns npos while at < last.
  for (size_t at = first; at < last;) {
    size_t zeros = recording.find_first_not_of('\0', at) - at;
    longest = std::max(longest, zeros);
    at += zeros + 1;
  }
  // Requires 0.4 s worth of zeros, 70560 bytes, which is less than the 700 ms slept while paused.
  EXPECT_GT(longest, kBytesPerSecond * 4 / 10) << "no silence while paused";
  EXPECT_NE(recording.find(Sector(kTrackStart + 20)), std::string::npos);
  // Hearing sector pausedAt + 5 shows that playback resumed from the paused position.
  EXPECT_NE(recording.find(Sector(static_cast<uint32_t>(pausedAt) + 5)), std::string::npos) << "resumed elsewhere";
}

TEST_F(DigitalPlaybackTest, StopEndsTheSoundAtOnce) {
  Clock::time_point started;
  Clock::time_point stopped;
  std::string recording = pulse.Record([&] {
    DigitalPlayback output(driver, toc);
    started = Clock::now();
    ASSERT_TRUE(output.Play(kTrackStart, kTrackEnd));
    ASSERT_TRUE(PlaysPast(output, kTrackStart + 2 * 75));
    output.Stop();
    stopped = Clock::now();
    EXPECT_NE(Status(output), kAudioPlaying);
  });
  // heard is the span from the first to the last non-zero byte, in seconds. played is wall time
  // from before Play to after Stop, so sound lasting 0.2 s longer than that must have outlived
  // Stop.
  double heard = static_cast<double>(SoundSpan(recording)) / kBytesPerSecond;
  double played = std::chrono::duration<double>(stopped - started).count();
  EXPECT_GT(heard, 0.5);
  EXPECT_LT(heard, played + 0.2) << "sound went on after the stop";
}

// Opens images whose sectors 2400..2409 cannot be read.
class BadSectorOpener final : public UnitOpener {
 public:
  std::unique_ptr<ScsiDevice> Open(const UnitLocation& unit, std::string& error) override {
    std::string parseError;
    // Sectors 2400 through 2409 fail to read, and the play clock is left at its default.
    return ImageDrive::Load(unit.path, ImageDriveOptions{*BadSectorList::Parse("2400-2409", parseError), {}}, error);
  }
};

TEST_F(DigitalPlaybackTest, UnreadableSectorsPlayAsSilenceAndAreToldOnce) {
  BadSectorOpener opener;
  CSCSIDriverImage damaged{settings, {test::SampleDisc()}, &opener};
  ASSERT_TRUE(damaged.Init(0));
  DriveOptions once;
  once.retryTimes = 1;  // the test need not wait for retries
  damaged.SetOptions(once);
  // The TOC that SetUp read from the undamaged drive is used here; both drives load the same disc.
  DigitalPlayback output(damaged, toc);
  std::vector<std::string> notices;
  std::string recording = pulse.Record([&] {
    ASSERT_TRUE(output.Play(2390, 2430));
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Status(output) == kAudioPlaying && Clock::now() < deadline) {
      // Notices are collected while playing and once more after it ends, so a late notice is not
      // lost. Ten bad sectors must still yield just one notice.
      if (auto notice = output.TakeNotice()) notices.push_back(*notice);
      std::this_thread::sleep_for(milliseconds(20));
    }
    if (auto notice = output.TakeNotice()) notices.push_back(*notice);
  });
  EXPECT_EQ(Status(output), kAudioCompleted);
  ASSERT_EQ(notices.size(), 1u);
  // The notice names only the first unreadable sector, 2400.
  EXPECT_EQ(notices[0], "Sector 2400 could not be read; it plays as silence");
  EXPECT_NE(recording.find(Sector(2392)), std::string::npos);
  EXPECT_NE(recording.find(Sector(2399)), std::string::npos);  // a good sector beside a bad one
  EXPECT_NE(recording.find(Sector(2420)), std::string::npos);  // playing went on after them
}

// Uses no fixture, because the fixture's SetUp requires a working sound server.
TEST(DigitalPlaybackWithoutSound, NoServerIsToldAndNothingPlays) {
  test::PrivatePulse none(test::PrivatePulse::Mode::NoServer);
  Settings settings;
  CSCSIDriverImage driver{settings, {test::SampleDisc()}};
  ASSERT_TRUE(driver.Init(0));
  DiscTOC toc;
  ASSERT_TRUE(driver.ReadTOC(toc, 0));
  DigitalPlayback output(driver, toc);
  EXPECT_FALSE(output.Play(kTrackStart, kTrackEnd));
  std::optional<std::string> notice = output.TakeNotice();
  ASSERT_TRUE(notice.has_value());
  EXPECT_TRUE(notice->starts_with("No sound output: ")) << *notice;
  int32_t relative = 0, absolute = 0, status = 0;
  output.Position(relative, absolute, status);
  EXPECT_NE(status, kAudioPlaying);
}

}  // namespace
}  // namespace sonvarek

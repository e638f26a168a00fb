/*
 * Runs CD playback from the track list. Rows are chosen by their check boxes, and a track's sector
 * range is handed to the PlaybackOutput. The player keeps what the window shows: the time text,
 * the status line, the slider and whether the timer runs. Commands change that state at once. Tick
 * polls the output's position and status, and it moves on to the next checked row when a track
 * completes. The device text is the resting status line.
 */
#include "cdrom/cd_player.h"

#include "core/cd_units.h"
#include "core/string_table.h"
#include "core/text_format.h"

namespace sonvarek {
namespace {

// A reported position past this many minutes is nonsense (no CD is that long).
constexpr int32_t kLongestMinutes = 90;
// A changed play line replaces the status text on this many differing ticks.
constexpr int kTicksBeforeLineChange = 3;

}  // namespace

CdPlayer::CdPlayer(PlaybackOutput& output, const DiscTOC& toc, PlayerRows& rows, std::string deviceText)
    : output_(output), toc_(toc), rows_(rows), deviceText_(std::move(deviceText)), statusLine_(deviceText_) {}

void CdPlayer::SetDeviceText(std::string text) {
  // The status line follows the new device text only while it still shows the old one, so a play
  // line stays.
  if (statusLine_ == deviceText_) statusLine_ = text;
  deviceText_ = std::move(text);
}

uint32_t CdPlayer::TrackStart(int trackIndex) const { return toc_.Descriptor(trackIndex).address; }

void CdPlayer::ShowTime(int32_t seconds) { timeText_ = FormatText("%02d:%02d", seconds / 60, seconds % 60); }

void CdPlayer::PlayTrack(int trackIndex) {
  uint32_t start = TrackStart(trackIndex);
  // The range ends where the next TOC entry starts.
  uint32_t end = TrackStart(trackIndex + 1);
  output_.Play(start, end);
  // Whole seconds, truncated; an empty or reversed range gives a zero-length slider.
  sliderMaximum_ = end > start ? static_cast<int32_t>((end - start) / kSectorsPerSecond) : 0;
  timerRunning_ = true;
}

void CdPlayer::PlayRow(size_t row) {
  currentRow_ = row;
  currentTrack_ = rows_.TrackIndex(row);
  PlayTrack(currentTrack_);
}

bool CdPlayer::AnyChecked() const {
  for (size_t row = 0; row < rows_.RowCount(); ++row) {
    if (rows_.IsChecked(row)) return true;
  }
  return false;
}

void CdPlayer::PlaySelected() {
  // A paused track resumes where it was instead of restarting from the first checked row.
  if (paused_) {
    output_.Pause(false);
    paused_ = false;
    return;
  }
  // Plays the first checked row from the top; with none checked, the timer stops and the time
  // shows 00:00.
  for (size_t row = 0; row < rows_.RowCount(); ++row) {
    if (!rows_.IsChecked(row)) continue;
    PlayRow(row);
    sliderPosition_ = 0;
    paused_ = false;
    return;
  }
  timerRunning_ = false;
  ShowTime(0);
}

bool CdPlayer::PlayHighlighted() {
  std::optional<size_t> row = rows_.Highlighted();
  if (!row || *row >= rows_.RowCount()) return false;
  PlayRow(*row);
  return true;
}

void CdPlayer::Stop() {
  output_.Stop();
  timerRunning_ = false;
  statusLine_ = deviceText_;
  currentRow_ = 0;
  currentTrack_ = 0;
  ShowTime(0);
  paused_ = false;
  sliderPosition_ = 0;
}

void CdPlayer::Halt() {
  paused_ = false;
  output_.Stop();
  timerRunning_ = false;
  ShowTime(0);
  sliderPosition_ = 0;
}

void CdPlayer::Previous() {
  Halt();
  if (!AnyChecked()) return;
  // `row-- > 0` walks down from currentRow_ - 1 to 0 without unsigned wraparound. Halt has cleared
  // paused_, so the fallback PlaySelected starts the first checked row rather than resuming.
  for (size_t row = currentRow_; row-- > 0;) {
    if (rows_.IsChecked(row)) return PlayRow(row);
  }
  PlaySelected();
}

void CdPlayer::Next() {
  Halt();
  if (!AnyChecked()) return;
  // Plays the next checked row below the current one.
  for (size_t row = currentRow_ + 1; row < rows_.RowCount(); ++row) {
    if (rows_.IsChecked(row)) return PlayRow(row);
  }
  // Playing ends after the last checked row.
  timerRunning_ = false;
  ShowTime(0);
  sliderPosition_ = 0;
}

void CdPlayer::Pause() {
  output_.Pause(true);
  paused_ = true;
}

void CdPlayer::TogglePause() {
  if (paused_) {
    output_.Pause(false);
    paused_ = false;
  } else if (timerRunning_) {
    Pause();
  } else {
    return;
  }
  // The position timer finds no playing status while the drive rests, so it would never say so.
  statusLine_ = FormatText(paused_ ? text::kPausedFormat : text::kPlayingFormat, rows_.Title(currentTrack_));
  changeCount_ = 0;
}

void CdPlayer::SeekDragged(int32_t seconds) {
  if (rows_.RowCount() == 0) return;
  timerRunning_ = false;
  ShowTime(seconds);
}

void CdPlayer::SeekReleased(int32_t seconds) {
  // A currentRow_ past the list's end makes the release do nothing.
  if (rows_.RowCount() == 0 || currentRow_ >= rows_.RowCount()) return;
  currentTrack_ = rows_.TrackIndex(currentRow_);
  // Negative seconds clamp to the track start; otherwise playing starts `seconds` ×
  // kSectorsPerSecond sectors past it.
  uint32_t start = TrackStart(currentTrack_) + kSectorsPerSecond * static_cast<uint32_t>(seconds < 0 ? 0 : seconds);
  output_.Play(start, TrackStart(currentTrack_ + 1));
  timerRunning_ = true;
  sliderPosition_ = seconds < 0 ? 0 : seconds;  // stays where it was let go until the next tick
}

void CdPlayer::Tick() {
  int32_t relative = 0;
  int32_t absolute = 0;
  int32_t status = 0;
  // A failed position query skips the tick and leaves every shown value as it was.
  if (!output_.Position(relative, absolute, status)) return;
  // A completed track goes through Next, so the next checked row plays or playing ends.
  if (status == kAudioCompleted) return Next();
  if (status != kAudioPlaying) return;
  int32_t seconds = relative / static_cast<int32_t>(kSectorsPerSecond);
  // For example, 91 minutes or more is ignored, while 90:59 still shows.
  if (seconds / 60 > kLongestMinutes) return;
  // The slider and the time both show what is heard now.
  sliderPosition_ = seconds;
  ShowTime(seconds);
  std::string line = FormatText(paused_ ? text::kPausedFormat : text::kPlayingFormat, rows_.Title(currentTrack_));
  // A matching tick returns without resetting changeCount_. Differing ticks therefore add up even
  // when they are not consecutive, and the third switches the line.
  if (line == statusLine_) return;
  if (++changeCount_ < kTicksBeforeLineChange) return;
  statusLine_ = line;
  changeCount_ = 0;
}

// Unlike Stop, this keeps paused_, the time text, the status line and the slider as they were.
void CdPlayer::BeforeExtraction() {
  output_.Stop();
  timerRunning_ = false;
}

}  // namespace sonvarek

/*
 * Plays the checked tracks without a window. Members are built in declaration order and destroyed
 * in reverse: the auto-play hold first, so it is restored last, then the output, the rows, the
 * device line and finally the CdPlayer that uses them, which therefore goes first. The caller
 * calls Play and then Tick on a timer while running(). Tick advances the player, hands on the
 * sound output's notice and stops the player when the output keeps reporting no play status.
 */
#include "session/selected_tracks_playback.h"

#include "core/string_table.h"
#include "core/text_format.h"

namespace sonvarek {
namespace {

// Ten ticks (two seconds) without a playing, paused or completed status end the playback.
constexpr int kSilentTicksBeforeGivingUp = 10;

}  // namespace

std::unique_ptr<PlaybackOutput> MakePlaybackOutput(const Settings& settings, CSCSIDriver& driver, const DiscTOC& toc) {
  // Only 1 selects the drive's own output; any other value, 0 included, selects the sound system.
  if (settings.PlaybackOutput == 1) return std::make_unique<DrivePlayback>(driver);
  return std::make_unique<DigitalPlayback>(driver, toc);
}

std::optional<PlaybackTrouble> TakePlaybackTrouble(PlaybackOutput& output, CdPlayer& player) {
  // Only the sound-system output has notices.
  auto* digital = dynamic_cast<DigitalPlayback*>(&output);
  if (digital == nullptr) return std::nullopt;
  std::optional<std::string> notice = digital->TakeNotice();
  if (!notice) return std::nullopt;
  PlaybackTrouble trouble{std::move(*notice), digital->SoundOutputMissing()};
  // The player is stopped only when no sound output could be opened; other notices leave it
  // playing.
  if (trouble.stopped) player.Stop();
  return trouble;
}

// `digital_` is null for the drive's output. `deviceText_` uses the first unit, so the session
// needs at least one.
SelectedTracksPlayback::SelectedTracksPlayback(DiscSession& session, const Settings& settings, AutoRunSetting& autoRun)
    : autoPlay_(autoRun, settings.DisableAutoPlay != 0),
      output_(MakePlaybackOutput(settings, *session.driver(), session.toc())),
      digital_(dynamic_cast<DigitalPlayback*>(output_.get())),
      rows_(session),
      deviceText_(FormatText(text::kDeviceStatusFormat, std::string(session.Units().front().DisplayName()))),
      player_(std::make_unique<CdPlayer>(*output_, session.toc(), rows_, deviceText_)) {}

bool SelectedTracksPlayback::OutputPlaying() {
  int32_t relative = 0;
  int32_t absolute = 0;
  int32_t status = 0;
  // A failed position query counts as silent.
  if (!output_->Position(relative, absolute, status)) return false;
  return status == kAudioPlaying || status == kAudioPaused || status == kAudioCompleted;
}

PlaybackTick SelectedTracksPlayback::Tick() {
  PlaybackTick tick;
  player_->Tick();
  // The notice is taken here, so each one reaches the caller once.
  if (digital_ != nullptr) tick.notice = digital_->TakeNotice();
  // The player ignores an output that plays nothing, as a window does; a caller that
  // would wait for ever is told to end instead.
  silentTicks_ = player_->paused() || OutputPlaying() ? 0 : silentTicks_ + 1;
  // Only while the timer runs; `nothingPlays` tells the caller why it stopped.
  if (player_->timerRunning() && silentTicks_ >= kSilentTicksBeforeGivingUp) {
    player_->Stop();
    tick.nothingPlays = true;
  }
  return tick;
}

void SelectedTracksPlayback::PauseOrResume() {
  if (player_->paused()) {
    player_->PlaySelected();
  } else {
    player_->Pause();
  }
}

}  // namespace sonvarek

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace sonvarek {

// What a measurement came to: the integrated loudness (BS.1770, gated) in LUFS, none
// for audio that never rises above the absolute gate (silence), and the sample peak as
// a fraction of full scale.
struct Loudness {
  std::optional<double> lufs;
  double peak = 0.0;
};

// The loudness of one track, measured as its PCM passes: interleaved little-endian
// samples, 8-bit unsigned or 16, 24 or 32-bit signed, as WAV files hold them. The meter
// keeps the gating blocks, so that an album can be measured as one programme from the
// meters of its tracks.
class LoudnessMeter {
 public:
  LoudnessMeter();
  LoudnessMeter(LoudnessMeter&& other) noexcept;
  LoudnessMeter& operator=(LoudnessMeter&& other) noexcept;
  ~LoudnessMeter();

  // Sets the meter up for the layout, dropping what it measured before; false when the
  // layout is not one above (or more than eight channels, no rate) or memory ran out.
  bool Start(uint16_t channels, uint32_t rate, uint16_t bits);
  bool IsStarted() const;

  // Adds whole frames of `bytes`; a trailing partial frame is ignored. False (and the
  // meter unusable for a result) when libebur128 refused the frames.
  bool Add(const uint8_t* pcm, size_t bytes);

  // The track's values so far; a meter that was never started or failed gives none.
  std::optional<Loudness> Result() const;

  // libebur128's state, which the header keeps to itself.
  struct State;

 private:
  friend std::optional<Loudness> AlbumLoudness(std::span<const LoudnessMeter* const> tracks);

  std::unique_ptr<State> state_;
  uint16_t channels_ = 0;
  uint16_t bits_ = 0;
  bool failed_ = false;
  std::vector<int32_t> scratch_;  // samples widened for libebur128
};

// The album's values: every track's gating blocks as one programme (not an average of
// the tracks' loudness), the largest peak. None when a meter is missing or failed.
std::optional<Loudness> AlbumLoudness(std::span<const LoudnessMeter* const> tracks);

}  // namespace sonvarek

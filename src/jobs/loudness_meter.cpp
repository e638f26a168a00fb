/*
 * Measures BS.1770 integrated loudness and sample peak with libebur128 while PCM passes through.
 * Start checks the layout and creates the libebur128 state. Add widens each chunk of little-endian
 * samples into a scratch buffer of 32-bit integers and feeds whole frames. Result reads the gated
 * loudness and the largest channel peak. A failed Add latches failed_, so Result and AlbumLoudness
 * give none until Start runs again; AlbumLoudness hands every track's state to libebur128 together
 * so the gating spans the album.
 */
#include "jobs/loudness_meter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ebur128.h>
#include <utility>

#include "platform/buffer_resize.h"

namespace sonvarek {
namespace {

// Start refuses more channels than this.
constexpr uint16_t kMaxChannels = 8;
// Samples widened per call, so the scratch buffer stays small whatever the block size.
constexpr size_t kScratchSamples = 8192;

bool KnownDepth(uint16_t bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// Little-endian samples as 32-bit integers at full scale (left-aligned), which
// libebur128 scales by 2^-31 whatever the source depth.
void Widen(const uint8_t* pcm, size_t samples, uint16_t bits, int32_t* out) {
  switch (bits) {
    case 8:
      // XOR 0x80 turns unsigned 8-bit into signed: byte 0x80, the midpoint, becomes 0, and byte
      // 0x00 becomes 0x80000000, the most negative value.
      for (size_t i = 0; i < samples; ++i) out[i] = static_cast<int32_t>(static_cast<uint32_t>(pcm[i] ^ 0x80u) << 24);
      return;
    case 16:
      for (size_t i = 0; i < samples; ++i) {
        const uint32_t v = pcm[2 * i] | (uint32_t{pcm[2 * i + 1]} << 8);
        // The shift puts the sample's sign bit on top: bytes FF 7F give 0x7FFF, then 0x7FFF0000.
        out[i] = static_cast<int32_t>(v << 16);
      }
      return;
    case 24:
      for (size_t i = 0; i < samples; ++i) {
        const uint8_t* s = pcm + 3 * i;
        const uint32_t v = s[0] | (uint32_t{s[1]} << 8) | (uint32_t{s[2]} << 16);
        out[i] = static_cast<int32_t>(v << 8);
      }
      return;
    default:
      // 32-bit samples are already at full scale and are copied unchanged.
      std::memcpy(out, pcm, samples * sizeof(int32_t));
      return;
  }
}

}  // namespace

struct LoudnessMeter::State {
  explicit State(ebur128_state* state) : meter(state) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() { ebur128_destroy(&meter); }
  ebur128_state* meter;
};

LoudnessMeter::LoudnessMeter() = default;
LoudnessMeter::LoudnessMeter(LoudnessMeter&& other) noexcept = default;
LoudnessMeter& LoudnessMeter::operator=(LoudnessMeter&& other) noexcept = default;
LoudnessMeter::~LoudnessMeter() = default;

bool LoudnessMeter::IsStarted() const { return state_ != nullptr; }

bool LoudnessMeter::Start(uint16_t channels, uint32_t rate, uint16_t bits) {
  // Reset before the checks, so a refused Start leaves the meter unstarted instead of holding the
  // old measurement.
  state_.reset();
  failed_ = false;
  if (channels == 0 || channels > kMaxChannels || rate == 0 || !KnownDepth(bits)) return false;
  // Keeps whole frames per chunk: 6 channels give 8192 - 2 = 8190 samples, or 1365 frames.
  if (!TryResize(scratch_, kScratchSamples - kScratchSamples % channels)) return false;
  ebur128_state* meter = ebur128_init(channels, rate, EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK);
  if (meter == nullptr) return false;
  state_ = std::make_unique<State>(meter);
  channels_ = channels;
  bits_ = bits;
  return true;
}

bool LoudnessMeter::Add(const uint8_t* pcm, size_t bytes) {
  if (state_ == nullptr || failed_) return false;
  const size_t sampleBytes = bits_ / 8u;
  size_t samples = bytes / sampleBytes;
  // Drops a partial frame: 1001 bytes of 24-bit stereo are 333 samples, cut to 332.
  samples -= samples % channels_;
  while (samples > 0) {
    const size_t now = std::min(samples, scratch_.size());
    Widen(pcm, now, bits_, scratch_.data());
    if (ebur128_add_frames_int(state_->meter, scratch_.data(), now / channels_) != EBUR128_SUCCESS) {
      // Stays set until the next Start.
      failed_ = true;
      return false;
    }
    pcm += now * sampleBytes;
    samples -= now;
  }
  return true;
}

namespace {

// A non-finite loudness, as for audio below the absolute gate, becomes none instead of a number.
std::optional<double> Finite(double lufs) {
  if (!std::isfinite(lufs)) return std::nullopt;
  return lufs;
}

std::optional<double> PeakOf(ebur128_state* state, unsigned channels) {
  double peak = 0.0;
  for (unsigned channel = 0; channel < channels; ++channel) {
    double value = 0.0;
    if (ebur128_sample_peak(state, channel, &value) != EBUR128_SUCCESS) return std::nullopt;
    peak = std::max(peak, value);
  }
  return peak;
}

}  // namespace

std::optional<Loudness> LoudnessMeter::Result() const {
  if (state_ == nullptr || failed_) return std::nullopt;
  double lufs = 0.0;
  if (ebur128_loudness_global(state_->meter, &lufs) != EBUR128_SUCCESS) return std::nullopt;
  std::optional<double> peak = PeakOf(state_->meter, channels_);
  if (!peak) return std::nullopt;
  return Loudness{Finite(lufs), *peak};
}

std::optional<Loudness> AlbumLoudness(std::span<const LoudnessMeter* const> tracks) {
  if (tracks.empty()) return std::nullopt;
  std::vector<ebur128_state*> states;
  double peak = 0.0;
  for (const LoudnessMeter* track : tracks) {
    // A null track ends the album with none, just as a failed meter does.
    std::optional<Loudness> values = track != nullptr ? track->Result() : std::nullopt;
    if (!values) return std::nullopt;
    states.push_back(track->state_->meter);
    peak = std::max(peak, values->peak);
  }
  double lufs = 0.0;
  if (ebur128_loudness_global_multiple(states.data(), states.size(), &lufs) != EBUR128_SUCCESS) return std::nullopt;
  return Loudness{Finite(lufs), peak};
}

}  // namespace sonvarek

#pragma once

#include <optional>
#include <string>
#include <vector>

#include "jobs/loudness_meter.h"

namespace sonvarek {

// ReplayGain 2.0 brings every track to -18 LUFS; Opus's R128 gains aim at -23 LUFS.
inline constexpr double kReplayGainReference = -18.0;
inline constexpr double kOpusReference = -23.0;

// A gain tag's value, "-3.40 dB"; none for silence, which no gain brings to the reference.
std::optional<std::string> ReplayGainText(const Loudness& loudness);
// A peak tag's value, "0.922571".
std::string PeakText(const Loudness& loudness);
// An R128 gain: the Q7.8 integer of the gain to -23 LUFS, clamped to 16 bits, as text.
std::optional<std::string> R128GainText(const Loudness& loudness);

// What goes into a file: the track's values and, once known, the album's.
struct ReplayGainTags {
  Loudness track;
  std::optional<Loudness> album;
};

// One tag as it is written: a Vorbis comment's field or an ID3v2 TXXX frame's description.
struct GainField {
  std::string name;
  std::string value;
  bool operator==(const GainField&) const = default;
};

// The REPLAYGAIN_* fields of FLAC, Ogg Vorbis and MP3 files (a silent track's gain left out).
std::vector<GainField> ReplayGainFields(const ReplayGainTags& tags);
// The R128_* fields of Opus files, whose players read no REPLAYGAIN_* fields.
std::vector<GainField> R128Fields(const ReplayGainTags& tags);

}  // namespace sonvarek

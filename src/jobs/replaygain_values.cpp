/*
 * Turns measured loudness into the text of gain tags. ReplayGainText and PeakText give the
 * REPLAYGAIN_* values and R128GainText gives the Opus R128_* integer. ReplayGainFields and
 * R128Fields gather these into a fixed order, track before album. A Loudness without lufs leaves
 * its gain field out, though its peak is still written.
 */
#include "jobs/replaygain_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace sonvarek {
namespace {

// Fixed-point text with a '.' whatever the process's locale (the GUI's may use ',').
std::string Fixed(double value, int decimals) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
  return std::string(text, end);
}

}  // namespace

std::optional<std::string> ReplayGainText(const Loudness& loudness) {
  if (!loudness.lufs) return std::nullopt;
  // "+0.00" would be odd beside "-0.00"; a gain that rounds to zero is written "0.00".
  double gain = kReplayGainReference - *loudness.lufs;
  // Example: lufs -17.997 gives a gain of -0.003, which is below 0.005, so it becomes 0.0 and is
  // written "0.00" instead of "-0.00".
  if (std::fabs(gain) < 0.005) gain = 0.0;
  return Fixed(gain, 2) + " dB";
}

std::string PeakText(const Loudness& loudness) { return Fixed(loudness.peak, 6); }

std::optional<std::string> R128GainText(const Loudness& loudness) {
  if (!loudness.lufs) return std::nullopt;
  // The value is the gain in dB times 256. Example: -20 LUFS gives (-23 - -20) × 256 = -768,
  // written "-768". The clamp then keeps it within -32768 to 32767, that is -128 dB to just under
  // +128 dB.
  const double q78 = std::round((kOpusReference - *loudness.lufs) * 256.0);
  return std::to_string(static_cast<int32_t>(std::clamp(q78, double{INT16_MIN}, double{INT16_MAX})));
}

namespace {

void AddIf(std::vector<GainField>& fields, const char* name, const std::optional<std::string>& value) {
  if (value) fields.push_back({name, *value});
}

}  // namespace

std::vector<GainField> ReplayGainFields(const ReplayGainTags& tags) {
  std::vector<GainField> fields;
  AddIf(fields, "REPLAYGAIN_TRACK_GAIN", ReplayGainText(tags.track));
  fields.push_back({"REPLAYGAIN_TRACK_PEAK", PeakText(tags.track)});
  // Album fields follow the track's only when album is set, in the order track gain, track peak,
  // album gain, album peak.
  if (tags.album) {
    AddIf(fields, "REPLAYGAIN_ALBUM_GAIN", ReplayGainText(*tags.album));
    fields.push_back({"REPLAYGAIN_ALBUM_PEAK", PeakText(*tags.album)});
  }
  return fields;
}

std::vector<GainField> R128Fields(const ReplayGainTags& tags) {
  std::vector<GainField> fields;
  AddIf(fields, "R128_TRACK_GAIN", R128GainText(tags.track));
  if (tags.album) AddIf(fields, "R128_ALBUM_GAIN", R128GainText(*tags.album));
  return fields;
}

}  // namespace sonvarek

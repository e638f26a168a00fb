/*
 * Checks LoudnessMeter and AlbumLoudness against independent measurements at 16 and 24 bits:
 * ffmpeg for each track and loudgain for the album. Each WAV file is fed to the meter in pieces of
 * widely varying size. Further tests pin down silence, the full-scale peak and the layouts Start
 * refuses, then the text and field formatting of ReplayGain and R128 tags from a Loudness value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "jobs/loudness_meter.h"
#include "jobs/replaygain_values.h"
#include "jobs/wav_file.h"
#include "support/loudness_reference.h"
#include "support/temp_folder.h"

namespace sonvarek {
namespace {

using test::kTestSignals;

// Feeds a WAV file to a meter in uneven pieces, splitting frames between calls.
LoudnessMeter MeterOf(const std::string& path) {
  OpenedWav wav = OpenWavForReader(WavReader::FlacEncoder, path);
  LoudnessMeter meter;
  EXPECT_EQ(wav.status, WavOpenStatus::Ok) << path;
  const WavHeader& h = wav.header;
  EXPECT_TRUE(meter.Start(h.channels, h.samplesPerSecond, h.bitsPerSample));
  std::vector<uint8_t> bytes(wav.dataSize);
  EXPECT_EQ(wav.file.Read(bytes.data(), bytes.size()), static_cast<int64_t>(bytes.size()));
  const size_t frame = h.blockAlign;
  size_t at = 0;
  // Piece sizes in frames run 1, 8, 57, 400, 2801, 4599 and on (times 7, modulo 5003, plus one),
  // so the calls differ widely in size; only the last can be cut short by what remains.
  for (size_t piece = 1; at < bytes.size(); piece = piece * 7 % 5003 + 1) {
    const size_t size = std::min(bytes.size() - at, piece * frame);
    EXPECT_TRUE(meter.Add(bytes.data() + at, size));
    at += size;
  }
  return meter;
}

void ExpectNear(const Loudness& ours, const test::ReferenceLoudness& reference, const std::string& what) {
  ASSERT_TRUE(reference.ok) << what;
  ASSERT_TRUE(ours.lufs.has_value()) << what;
  // Loudness must agree within 0.1 LU and the peak within 0.001 of full scale.
  EXPECT_NEAR(*ours.lufs, reference.lufs, 0.1) << what;
  EXPECT_NEAR(ours.peak, reference.peak, 0.001) << what;
}

TEST(LoudnessMeter, TracksAndAlbumMatchAnIndependentMeterAtEveryDepth) {
  test::TempFolder folder;
  for (int bits : {16, 24}) {
    std::vector<LoudnessMeter> meters;
    std::vector<std::string> files;
    for (const auto& signal : kTestSignals) {
      const std::string path = folder / (std::string(signal.name) + std::to_string(bits) + ".wav");
      ASSERT_TRUE(test::MakeSignal(signal, path, bits));
      meters.push_back(MeterOf(path));
      const std::optional<Loudness> track = meters.back().Result();
      ASSERT_TRUE(track.has_value()) << path;
      ExpectNear(*track, test::FfmpegLoudness({path}), path);
      files.push_back(path);
    }
    std::vector<const LoudnessMeter*> album;
    for (const LoudnessMeter& meter : meters) album.push_back(&meter);
    const std::optional<Loudness> values = AlbumLoudness(album);
    ASSERT_TRUE(values.has_value());
    // The album reference takes its loudness from loudgain over all files and its peak as the
    // largest of the files' peaks.
    const test::ReferenceLoudness reference{test::LoudgainAlbumLufs(files, folder.Path()), test::LargestPeak(files), true};
    ExpectNear(*values, reference, "album of " + std::to_string(bits) + " bits");
    // One programme, not the mean of the tracks: the quiet pair weighs little in it.
    EXPECT_GT(*values->lufs, (*meters[0].Result()->lufs + *meters[1].Result()->lufs + *meters[2].Result()->lufs) / 3 + 1);
  }
}

TEST(LoudnessMeter, SilenceHasNoLoudnessAndFullScaleIsPeakOne) {
  LoudnessMeter meter;
  ASSERT_TRUE(meter.Start(2, 44100, 16));
  // 44100 × 4 × 2 bytes is two seconds of 16-bit stereo, at 4 bytes per frame.
  std::vector<uint8_t> silence(44100 * 4 * 2, 0);
  ASSERT_TRUE(meter.Add(silence.data(), silence.size()));
  std::optional<Loudness> values = meter.Result();
  ASSERT_TRUE(values.has_value());
  // Pure silence still gives a result, but one with no LUFS value and a peak of 0.
  EXPECT_FALSE(values->lufs.has_value());
  EXPECT_EQ(values->peak, 0.0);

  const uint8_t lowest[] = {0x00, 0x80, 0x00, 0x00};  // -32768 on the left
  ASSERT_TRUE(meter.Add(lowest, sizeof lowest));
  // Adding after Result keeps measuring: one frame at -32768 gives a peak of exactly 1.0, so peaks
  // are scaled by 32768.
  EXPECT_EQ(meter.Result()->peak, 1.0);
}

TEST(LoudnessMeter, RefusesLayoutsItCannotRead) {
  LoudnessMeter meter;
  // Zero channels, zero rate, 12 bits and nine channels are all refused. A meter never started has
  // no result, and an album holding it has none either.
  EXPECT_FALSE(meter.Start(0, 44100, 16));
  EXPECT_FALSE(meter.Start(2, 0, 16));
  EXPECT_FALSE(meter.Start(2, 44100, 12));
  EXPECT_FALSE(meter.Start(9, 44100, 16));
  EXPECT_FALSE(meter.Result().has_value());
  const LoudnessMeter* none[] = {&meter};
  EXPECT_FALSE(AlbumLoudness(none).has_value());
}

TEST(ReplayGainValues, TagTexts) {
  struct Case {
    std::optional<double> lufs;
    double peak;
    const char* gain;  // nullptr: no gain tag
    const char* peakText;
    const char* r128;
  };
  // Gain is -18 minus LUFS to two decimals, so -14.6 gives -3.40 dB and -17.996 rounds to 0.00.
  // R128 is (-23 - LUFS) × 256 rounded: -14.6 gives -2150.4, which becomes -2150, and -200 gives
  // 45312, which is held at 32767. Without LUFS neither tag exists, but the peak is always written
  // to six decimals.
  const Case cases[] = {
      {-14.6, 0.9225714, "-3.40 dB", "0.922571", "-2150"},
      {-18.0, 1.0, "0.00 dB", "1.000000", "-1280"},
      {-17.996, 0.5, "0.00 dB", "0.500000", "-1281"},
      {-31.25, 0.0123456, "13.25 dB", "0.012346", "2112"},
      {-23.0, 0.25, "5.00 dB", "0.250000", "0"},
      {-200.0, 0.0001, "182.00 dB", "0.000100", "32767"},
      {std::nullopt, 0.0, nullptr, "0.000000", nullptr},
  };
  for (const Case& c : cases) {
    const Loudness loudness{c.lufs, c.peak};
    // value_or("none") lets an absent text compare equal to a null column.
    EXPECT_EQ(ReplayGainText(loudness).value_or("none"), c.gain ? c.gain : "none") << c.gain;
    EXPECT_EQ(PeakText(loudness), c.peakText);
    EXPECT_EQ(R128GainText(loudness).value_or("none"), c.r128 ? c.r128 : "none") << c.r128;
  }
}

TEST(ReplayGainValues, FieldsOfEachFamily) {
  // -20 LUFS gives 2.00 dB and (-23 + 20) × 256 = -768.
  const ReplayGainTags trackOnly{{-20.0, 0.5}, std::nullopt};
  EXPECT_EQ(ReplayGainFields(trackOnly),
            (std::vector<GainField>{{"REPLAYGAIN_TRACK_GAIN", "2.00 dB"}, {"REPLAYGAIN_TRACK_PEAK", "0.500000"}}));
  EXPECT_EQ(R128Fields(trackOnly), (std::vector<GainField>{{"R128_TRACK_GAIN", "-768"}}));

  // With no track loudness, the ReplayGain family keeps only the track peak, and R128 gets the
  // album entry alone: -6.5 × 256 = -1664.
  const ReplayGainTags withAlbum{{std::nullopt, 0.0}, Loudness{-16.5, 0.75}};
  EXPECT_EQ(ReplayGainFields(withAlbum),
            (std::vector<GainField>{{"REPLAYGAIN_TRACK_PEAK", "0.000000"},
                                    {"REPLAYGAIN_ALBUM_GAIN", "-1.50 dB"},
                                    {"REPLAYGAIN_ALBUM_PEAK", "0.750000"}}));
  EXPECT_EQ(R128Fields(withAlbum), (std::vector<GainField>{{"R128_ALBUM_GAIN", "-1664"}}));
}

}  // namespace
}  // namespace sonvarek

/*
 * Tests the Opus encoding step end to end against the system's opus-tools. Synthetic tones are
 * written as WAV files through the EncodingStepTest fixture and encoded with EncodeOpus. The
 * result is then decoded by opusdec, compared by size with opusenc's output, or inspected with
 * opusinfo. Each test builds a batch around one file job, so every EncodeOpus call sees a single
 * job and its log. The checks cover length and per-channel loudness after decoding, the bitrate
 * setting and its fallback, the tags and cover of a ripped track, and layouts the encoder refuses.
 */
#include "jobs/opus_encoder.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

#include "jobs/encoding_step_fixture.h"
#include "support/run_program.h"

namespace sonvarek {
namespace {

namespace fs = std::filesystem;
using test::ShellQuoted;

// A tone of another pitch and loudness in each channel, so that scale, byte order and
// channel order all show in what decodes.
std::vector<int32_t> Tones(size_t frames, uint16_t channels, uint32_t rate, uint16_t bits) {
  // Full-scale value for the bit depth: 16 bits gives 32767 and 24 bits 8388607. Channel 0 peaks
  // at 0.4 of it and every other channel at 0.1.
  const double top = (1 << (bits - 1)) - 1;
  std::vector<int32_t> values;
  for (size_t i = 0; i < frames; ++i) {
    for (uint16_t c = 0; c < channels; ++c) {
      // Channel c plays 440 + 220·c Hz, so channel 0 is 440 Hz and channel 1 is 660 Hz; samples
      // are interleaved frame by frame.
      const double phase = 2 * M_PI * (440.0 + 220.0 * c) * static_cast<double>(i) / rate;
      values.push_back(static_cast<int32_t>((c == 0 ? 0.4 : 0.1) * top * std::sin(phase)));
    }
  }
  return values;
}

double Rms(const std::vector<int32_t>& values, uint16_t channels, uint16_t channel, double top) {
  double sum = 0;
  size_t count = 0;
  // Walks one channel of interleaved samples by stepping `channels` at a time and divides each by
  // `top`, so inputs of different depths compare; a sine at 0.4 of full scale gives about 0.283.
  for (size_t i = channel; i < values.size(); i += channels, ++count) sum += std::pow(values[i] / top, 2);
  // Empty input gives 0 rather than dividing by zero.
  return count == 0 ? 0 : std::sqrt(sum / static_cast<double>(count));
}

// The 16-bit samples Debian's opusdec decodes a file to at `rate`.
std::vector<int32_t> DecodedByOpusdec(const std::string& opusPath, uint32_t rate) {
  const std::string raw = opusPath + ".raw";
  // opusdec writes headerless 16-bit little-endian samples to a sidecar file, which is deleted
  // once read.
  test::ProgramResult decoded = test::RunProgram("opusdec --quiet --rate " + std::to_string(rate) + " " +
                                                 ShellQuoted(opusPath) + " " + ShellQuoted(raw) + " 2>&1");
  EXPECT_EQ(decoded.status, 0) << decoded.out;
  const std::string bytes = test::ReadWholeFile(raw);
  fs::remove(raw);
  std::vector<int32_t> values;
  // Bytes are paired low then high and sign-extended through int16_t; an odd trailing byte is
  // dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    values.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
  }
  return values;
}

class OpusEncodingStep : public test::EncodingStepTest {
 protected:
  std::string Wav(const std::string& name, const std::vector<int32_t>& values, uint16_t channels = 2,
                  uint32_t rate = 44100, uint16_t bits = 16) {
    // Converts the samples to PCM bytes of the given depth before the fixture writes the WAV
    // header.
    return EncodingStepTest::Wav(name, test::PcmBytes(values, bits), channels, rate, bits);
  }
};

// The library resamples to 48 kHz; the pre-skip and the last page's granule position
// give the input's length back to a decoder at the input's rate.
TEST_F(OpusEncodingStep, DecodesToTheInputsLengthAndLoudnessInEveryLayout) {
  // Covers mono and stereo, 16 and 24 bits, rates below and above 48 kHz, an odd 100001-frame
  // length, a 7-frame file and an empty one.
  struct Case {
    uint16_t bits, channels;
    uint32_t rate;
    size_t frames;
  } cases[] = {
      {16, 2, 44100, 66150}, {16, 1, 48000, 48000}, {24, 2, 96000, 100001},
      {16, 2, 22050, 30000},  {16, 2, 44100, 7},     {16, 2, 44100, 0},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.bits) + "bit " + std::to_string(c.channels) + "ch " +
                             std::to_string(c.rate) + "Hz " + std::to_string(c.frames);
    const std::vector<int32_t> input = Tones(c.frames, c.channels, c.rate, c.bits);
    std::string wav = Wav("song.wav", input, c.channels, c.rate, c.bits);
    test::Mp3TestBatch run(temp, MakeFileJob(wav));
    ASSERT_EQ(EncodeOpus(run.batch), 1) << name << testing::PrintToString(run.Log());
    EXPECT_EQ(run.batch.jobs[0].outputPath, Out() + "song.opus");
    EXPECT_EQ(run.Log(), (std::vector<std::string>{" Encoding " + wav + " ...", " Encoding " + wav + " OK!"}));

    const std::vector<int32_t> output = DecodedByOpusdec(Out() + "song.opus", c.rate);
    const auto frames = static_cast<long>(output.size() / c.channels);
    // Decoded length may differ from the input by up to two frames after resampling back to the
    // input's rate.
    EXPECT_NEAR(frames, static_cast<long>(c.frames), 2) << name;
    // Only the 7- and 0-frame cases are skipped here; every other case holds at least one second
    // of audio.
    if (c.frames < c.rate) continue;  // too short to judge the sound
    for (uint16_t channel = 0; channel < c.channels; ++channel) {
      // Each channel's decoded RMS must stay within 5% of its input's, which would fail if
      // channels were swapped, since their amplitudes differ fourfold.
      const double in = Rms(input, c.channels, channel, (1 << (c.bits - 1)) - 1);
      EXPECT_NEAR(Rms(output, c.channels, channel, 32767), in, in * 0.05) << name << " channel " << channel;
    }
  }
}

// The bit rate is the setting's, as opusenc gives it the same number; out of range means 160.
TEST_F(OpusEncodingStep, TheBitrateSettingChoosesTheRateAndOutOfRangeMeansOneHundredSixty) {
  // Three seconds of stereo 44.1 kHz tones, shared by every case.
  std::string wav = Wav("rate.wav", Tones(3 * 44100, 2, 44100, 16));
  // Encodes the shared WAV with the given setting and returns the output's size; each call writes
  // rate.opus anew.
  auto sizeOf = [&](int32_t setting) {
    test::Mp3TestBatch run(temp, MakeFileJob(wav));
    run.batch.settings.OpusBitrate = setting;
    EXPECT_EQ(EncodeOpus(run.batch), 1) << setting;
    return static_cast<double>(fs::file_size(Out() + "rate.opus"));
  };
  // Size of the same WAV encoded by the opusenc command-line tool at the given kbps, used as the
  // reference.
  auto peerSize = [&](int kbps) {
    const std::string peer = temp / "peer.opus";
    test::ProgramResult made = test::RunProgram("opusenc --quiet --bitrate " + std::to_string(kbps) + " " +
                                                ShellQuoted(wav) + " " + ShellQuoted(peer) + " 2>&1");
    EXPECT_EQ(made.status, 0) << made.out;
    return static_cast<double>(fs::file_size(peer));
  };
  struct Case {
    int32_t setting;
    int kbps;
  };
  // 6 and 510 are edge values matched as given, while 5 and 600 lie outside the range and must
  // match a 160 kbps reference.
  for (Case c : {Case{6, 6}, Case{64, 64}, Case{510, 510}, Case{5, 160}, Case{600, 160}}) {
    const double peer = peerSize(c.kbps);
    // Sizes within 5% of each other count as the same bitrate.
    EXPECT_NEAR(sizeOf(c.setting), peer, peer * 0.05) << c.setting;
  }
}

TEST_F(OpusEncodingStep, WritesTheTagsExtraCommentsAndFrontCoverOfARip) {
  // The rip's input is the temporary PWtemp01 WAV, which must be gone after encoding.
  auto run = TaggedRip(OutputFormat::Opus, Wav("PWtemp01", Tones(5000, 2, 44100, 16)));
  ASSERT_EQ(EncodeOpus(run->batch), 1) << testing::PrintToString(run->Log());
  EXPECT_EQ(run->batch.jobs[0].outputPath, Out() + "05-Jóga.opus");
  EXPECT_FALSE(fs::exists(temp / "PWtemp01"));
  const std::string info = test::RunProgram("opusinfo " + ShellQuoted(Out() + "05-Jóga.opus") + " 2>&1").out;
  std::string comments;
  // opusinfo prints each comment on its own tab-indented line, so the expected comments must
  // appear together and in this order.
  for (const std::string& comment : TaggedComments()) comments += "\t" + comment + "\n";
  EXPECT_NE(info.find(comments), std::string::npos) << info;
  // The front cover is carried as a METADATA_BLOCK_PICTURE comment.
  EXPECT_NE(info.find("METADATA_BLOCK_PICTURE"), std::string::npos) << info;
}

TEST_F(OpusEncodingStep, RefusedLayoutsLeaveNoFileAndAnEarlierOutputUntouched) {
  struct Case {
    uint16_t bits;
    uint32_t rate;
  };
  // Each case writes the fixture's WAV directly with the given depth and rate: an 8-bit file, a 4
  // kHz file and a 384 kHz file.
  for (Case c : {Case{8, 44100}, Case{16, 4000}, Case{16, 384000}}) {
    ExpectRefused(EncodeOpus, EncodingStepTest::Wav("song.wav", std::string(400, '\x01'), 2, c.rate, c.bits),
                  "song.opus");
  }
}

}  // namespace
}  // namespace sonvarek

/*
 * Checks EncodeFlac by encoding generated PCM through the shared EncodingStepTest fixture and
 * inspecting the result with the flac and metaflac tools. Round trips must give back the exact
 * samples at every depth, channel count and level tested, with stream info, MD5 and a seek table
 * in place. The level setting, the tags and front cover of a rip, refused layouts, a cancel and a
 * full disk are each checked against the log and against the bytes an earlier output keeps.
 */
#include "jobs/flac_encoder.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <random>

#include "jobs/encoding_step_fixture.h"
#include "support/run_program.h"

namespace sonvarek {
namespace {

namespace fs = std::filesystem;
using test::ShellQuoted;

// Full-scale noise over a tone, the extremes of the sample range included: nothing
// that a lossy shortcut or a sign or byte-order slip could keep intact.
std::string Samples(size_t frames, uint16_t channels, uint16_t bits) {
  // The largest positive sample: 32767 at 16 bits, 8388607 at 24.
  const int32_t top = (1 << (bits - 1)) - 1;
  // Seeded from the layout, so each case's noise is the same on every run.
  std::mt19937 noise(frames * channels + bits);
  std::uniform_int_distribution<int32_t> spread(-top / 4, top / 4);
  std::vector<int32_t> values;
  for (size_t i = 0; i < frames; ++i) {
    for (uint16_t c = 0; c < channels; ++c) {
      // A half-scale tone plus noise of up to a quarter keeps ordinary samples within three
      // quarters of the range. Each channel's tone is 440 Hz times its number, so channels differ.
      // The phase uses 44100 whatever the case's rate.
      const double tone = 0.5 * top * std::sin(2 * M_PI * 440.0 * (c + 1) * static_cast<double>(i) / 44100);
      // Frames 5, 1002, 1999 and so on carry the extremes: top on channel 0 and -top-1 (-32768 at
      // 16 bits) on the others.
      values.push_back(i % 997 == 5 ? (c == 0 ? top : -top - 1) : static_cast<int32_t>(tone) + spread(noise));
    }
  }
  return test::PcmBytes(values, bits);
}

// The raw samples Debian's flac decodes a file to (it checks the MD5 of STREAMINFO
// as it goes and fails on a mismatch); "failed" when it fails.
std::string DecodedByFlac(const std::string& flacPath) {
  const std::string raw = flacPath + ".raw";
  test::ProgramResult decoded = test::RunProgram("flac -d -s -f --force-raw-format --endian=little --sign=signed -o " +
                                                 ShellQuoted(raw) + " " + ShellQuoted(flacPath) + " 2>&1");
  // The tool's message comes back with a prefix, so a failed decode shows in the comparison
  // instead of matching empty data.
  if (decoded.status != 0) return "failed: " + decoded.out;
  std::string bytes = test::ReadWholeFile(raw);
  fs::remove(raw);
  return bytes;
}

std::string Metaflac(const std::string& options, const std::string& flacPath) {
  // Returns only the output, stderr included; the exit status is not checked.
  return test::RunProgram("metaflac " + options + " " + ShellQuoted(flacPath) + " 2>&1").out;
}

using FlacEncodingStep = test::EncodingStepTest;

TEST_F(FlacEncodingStep, DecodesToExactlyTheInputsSamplesInEveryLayoutAndLevel) {
  // The cases cover levels 0, 5 and 8, verify on and off, mono and stereo, 16 and 24 bits, and an
  // empty stream of 0 frames.
  struct Case {
    uint16_t bits, channels;
    uint32_t rate;
    size_t frames;
    int32_t level, verify;
  } cases[] = {
      {16, 2, 44100, 66150, 5, 0}, {16, 2, 44100, 66150, 8, 1}, {16, 2, 44100, 40000, 0, 0},
      {16, 1, 22050, 30001, 5, 0}, {24, 2, 96000, 70000, 8, 0}, {24, 1, 48000, 12345, 5, 1},
      {16, 2, 44100, 0, 5, 0},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.bits) + "bit " + std::to_string(c.channels) + "ch " +
                             std::to_string(c.rate) + "Hz level " + std::to_string(c.level);
    const std::string data = Samples(c.frames, c.channels, c.bits);
    // One stray byte after the samples is less than a frame; comparing the decode with `data`
    // alone shows the encoder drops it.
    std::string wav = Wav("song.wav", data + "\x7f", c.channels, c.rate, c.bits);  // and a partial frame
    test::Mp3TestBatch run(temp, MakeFileJob(wav));
    run.batch.settings.FlacLevel = c.level;
    run.batch.settings.FlacVerify = c.verify;
    ASSERT_EQ(EncodeFlac(run.batch), 1) << name << testing::PrintToString(run.Log());
    const std::string flac = run.batch.jobs[0].outputPath;
    EXPECT_EQ(flac, Out() + "song.flac");
    EXPECT_TRUE(DecodedByFlac(flac) == data) << name;
    // metaflac prints total samples per channel, rate, channels and bits, one per line.
    EXPECT_EQ(Metaflac("--show-total-samples --show-sample-rate --show-channels --show-bps", flac),
              std::to_string(c.frames) + "\n" + std::to_string(c.rate) + "\n" + std::to_string(c.channels) + "\n" +
                  std::to_string(c.bits) + "\n")
        << name;
    // An empty stream is exempt from the MD5 and seek-table checks.
    if (c.frames > 0) {
      test::WriteWholeFile(temp / "data.raw", data);
      // md5sum prints 32 hex digits first; STREAMINFO must carry the MD5 of the raw little-endian
      // samples.
      const std::string md5 = test::RunProgram("md5sum " + ShellQuoted(temp / "data.raw")).out.substr(0, 32);
      EXPECT_EQ(Metaflac("--show-md5sum", flac), md5 + "\n") << name;
      EXPECT_NE(Metaflac("--list --block-type=SEEKTABLE", flac).find("point 0: sample_number=0"), std::string::npos)
          << name;
    }
    EXPECT_EQ(run.Log(), (std::vector<std::string>{" Encoding " + wav + " ...", " Encoding " + wav + " OK!"}));
  }
}

TEST_F(FlacEncodingStep, TheLevelSettingChoosesTheCompressionAndOutOfRangeMeansFive) {
  std::string wav = Wav("level.wav", Samples(20000, 2, 16));
  auto encoded = [&](int32_t level) {
    test::Mp3TestBatch run(temp, MakeFileJob(wav));
    run.batch.settings.FlacLevel = level;
    EXPECT_EQ(EncodeFlac(run.batch), 1) << level;
    return test::ReadWholeFile(run.batch.jobs[0].outputPath);
  };
  const std::string five = encoded(5);
  // Levels 9 and -1 are out of range and give the same bytes as 5, while 8 differs, so the setting
  // reaches the encoder. Equal files also need the encoding to be repeatable.
  EXPECT_TRUE(encoded(9) == five);
  EXPECT_TRUE(encoded(-1) == five);
  EXPECT_FALSE(encoded(8) == five);
  // Every run writes level.flac, so metaflac next reads this level-0 file.
  encoded(0);
  EXPECT_EQ(Metaflac("--show-max-blocksize", Out() + "level.flac"), "1152\n");  // level 0's block size
}

TEST_F(FlacEncodingStep, WritesTheTagsExtraCommentsAndFrontCoverOfARip) {
  auto run = TaggedRip(OutputFormat::Flac, Wav("PWtemp01", Samples(5000, 2, 16)));
  ASSERT_EQ(EncodeFlac(run->batch), 1) << testing::PrintToString(run->Log());
  const std::string flac = run->batch.jobs[0].outputPath;
  // Track index 4 becomes the two-digit number 05 in the name.
  EXPECT_EQ(flac, Out() + "05-Jóga.flac");
  // The rip's temporary WAV is gone after encoding.
  EXPECT_FALSE(fs::exists(temp / "PWtemp01"));
  std::string tags;
  for (const std::string& comment : TaggedComments()) tags += comment + "\n";
  // Comments come out in TaggedComments' order, without BAD=NAME and the empty ISRC, and with the
  // ISO-8859-1 artist written as UTF-8.
  EXPECT_EQ(Metaflac("--export-tags-to=-", flac), tags);
  EXPECT_NE(Metaflac("--list --block-type=PICTURE", flac).find("type: 3 (Cover (front))"), std::string::npos);
  Metaflac("--export-picture-to=" + ShellQuoted(temp / "cover.png"), flac);
  EXPECT_TRUE(test::ReadWholeFile(temp / "cover.png") == kOnePixelPng);

  // A file job carries only the program's name.
  test::Mp3TestBatch file(temp, MakeFileJob(Wav("plain.wav", Samples(100, 2, 16))));
  ASSERT_EQ(EncodeFlac(file.batch), 1);
  EXPECT_EQ(Metaflac("--export-tags-to=-", Out() + "plain.flac"), "ENCODER=Sonvarek Maker " SONVAREK_VERSION "\n");
}

TEST_F(FlacEncodingStep, RefusedLayoutsLeaveNoFileAndAnEarlierOutputUntouched) {
  // 8- and 32-bit WAV files are refused, and ExpectRefused also checks that the earlier song.flac
  // is untouched.
  for (uint16_t bits : {8, 32}) ExpectRefused(EncodeFlac, Wav("song.wav", std::string(400, '\x01'), 2, 44100, bits), "song.flac");
}

// The library finishes its stream when it is deleted; after a cancel that must write nothing.
TEST_F(FlacEncodingStep, ACancelLeavesNoOutputAndTheEarlierFile) {
  std::string wav = Wav("long.wav", Samples(20 * 44100, 2, 16));
  test::Mp3TestBatch run(temp, MakeFileJob(wav));
  run.batch.settings.FlacVerify = 1;
  test::WriteWholeFile(Out() + "long.flac", "earlier");
  ManualResetEvent& cancel = *run.batch.cancelEvent;
  RecordingMessageSink cancelling([&](const WindowMessage& m) {
    // Sets the batch's own cancel event at the first progress message.
    if (m.id == Message::EncodeProgress) cancel.Set();
  });
  run.batch.progressWindow = &cancelling;
  EXPECT_EQ(EncodeFlac(run.batch), 1);
  EXPECT_TRUE(run.batch.cancelled);
  EXPECT_EQ(run.Log(), (std::vector<std::string>{" Encoding " + wav + " ...", " User canceled the operation."}));
  EXPECT_EQ(test::ReadWholeFile(Out() + "long.flac"), "earlier");
  EXPECT_EQ(test::FileNames(Out()), std::vector<std::string>{"long.flac"});
}

TEST_F(FlacEncodingStep, AFullDiskFailsWithTheSystemsTextAndLeavesTheEarlierFile) {
  // Answers every free-space query with a default FreeSpace.
  struct Unknown final : DiskSpaceProbe {
    FreeSpace Query(std::string_view) const override { return {}; }
  } unknownSpace;
  std::string wav = Wav("song.wav", Samples(10 * 44100, 2, 16));  // some 1.5 MB of FLAC
  const std::string previous(8 * 1024, 'p');
  // 8 KiB for the earlier file plus 600 KiB of room, against some 1.5 MB of FLAC, so the encoding
  // cannot fit.
  test::SmallDisk disk(previous.size() + 600 * 1024);
  test::WriteWholeFile(disk / "song.flac", previous);
  test::Mp3TestBatch run(temp, MakeFileJob(wav));
  run.batch.settings.effectiveOutputFolder = disk.Path();
  run.batch.diskSpace = &unknownSpace;
  {
    test::FullDiskScope full(disk);
    EXPECT_EQ(EncodeFlac(run.batch), 0);
  }
  EXPECT_TRUE(test::ReadWholeFile(disk / "song.flac") == previous);
  EXPECT_EQ(test::FileNames(disk.Path()), std::vector<std::string>{"song.flac"});
  std::vector<std::string> log = run.Log();
  ASSERT_EQ(log.size(), 2u) << log.back();
  // rfind from position 0 tests only the prefix; the system's text follows it.
  EXPECT_EQ(log[1].rfind(" Error: File operation error, error cause:", 0), 0u) << log[1];
}

}  // namespace
}  // namespace sonvarek

/*
 * Runs the program's replaygain command on albums of encoded test signals and checks the tags it
 * writes against independent loudness measurements. The fixture puts HOME and --home under a
 * temporary folder and quotes every file into one shell command. Album writes each signal's WAV
 * and encodes it into the given format. ExpectTagsMatchReference checks Opus files' R128 tags and
 * other files' ReplayGain tags. The remaining tests check that a refused file, an undecodable file
 * or an interrupt leaves every file's bytes as they were, and check the exit status.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/loudness_reference.h"
#include "support/run_program.h"
#include "support/tagged_audio.h"
#include "support/temp_folder.h"

namespace sonvarek {
namespace {

namespace fs = std::filesystem;
using test::ShellQuoted;

class CliReplayGainTest : public ::testing::Test {
 protected:
  std::string Command(const std::vector<std::string>& files) const {
    std::string command = std::string("env HOME=") + ShellQuoted(temp / "user") + " " + SONVAREK_CLI + " --home " +
                          ShellQuoted(temp / "home") + " replaygain";
    for (const std::string& file : files) command += " " + ShellQuoted(file);
    return command;
  }
  // Standard error is merged into out, so the refusal lines the tests look for are found in
  // run.out.
  test::ProgramResult Run(const std::vector<std::string>& files) { return test::RunProgram(Command(files) + " 2>&1"); }

  // The three test signals in one format, as an album.
  std::vector<std::string> Album(const test::TaggedFormat& format) {
    std::vector<std::string> files;
    for (const auto& signal : test::kTestSignals) {
      const std::string wav = temp / (std::string(signal.name) + ".wav");
      // The WAV is made once and then reused by the Album calls for the later formats in the same
      // test.
      if (!fs::exists(wav)) {
        EXPECT_TRUE(test::MakeSignal(signal, wav));
      }
      files.push_back(temp / (std::string(signal.name) + "." + format.extension));
      // The title tag is the signal's name, which is what the TITLE check in the first test
      // compares with the file's stem.
      EXPECT_TRUE(test::EncodeTagged(format, wav, files.back(), signal.name));
    }
    return files;
  }
  test::TempFolder temp;
};

// std::stod stops at the first character it cannot parse, so "-5.20 dB" reads as -5.2.
double Decibels(const std::string& text) { return std::stod(text); }

// What the file's tags say, against ffmpeg's meter (tracks, peaks) and loudgain (album).
void ExpectTagsMatchReference(const std::string& file, double albumLufs, double albumPeak) {
  const test::ReferenceLoudness track = test::FfmpegLoudness({file});
  ASSERT_TRUE(track.ok) << file;
  std::map<std::string, std::string> tags = test::ReadTags(file);
  if (file.ends_with(".opus")) {
    // R128 gains are stored as whole numbers of 1/256 dB: a tag of -1280 is -5.0 dB, which is what
    // a track measured at -18 LUFS needs to reach -23.
    EXPECT_NEAR(std::stoi(tags["R128_TRACK_GAIN"]) / 256.0, -23.0 - track.lufs, 0.1) << file;
    EXPECT_NEAR(std::stoi(tags["R128_ALBUM_GAIN"]) / 256.0, -23.0 - albumLufs, 0.1) << file;
    // Opus files are checked only for R128 tags, so the function returns before the ReplayGain
    // checks.
    EXPECT_EQ(tags.count("REPLAYGAIN_TRACK_GAIN"), 0u) << file;
    return;
  }
  EXPECT_TRUE(tags["REPLAYGAIN_TRACK_GAIN"].ends_with(" dB")) << file;
  // ReplayGain aims at -18 LUFS: a track measured at -12 LUFS expects a gain of -6 dB.
  EXPECT_NEAR(Decibels(tags["REPLAYGAIN_TRACK_GAIN"]), -18.0 - track.lufs, 0.1) << file;
  EXPECT_NEAR(std::stod(tags["REPLAYGAIN_TRACK_PEAK"]), track.peak, 0.001) << file;
  EXPECT_NEAR(Decibels(tags["REPLAYGAIN_ALBUM_GAIN"]), -18.0 - albumLufs, 0.1) << file;
  EXPECT_NEAR(std::stod(tags["REPLAYGAIN_ALBUM_PEAK"]), albumPeak, 0.001) << file;
}

TEST_F(CliReplayGainTest, TagsOfEveryFormatMatchAnIndependentMeasurement) {
  std::vector<std::string> mixed;
  for (const auto& format : test::kTaggedFormats) {
    const std::vector<std::string> files = Album(format);
    const double albumLufs = test::LoudgainAlbumLufs(files, temp.Path());
    const double albumPeak = test::LargestPeak(files);
    const test::ProgramResult run = Run(files);
    ASSERT_EQ(run.status, 0) << run.out;
    for (const std::string& file : files) {
      EXPECT_NE(run.out.find(file + ": gain "), std::string::npos) << run.out;
      ExpectTagsMatchReference(file, albumLufs, albumPeak);
      EXPECT_EQ(test::ReadTags(file)["TITLE"], fs::path(file).stem().string()) << file;
    }
    EXPECT_NE(run.out.find("album: gain "), std::string::npos) << run.out;
    // Each format gives one file, chosen by position. With three signals, the four formats give
    // files 0, 1, 2 and then 0 again.
    mixed.push_back(files[mixed.size() % files.size()]);
  }
  // One album of all four formats, rates apart (Opus decodes at 48 kHz).
  const test::ProgramResult run = Run(mixed);
  ASSERT_EQ(run.status, 0) << run.out;
  const double albumLufs = test::LoudgainAlbumLufs(mixed, temp.Path());
  const double albumPeak = test::LargestPeak(mixed);
  for (const std::string& file : mixed) ExpectTagsMatchReference(file, albumLufs, albumPeak);
}

TEST_F(CliReplayGainTest, ARefusedOrUndecodableFileChangesNoFile) {
  const std::vector<std::string> album = Album(test::kTaggedFormats[0]);
  const std::string wav = temp / "pink.wav";
  const std::string notMpeg = temp / "notes.mp3";
  test::WriteWholeFile(notMpeg, std::string(5000, 'x'));
  struct Case {
    std::string extra;
    const char* line;
  };
  const Case cases[] = {
      {wav, ": a WAV file carries no ReplayGain tags\n"},
      {notMpeg, ": Bad or unsupported MPEG file.\n"},
      {temp / "missing.ogg", ": No such file or directory\n"},
  };
  std::map<std::string, std::string> before;
  for (const std::string& file : album) before[file] = test::ReadWholeFile(file);
  for (const Case& c : cases) {
    // The bad file lies between two good ones, so the run must refuse the whole album. The byte
    // comparison below covers the file named before the bad one too.
    const test::ProgramResult run = Run({album[0], c.extra, album[1]});
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("sonvarek: replaygain: " + c.extra + c.line), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("sonvarek: replaygain: no file was changed\n"), std::string::npos) << run.out;
    for (const auto& [file, bytes] : before) EXPECT_EQ(test::ReadWholeFile(file), bytes) << file;
  }
  // Exit 64 is the usage-error status: it is given both for no file and for an option the command
  // does not take.
  EXPECT_EQ(Run({}).status, 64);
  EXPECT_EQ(Run({"--album", album[0]}).status, 64);
}

TEST_F(CliReplayGainTest, InterruptWhileMeasuringEndsWith130AndChangesNothing) {
  const std::string wav = temp / "long.wav";
  // Four minutes of noise keeps the program measuring long enough for the interrupt to arrive
  // before it writes.
  ASSERT_EQ(test::RunProgram("sox -n -r 44100 -c 2 -b 16 " + ShellQuoted(wav) + " synth 240 whitenoise vol 0.3").status, 0);
  const std::string flac = temp / "long.flac";
  ASSERT_EQ(test::RunProgram("flac -s -0 -o " + ShellQuoted(flac) + " " + ShellQuoted(wav)).status, 0);
  const std::string before = test::ReadWholeFile(flac);
  // The same file is passed twice, so the marker reads "2 files". SIGINT goes out only after that
  // marker has been printed.
  test::InterruptedRun run = test::RunUntilMarkerThenInterrupt(
      {SONVAREK_CLI, "--home", temp / "home", "replaygain", flac, flac}, "measuring 2 files");
  EXPECT_TRUE(run.signalled) << run.errors;
  // 130 is 128 plus SIGINT's number 2, the status a shell gives for that signal.
  EXPECT_EQ(run.status, 130) << run.errors;
  EXPECT_EQ(test::ReadWholeFile(flac), before);
  // No hidden file, such as a staged copy, may be left in the folder.
  for (const auto& entry : fs::directory_iterator(temp.Path())) {
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
  }
}

}  // namespace
}  // namespace sonvarek

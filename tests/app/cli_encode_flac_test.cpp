/*
 * Runs the encode-flac command end to end and checks what it writes against Debian's flac and
 * metaflac tools. The EncodeCommandTest base fixture is built with the command name, and the tests
 * use its Encode, ExpectUsageErrors and ExpectUnsupported. Losslessness is checked by decoding
 * each output to raw samples and comparing them byte for byte with the PCM data written into the
 * input WAV. The level choice is checked by stripping metadata from both our file and flac's own
 * file at the same level, then comparing what remains.
 */
#include <filesystem>
#include <gtest/gtest.h>

#include "app/encode_command_fixture.h"
#include "support/mp3_frames.h"

namespace sonvarek {
namespace {

namespace fs = std::filesystem;
using test::ShellQuoted;

class CliEncodeFlacTest : public test::EncodeCommandTest {
 protected:
  CliEncodeFlacTest() : EncodeCommandTest("encode-flac") {}
  // Writes `data` as the PCM payload of a WAV in the temp folder and returns its path; `data` must
  // already be laid out as `bits` and `channels` imply.
  std::string Wav(const std::string& name, const std::string& data, uint16_t channels, uint32_t rate, uint16_t bits) {
    std::string path = temp / name;
    test::WritePcmWav(path, data, channels, rate, bits);
    return path;
  }
  // The raw samples Debian's flac decodes a file to; "failed" when it fails.
  static std::string Decoded(const std::string& flac) {
    // --force-raw-format with little-endian signed output gives the same byte layout WAV PCM uses,
    // so the result compares directly with the input's data; stderr is dropped so `out` holds
    // samples only.
    test::ProgramResult decoded = test::RunProgram(
        "flac -d -s -f --force-raw-format --endian=little --sign=signed -o - " + ShellQuoted(flac) + " 2>/dev/null");
    return decoded.status == 0 ? decoded.out : "failed";
  }
  // The file with only STREAMINFO left: the audio frames as the encoder made them.
  std::string Stripped(const std::string& flac) {
    const std::string copy = temp / "stripped.flac";
    // overwrite_existing is needed because every call reuses the one copy path, twice per case in
    // the level test.
    fs::copy_file(flac, copy, fs::copy_options::overwrite_existing);
    // Removing every block but STREAMINFO, and adding no padding, leaves two encoders' files
    // differing only where their audio frames differ.
    test::RunProgram("metaflac --remove-all --dont-use-padding " + ShellQuoted(copy));
    return test::ReadWholeFile(copy);
  }
};

TEST_F(CliEncodeFlacTest, EncodesEveryFileIntoTheOutputFolderLosslessly) {
  std::vector<int32_t> values;
  // Scaling by 256 and adding 77 spreads each 16-bit sine sample over three bytes with a nonzero
  // low byte, so every byte of the 24-bit file carries data; 1.25 s of stereo at 96000 Hz gives
  // 240000 values.
  for (int16_t sample : test::SineSamples(1.25, 2, 96000)) values.push_back(sample * 256 + 77);
  // 44100 * 4 = 176400 bytes is one second of 16-bit stereo at 44100 Hz, since each frame takes 4
  // bytes.
  const std::string cd = test::PcmBytes(values, 16).substr(0, 44100 * 4);
  const std::string studio = test::PcmBytes(values, 24);
  std::string first = Wav("cd.wav", cd, 2, 44100, 16);
  std::string second = Wav("studio.wav", studio, 2, 96000, 24);
  std::string out = temp / "out";
  test::ProgramResult result = Encode("--output " + ShellQuoted(out) + " " + ShellQuoted(first) + " " +
                                          ShellQuoted(second));
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(test::FileNames(out), (std::vector<std::string>{"cd.flac", "studio.flac"}));
  // == inside EXPECT_TRUE keeps a mismatch from printing both whole byte strings.
  EXPECT_TRUE(Decoded(out + "/cd.flac") == cd);
  EXPECT_TRUE(Decoded(out + "/studio.flac") == studio);
  EXPECT_NE(result.out.find(" Encoding " + second + " OK!"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Encoding(02/02): " + second), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Finished"), std::string::npos) << result.out;
}

// The level comes from Settings.ini unless --level names one; either way the audio
// frames are those flac makes at the same level.
TEST_F(CliEncodeFlacTest, SettingsFileAndOptionChooseTheLevel) {
  fs::create_directories(temp / "home");
  // The first case passes no option, so Level=0 here is what it must use.
  test::WriteWholeFile(temp / "home/Settings.ini", "[FLAC]\nLevel=0\nVerify=1\n");
  std::string wav = temp / "a.wav";
  test::WriteWav(wav, test::SineSamples(2.0, 2, 44100));
  std::string out = temp / "out";
  struct Case {
    std::string options;
    std::string flacLevel;
  };
  for (const Case& c : {Case{"", "0"}, Case{"--level 8", "8"}, Case{"--level 5", "5"}}) {
    // --overwrite is needed because every case writes a.flac into the same folder.
    test::ProgramResult result =
        Encode(c.options + " --overwrite --output " + ShellQuoted(out) + " " + ShellQuoted(wav));
    ASSERT_EQ(result.status, 0) << c.options << result.out;
    const std::string peer = temp / "peer.flac";
    // -f lets flac replace peer.flac from the previous case.
    test::ProgramResult made =
        test::RunProgram("flac -s -f -" + c.flacLevel + " -o " + ShellQuoted(peer) + " " + ShellQuoted(wav) + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.out;
    EXPECT_TRUE(Stripped(out + "/a.flac") == Stripped(peer)) << c.options;
  }
}

TEST_F(CliEncodeFlacTest, WrongOptionsAreRefusedBeforeAnythingRuns) {
  // The list covers both ends of the range (9 and -1), a non-number, a missing value, and an
  // option of another encoder; the empty string runs with no arguments at all.
  ExpectUsageErrors({"--level 9", "--level -1", "--level x", "--level", "--quality 50", ""},
                    "--level takes a compression level from 0 (fastest) to 8 (smallest)");
}

TEST_F(CliEncodeFlacTest, AnUnsupportedLayoutFailsWithStatusOneAndLeavesNoFile) {
  ExpectUnsupported(Wav("float.wav", std::string(800, '\x10'), 2, 44100, 32));
}

}  // namespace
}  // namespace sonvarek

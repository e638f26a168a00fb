/*
 * Runs encode-opus through the shared EncodeCommandTest fixture, built with the command name.
 * Outputs are checked with Debian's opusdec for decoded length, and against opusenc's file size at
 * the same bit rate. The fixture's shared checks cover refused options and an unsupported sample
 * rate.
 */
#include <filesystem>
#include <gtest/gtest.h>

#include "app/encode_command_fixture.h"
#include "support/mp3_frames.h"

namespace sonvarek {
namespace {

namespace fs = std::filesystem;
using test::ShellQuoted;

class CliEncodeOpusTest : public test::EncodeCommandTest {
 protected:
  CliEncodeOpusTest() : EncodeCommandTest("encode-opus") {}
  std::string Wav(const std::string& name, double seconds, int channels = 2, int rate = 44100) {
    std::string path = temp / name;
    test::WriteWav(path, test::SineSamples(seconds, channels, rate), static_cast<uint16_t>(channels),
                   static_cast<uint32_t>(rate));
    return path;
  }
  // Frames Debian's opusdec decodes from a file at `rate`; -1 when it fails.
  static long DecodedFrames(const std::string& opus, int channels, int rate = 44100) {
    // opusdec resamples to --rate and writes raw 16-bit samples to stdout ("-"); wc -c counts the
    // bytes.
    test::ProgramResult decoded = test::RunProgram("opusdec --quiet --rate " + std::to_string(rate) + " " +
                                                   ShellQuoted(opus) + " - 2>/dev/null | wc -c");
    // Bytes divided by 2 * channels gives frames.
    return decoded.status == 0 ? std::stol(decoded.out) / (2 * channels) : -1;
  }
};

TEST_F(CliEncodeOpusTest, EncodesEveryFileIntoTheOutputFolderAtItsLength) {
  std::string first = Wav("first.wav", 0.5);
  std::string second = Wav("second.wav", 1.25, 1, 48000);
  std::string out = temp / "out";
  test::ProgramResult result = Encode("--output " + ShellQuoted(out) + " " + ShellQuoted(first) + " " +
                                          ShellQuoted(second));
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(test::FileNames(out), (std::vector<std::string>{"first.opus", "second.opus"}));
  // 0.5 s at 44100 Hz is 22050 frames; a tolerance of 2 allows for Opus padding at the edges.
  EXPECT_NEAR(DecodedFrames(out + "/first.opus", 2), 22050, 2);
  // 1.25 s of mono at 48000 Hz is 60000 frames.
  EXPECT_NEAR(DecodedFrames(out + "/second.opus", 1, 48000), 60000, 2);
  EXPECT_NE(result.out.find(" Encoding " + second + " OK!"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Encoding(02/02): " + second), std::string::npos) << result.out;
}

// The bit rate comes from Settings.ini unless --bitrate names one; either way the file
// is the size opusenc makes at the same rate.
TEST_F(CliEncodeOpusTest, SettingsFileAndOptionChooseTheBitrate) {
  fs::create_directories(temp / "home");
  // Bitrate=48 is the rate the case without an option must use, in kbit/s.
  test::WriteWholeFile(temp / "home/Settings.ini", "[Opus]\nBitrate=48\n");
  std::string wav = Wav("a.wav", 3.0);
  std::string out = temp / "out";
  struct Case {
    std::string options;
    int kbps;
  };
  for (const Case& c : {Case{"", 48}, Case{"--bitrate 256", 256}}) {
    test::ProgramResult result =
        Encode(c.options + " --overwrite --output " + ShellQuoted(out) + " " + ShellQuoted(wav));
    ASSERT_EQ(result.status, 0) << c.options << result.out;
    const std::string peer = temp / "peer.opus";
    test::ProgramResult made = test::RunProgram("opusenc --quiet --bitrate " + std::to_string(c.kbps) + " " +
                                                ShellQuoted(wav) + " " + ShellQuoted(peer) + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.out;
    const auto peerBytes = static_cast<double>(fs::file_size(peer));
    // A 5% band on file size stands in for byte equality, because the bytes are not compared.
    EXPECT_NEAR(static_cast<double>(fs::file_size(out + "/a.opus")), peerBytes, peerBytes * 0.05) << c.options;
  }
}

TEST_F(CliEncodeOpusTest, WrongOptionsAreRefusedBeforeAnythingRuns) {
  // 5 and 511 lie just outside 6 to 510; --level belongs to another encoder; "" runs with no
  // arguments.
  ExpectUsageErrors({"--bitrate 5", "--bitrate 511", "--bitrate x", "--bitrate", "--level 5", ""},
                    "--bitrate takes a bit rate from 6 to 510 kbit/s");
}

TEST_F(CliEncodeOpusTest, AnUnsupportedLayoutFailsWithStatusOneAndLeavesNoFile) {
  // A 4000 Hz input is the layout this encoder refuses.
  ExpectUnsupported(Wav("slow.wav", 0.5, 2, 4000));
}

}  // namespace
}  // namespace sonvarek

#include <filesystem>
#include <gtest/gtest.h>

#include "support/mp3_frames.h"
#include "support/run_program.h"
#include "support/small_disk.h"
#include "support/wav_fixture.h"

namespace sonvarek {
namespace {

namespace fs = std::filesystem;
using test::ShellQuoted;

class CliEncodeOpusTest : public ::testing::Test {
 protected:
  test::ProgramResult EncodeOpus(const std::string& arguments) {
    return test::RunProgram(std::string("env HOME=") + ShellQuoted(temp / "user") + " TMPDIR=/tmp " + SONVAREK_CLI +
                            " --home " + ShellQuoted(temp / "home") + " encode-opus " + arguments + " 2>&1");
  }
  std::string Wav(const std::string& name, double seconds, int channels = 2, int rate = 44100) {
    std::string path = temp / name;
    test::WriteWav(path, test::SineSamples(seconds, channels, rate), static_cast<uint16_t>(channels),
                   static_cast<uint32_t>(rate));
    return path;
  }
  // Frames Debian's opusdec decodes from a file at `rate`; -1 when it fails.
  static long DecodedFrames(const std::string& opus, int channels, int rate = 44100) {
    test::ProgramResult decoded = test::RunProgram("opusdec --quiet --rate " + std::to_string(rate) + " " +
                                                   ShellQuoted(opus) + " - 2>/dev/null | wc -c");
    return decoded.status == 0 ? std::stol(decoded.out) / (2 * channels) : -1;
  }

  test::TempFolder temp;
};

TEST_F(CliEncodeOpusTest, EncodesEveryFileIntoTheOutputFolderAtItsLength) {
  std::string first = Wav("first.wav", 0.5);
  std::string second = Wav("second.wav", 1.25, 1, 48000);
  std::string out = temp / "out";
  test::ProgramResult result = EncodeOpus("--output " + ShellQuoted(out) + " " + ShellQuoted(first) + " " +
                                          ShellQuoted(second));
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(test::FileNames(out), (std::vector<std::string>{"first.opus", "second.opus"}));
  EXPECT_NEAR(DecodedFrames(out + "/first.opus", 2), 22050, 2);
  EXPECT_NEAR(DecodedFrames(out + "/second.opus", 1, 48000), 60000, 2);
  EXPECT_NE(result.out.find(") Encoding " + second + " OK!"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Encoding(02/02): " + second), std::string::npos) << result.out;
}

// The bit rate comes from Settings.ini unless --bitrate names one; either way the file
// is the size opusenc makes at the same rate.
TEST_F(CliEncodeOpusTest, SettingsFileAndOptionChooseTheBitrate) {
  fs::create_directories(temp / "home");
  test::WriteWholeFile(temp / "home/Settings.ini", "[Opus]\nBitrate=48\n");
  std::string wav = Wav("a.wav", 3.0);
  std::string out = temp / "out";
  struct Case {
    std::string options;
    int kbps;
  };
  for (const Case& c : {Case{"", 48}, Case{"--bitrate 256", 256}}) {
    test::ProgramResult result =
        EncodeOpus(c.options + " --overwrite --output " + ShellQuoted(out) + " " + ShellQuoted(wav));
    ASSERT_EQ(result.status, 0) << c.options << result.out;
    const std::string peer = temp / "peer.opus";
    test::ProgramResult made = test::RunProgram("opusenc --quiet --bitrate " + std::to_string(c.kbps) + " " +
                                                ShellQuoted(wav) + " " + ShellQuoted(peer) + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.out;
    const auto peerBytes = static_cast<double>(fs::file_size(peer));
    EXPECT_NEAR(static_cast<double>(fs::file_size(out + "/a.opus")), peerBytes, peerBytes * 0.05) << c.options;
  }
}

TEST_F(CliEncodeOpusTest, WrongOptionsAreRefusedBeforeAnythingRuns) {
  std::string wav = Wav("a.wav", 0.1);
  for (const std::string options : {"--bitrate 5", "--bitrate 511", "--bitrate x", "--bitrate", "--level 5", ""}) {
    test::ProgramResult result = EncodeOpus(options + (options.empty() ? "" : " " + ShellQuoted(wav)));
    EXPECT_EQ(result.status, 64) << options << ": " << result.out;
    EXPECT_EQ(result.out.find("Encoding"), std::string::npos) << options;
  }
  EXPECT_NE(EncodeOpus("--bitrate 5 " + ShellQuoted(wav)).out.find("--bitrate takes a bit rate from 6 to 510"),
            std::string::npos);
}

TEST_F(CliEncodeOpusTest, AnUnsupportedLayoutFailsWithStatusOneAndLeavesNoFile) {
  std::string wav = Wav("slow.wav", 0.5, 2, 4000);
  test::ProgramResult result = EncodeOpus("--output " + ShellQuoted(temp / "out") + " " + ShellQuoted(wav));
  EXPECT_EQ(result.status, 1) << result.out;
  EXPECT_NE(result.out.find("] Error: Can't support this wave format of file " + wav + "!"), std::string::npos)
      << result.out;
  EXPECT_TRUE(fs::is_empty(temp / "out"));
}

}  // namespace
}  // namespace sonvarek

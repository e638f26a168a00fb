/*
 * Checks the --jobs option of every batch command in the command-line program. A value outside 0
 * to 64, or a malformed one, must end the run with status 64 and a single line of output before
 * any file is written. An accepted value must let the batch finish without being written into
 * Settings.ini, and for that run it replaces the stored EncoderThreads count. Each run goes
 * through a shell with HOME, TMPDIR and --home pointed into a temporary folder, so the settings
 * file the fixture writes is the one the program reads. Whether jobs ran side by side is read from
 * the job tags in the output.
 */
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/string_table.h"
#include "support/run_program.h"
#include "support/small_disk.h"
#include "support/wav_fixture.h"

namespace sonvarek {
namespace {

namespace fs = std::filesystem;
using test::ShellQuoted;

const std::string kSampleCue = std::string(SONVAREK_SAMPLE_DISC_DIR) + "/sample-disc.cue";
// A stored count of 3 is not among the accepted values the second test passes, so a run that saved
// its own count would change this text and fail the comparison at the end of that test.
const std::string kStoredSettings = "[Misc]\nEncoderThreads=3\n";

// Every command that runs a batch, with what it needs to make one small output in
// temp/out; --jobs goes last, where a missing value is missing.
class CliJobsTest : public ::testing::Test {
 protected:
  // The decode command needs the FLAC file made here by the external flac tool; the ASSERT stops
  // the test at once if flac is missing or fails, rather than letting every decode case fail
  // later.
  void SetUp() override {
    fs::create_directories(temp / "home");
    fs::create_directories(temp / "tmp");
    test::WriteWholeFile(temp / "home/Settings.ini", kStoredSettings);
    test::WriteWav(wav, std::vector<int16_t>(8820, 1200));
    ASSERT_EQ(test::RunProgram("flac --silent -o " + ShellQuoted(temp / "in.flac") + " " + ShellQuoted(wav)).status, 0);
  }

  // Standard error is merged into out, so the expected message is compared with everything the
  // program printed. jobs is appended after the command and its output option, so a --jobs with no
  // value really ends the line.
  test::ProgramResult Run(const std::string& command, const std::string& jobs) const {
    return test::RunProgram("env HOME=" + ShellQuoted(temp / "user") + " TMPDIR=" + ShellQuoted(temp / "tmp") + " " +
                            SONVAREK_CLI + " --home " + ShellQuoted(temp / "home") + " " + command + " " + jobs +
                            " 2>&1");
  }

  // normalize rewrites its input in place and takes no --output. Every other command writes into
  // temp/out, which lets the first test check that the folder was never created.
  std::string OutputsOf(const std::string& command) const {
    return command.starts_with("normalize") ? "" : " --output " + ShellQuoted(temp / "out");
  }

  test::TempFolder temp;
  // Members are initialized in declaration order, so temp already exists when this path and the
  // command list below are built from it.
  const std::string wav = temp / "in.wav";
  // Each command makes one file in temp/out, except rip, which also writes a cue sheet and a log.
  // rip reads only track 2 and names it by the rule '<number>', which yields 02.WAV in the second
  // test.
  const std::vector<std::string> commands = {
      "rip --image " + ShellQuoted(kSampleCue) + " --tracks 2 --format wav --rule '<number>'",
      "encode-mp3 " + ShellQuoted(wav),
      "encode-ogg " + ShellQuoted(wav),
      "encode-flac " + ShellQuoted(wav),
      "encode-opus " + ShellQuoted(wav),
      "decode " + ShellQuoted(temp / "in.flac"),
      "normalize " + ShellQuoted(wav),
  };
};

TEST_F(CliJobsTest, EveryBatchCommandRefusesAJobCountOutside0To64BeforeAnythingRuns) {
  const std::string before = test::ReadWholeFile(wav);
  for (const std::string& command : commands) {
    // The values cover a missing value, an empty one, each bound plus one, a word, trailing junk,
    // a fraction, a leading space, 4294967298 (2^32 + 2, which would read as 2 if cut to 32 bits)
    // and a valueless --jobs after a valid one.
    for (const char* jobs : {"--jobs", "--jobs ''", "--jobs -1", "--jobs 65", "--jobs two", "--jobs 2x",
                             "--jobs 1.5", "--jobs ' 2'", "--jobs 4294967298", "--jobs 2 --jobs"}) {
      test::ProgramResult result = Run(command + OutputsOf(command), jobs);
      // 64 is the value sysexits.h names EX_USAGE.
      EXPECT_EQ(result.status, 64) << command << ' ' << jobs << ": " << result.out;
      EXPECT_EQ(result.out, std::string(text::kCliPrefix) + text::kCliJobsValues + "\n") << command << ' ' << jobs;
    }
  }
  EXPECT_FALSE(fs::exists(temp / "out"));
  EXPECT_EQ(test::ReadWholeFile(wav), before);  // normalize works in place
}

// The count is the run's own: the batch runs, and Settings.ini keeps its value.
TEST_F(CliJobsTest, EveryBatchCommandRunsWithAJobCountFrom0To64AndNeverStoresIt) {
  const char* const accepted[] = {"0", "1", "2", "64"};
  for (size_t i = 0; i < commands.size(); ++i) {
    // Command i gets accepted[i % 4]. For example, encode-opus (i = 4) runs with --jobs 0 and
    // normalize (i = 6) with --jobs 2, so every accepted value is used at least once.
    const std::string jobs = std::string("--jobs ") + accepted[i % std::size(accepted)];
    test::ProgramResult result = Run(commands[i] + OutputsOf(commands[i]), jobs);
    EXPECT_EQ(result.status, 0) << commands[i] << ' ' << jobs << ": " << result.out;
    EXPECT_NE(result.out.find("Finished"), std::string::npos) << commands[i] << ": " << result.out;
  }
  // Eight names: rip's track, cue sheet and log, then one file from each encoder and from decode;
  // normalize adds none.
  EXPECT_EQ(test::FileNames(temp / "out"),
            (std::vector<std::string>{"02.WAV", "Unknown album.cue", "Unknown album.log", "in.MP3", "in.WAV",
                                      "in.flac", "in.ogg", "in.opus"}));
  EXPECT_EQ(test::ReadWholeFile(temp / "home/Settings.ini"), kStoredSettings);
}

// The run's count wins over the setting either way, and without --jobs the setting
// holds: the log lines of jobs run side by side carry their job's tag.
TEST_F(CliJobsTest, TheRunsJobCountReachesItsBatchInPlaceOfTheSetting) {
  const std::string second = temp / "second.wav";
  // A second input gives encode-flac two items, so two jobs can run at once.
  test::WriteWav(second, std::vector<int16_t>(8820, -1200));
  const std::string batches[] = {
      "encode-flac --overwrite " + ShellQuoted(wav) + " " + ShellQuoted(second),
      "rip --image " + ShellQuoted(kSampleCue) + " --tracks 1-2 --format flac --overwrite",
  };
  struct Case {
    int stored;
    const char* jobs;
    bool sideBySide;
  } cases[] = {{1, "--jobs 2", true}, {2, "--jobs 1", false}, {2, "", true}};
  for (const std::string& batch : batches) {
    for (const Case& c : cases) {
      // Rewritten before each run so each case starts from its own stored count. --overwrite in
      // both batches lets later runs replace the files earlier runs left in temp/out.
      test::WriteWholeFile(temp / "home/Settings.ini", "[Misc]\nEncoderThreads=" + std::to_string(c.stored) + "\n");
      test::ProgramResult result = Run(batch + OutputsOf(batch), c.jobs);
      EXPECT_EQ(result.status, 0) << batch << ' ' << c.jobs << ": " << result.out;
      // Both batches have two items, so a side-by-side run tags its log lines with [01/02]; a run
      // of one job at a time carries no such tag.
      EXPECT_EQ(result.out.find(") [01/02] ") != std::string::npos, c.sideBySide)
          << batch << " with EncoderThreads=" << c.stored << ' ' << c.jobs << ": " << result.out;
    }
  }
}

}  // namespace
}  // namespace sonvarek

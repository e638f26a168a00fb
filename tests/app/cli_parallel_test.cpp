#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/wait.h>

#include "support/child_process.h"
#include "support/image_fixture.h"
#include "support/run_program.h"
#include "support/small_disk.h"
#include "support/wav_fixture.h"

namespace sonvarek {
namespace {

namespace fs = std::filesystem;
using test::ShellQuoted;

const std::string kSampleCue = std::string(SONVAREK_SAMPLE_DISC_DIR) + "/sample-disc.cue";

// Noise that an encoder cannot make small, the same for every run.
std::vector<int16_t> Noise(size_t samples, uint32_t seed) {
  std::vector<int16_t> noise(samples);
  for (int16_t& sample : noise) {
    seed = seed * 1664525u + 1013904223u;
    sample = static_cast<int16_t>(seed >> 18);
  }
  return noise;
}

// Every file under `folder` by its path inside it, with its bytes; the rip log is left
// out, since it says when the rip ran.
std::map<std::string, std::string> FilesIn(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".log") continue;
    files[fs::relative(entry.path(), folder).string()] = test::ReadWholeFile(entry.path().string());
  }
  return files;
}

class CliParallelTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(temp / "tmp"); }

  // The command line with these settings and EncoderThreads=`jobs`, as a shell command.
  std::string Command(int jobs, const std::string& arguments, const std::string& settings = "") const {
    const std::string home = temp / ("home" + std::to_string(jobs));
    fs::create_directories(home);
    test::WriteWholeFile(home + "/Settings.ini", "[Misc]\nEncoderThreads=" + std::to_string(jobs) + "\n" + settings);
    return "env HOME=" + ShellQuoted(temp / "user") + " TMPDIR=" + ShellQuoted(temp / "tmp") +
           " SONVAREK_ACCURATERIP_SERVER= " + SONVAREK_CLI + " --home " + ShellQuoted(home) + " " + arguments + " 2>&1";
  }
  test::ProgramResult Run(int jobs, const std::string& arguments, const std::string& settings = "") const {
    return test::RunProgram(Command(jobs, arguments, settings));
  }
  std::vector<std::string> Wavs(size_t count, size_t seconds) const {
    fs::create_directories(temp / "in");
    std::vector<std::string> files;
    for (size_t i = 0; i < count; ++i) {
      files.push_back(temp / ("in/file" + std::to_string(i + 1) + ".wav"));
      test::WriteWav(files.back(), Noise(seconds * 44100 * 2, static_cast<uint32_t>(i + 1)));
    }
    return files;
  }
  static std::string Quoted(const std::vector<std::string>& files) {
    std::string quoted;
    for (const std::string& file : files) quoted += " " + ShellQuoted(file);
    return quoted;
  }
  bool TemporaryFolderEmpty() const { return fs::is_empty(temp / "tmp"); }
  // The files a run of one job at a time makes, for what a run of several leaves to match.
  std::map<std::string, std::string> Reference(const std::string& name, const std::string& arguments) const {
    const std::string out = temp / ("reference/" + name);
    EXPECT_EQ(Run(1, arguments + " --output " + ShellQuoted(out)).status, 0);
    return FilesIn(out);
  }
  // Every file left in `out` is one that a run of one job at a time made, byte for byte.
  static void ExpectWholeFiles(const std::string& out, const std::map<std::string, std::string>& reference) {
    for (const auto& [name, bytes] : FilesIn(out)) {
      if (name.ends_with(".cue")) continue;  // a sheet of the tracks made, which a cut-short rip has fewer of
      EXPECT_TRUE(reference.contains(name) && reference.at(name) == bytes) << name;
    }
  }

  test::TempFolder temp;
};

// One job at a time or several, every file comes out the same, byte for byte: the
// MP3 files' VBR headers too, which the encoder library hands over one stream at a time.
TEST_F(CliParallelTest, EveryOutputIsTheSameWhateverTheJobsAtOnce) {
  const std::vector<std::string> wavs = Wavs(5, 2);
  const std::string vbr = "[MP3]\nEnableVBR=1\nWriteVBRHeader=1\n";
  const struct {
    const char* name;
    std::string arguments;
    std::string settings;
  } cases[] = {
      {"rip to MP3", "rip --image " + ShellQuoted(kSampleCue) + " --format mp3", vbr},
      {"rip to FLAC", "rip --image " + ShellQuoted(kSampleCue) + " --format flac", ""},
      {"MP3 files", "encode-mp3" + Quoted(wavs), vbr},
      {"FLAC files", "encode-flac" + Quoted(wavs), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> outputs[2];
    for (int jobs : {1, 3}) {
      const std::string out = temp / ("out/" + std::string(c.name) + std::to_string(jobs));
      test::ProgramResult result = Run(jobs, c.arguments + " --output " + ShellQuoted(out), c.settings);
      ASSERT_EQ(result.status, 0) << result.out;
      // Several at once show in the log's tags.
      EXPECT_EQ(result.out.find(") [01/05] ") != std::string::npos, jobs > 1) << result.out;
      outputs[jobs > 1 ? 1 : 0] = FilesIn(out);
    }
    EXPECT_GE(outputs[0].size(), 5u);
    EXPECT_TRUE(outputs[0] == outputs[1]);
  }
  EXPECT_TRUE(TemporaryFolderEmpty());
}

// Ctrl+C stops every worker at once: the tracks and files done stay whole, as the log's
// "Done:" line names them, and nothing else is left, temporary WAV files included.
TEST_F(CliParallelTest, ACancelLeavesOnlyWholeFilesOfTheJobsTheLogSaysWereDone) {
  const std::string image = test::WriteDiscImage(temp.Path(), std::vector<uint32_t>(6, 75 * 12));
  const std::vector<std::string> wavs = Wavs(6, 12);
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    const char* running;  // once this is seen, two jobs run
  } cases[] = {
      {"rip", {"rip", "--image", image, "--format", "mp3"}, ") [02/06] Extracting"},
      {"files", {"encode-mp3", wavs[0], wavs[1], wavs[2], wavs[3], wavs[4], wavs[5]}, ") [02/06] Encoding"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = temp / ("out/" + std::string(c.name));
    std::string arguments;
    for (const std::string& argument : c.arguments) arguments += " " + ShellQuoted(argument);
    const std::map<std::string, std::string> reference = Reference(c.name, arguments);

    test::ChildProcess run({"sh", "-c", "exec " + Command(2, arguments + " --output " + ShellQuoted(out))});
    ASSERT_TRUE(run.ReadUntil(c.running, std::chrono::seconds(60))) << run.Output();
    const auto signalled = std::chrono::steady_clock::now();
    run.Signal(SIGINT);
    const int status = run.Wait(std::chrono::seconds(30));
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(2));
    ASSERT_TRUE(WIFEXITED(status)) << run.Output();
    EXPECT_EQ(WEXITSTATUS(status), 130) << run.Output();
    EXPECT_NE(run.Output().find(") Not done: "), std::string::npos) << run.Output();
    ExpectWholeFiles(out, reference);
    const bool madeFiles = std::any_of(reference.begin(), reference.end(), [&](const auto& file) {
      return !file.first.ends_with(".cue") && fs::exists(out + "/" + file.first);
    });
    EXPECT_EQ(run.Output().find(") Done: ") != std::string::npos, madeFiles) << run.Output();
    EXPECT_TRUE(TemporaryFolderEmpty());
  }
}

// A disk that fills while several jobs write fails the run; what is left is whole.
TEST_F(CliParallelTest, AFullDiskLeavesNoPartOfAFileAndSaysWhatWasNotDone) {
  const std::string image = test::WriteDiscImage(temp.Path(), std::vector<uint32_t>(6, 75 * 10));
  const std::vector<std::string> wavs = Wavs(6, 10);
  const struct {
    const char* name;
    std::string arguments;
  } cases[] = {
      {"rip", "rip --image " + ShellQuoted(image) + " --format flac"},
      {"files", "encode-flac" + Quoted(wavs)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::map<std::string, std::string> reference = Reference(c.name, c.arguments);
    size_t biggest = 0;
    for (const auto& [name, bytes] : reference) biggest = std::max(biggest, bytes.size());
    // Room for about two of the six files.
    test::SmallDisk disk(biggest * 5 / 2);
    test::ProgramResult result =
        test::RunProgram(disk.ShellPrefix() + Command(2, c.arguments + " --output " + ShellQuoted(disk.Path())));
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_NE(result.out.find("] Error: "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(") Not done: "), std::string::npos) << result.out;
    ExpectWholeFiles(disk.Path(), reference);
    EXPECT_TRUE(TemporaryFolderEmpty());
  }
}

}  // namespace
}  // namespace sonvarek

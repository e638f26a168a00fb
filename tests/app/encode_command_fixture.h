#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/small_disk.h"
#include "support/wav_fixture.h"

namespace sonvarek::test {

// What the command-line tests of encode-flac and encode-opus share: the command run
// with a program folder of its own, and its refusals.
class EncodeCommandTest : public ::testing::Test {
 protected:
  explicit EncodeCommandTest(std::string command) : command_(std::move(command)) {}

  ProgramResult Encode(const std::string& arguments) const {
    return RunProgram("env HOME=" + ShellQuoted(temp / "user") + " TMPDIR=/tmp " + SONVAREK_CLI + " --home " +
                      ShellQuoted(temp / "home") + " " + command_ + " " + arguments + " 2>&1");
  }

  // Each of `options` (with a WAV file after it, unless empty) is a usage mistake that
  // stops the command before anything runs; the first one's text says so.
  void ExpectUsageErrors(const std::vector<std::string>& options, const std::string& told) const {
    const std::string wav = temp / "usage.wav";
    WriteWav(wav, std::vector<int16_t>(400, 7));
    for (const std::string& option : options) {
      ProgramResult result = Encode(option + (option.empty() ? "" : " " + ShellQuoted(wav)));
      EXPECT_EQ(result.status, 64) << option << ": " << result.out;
      EXPECT_EQ(result.out.find("Encoding"), std::string::npos) << option;
    }
    EXPECT_NE(Encode(options[0] + " " + ShellQuoted(wav)).out.find(told), std::string::npos) << options[0];
  }

  // A WAV file of a layout the format does not take fails the run with status 1 and
  // its log line, and leaves nothing in the output folder.
  void ExpectUnsupported(const std::string& wav) const {
    ProgramResult result = Encode("--output " + ShellQuoted(temp / "out") + " " + ShellQuoted(wav));
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_NE(result.out.find("] Error: Can't support this wave format of file " + wav + "!"), std::string::npos)
        << result.out;
    EXPECT_TRUE(std::filesystem::is_empty(temp / "out"));
  }

  TempFolder temp;

 private:
  std::string command_;
};

}  // namespace sonvarek::test

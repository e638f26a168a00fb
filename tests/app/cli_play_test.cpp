/*
 * Runs the play and eject commands against the sample disc image, with a private sound server from
 * PrivatePulse that records what it receives. The recording is searched for raw 2352-byte sectors
 * cut from the sample's bin file, so a sector found there proves that stretch of the disc was
 * heard. The tests check what is printed while a track plays, that Ctrl+C silences playback within
 * moments, and that play without a sound server fails while drive playback still works. They also
 * check that the desktop autorun setting is turned off and restored around play, and that eject
 * writes the disc's database file.
 */
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

#include "support/private_pulse.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace sonvarek {
namespace {

namespace fs = std::filesystem;
using test::ShellQuoted;
using Clock = std::chrono::steady_clock;

const std::string kSampleCue = std::string(SONVAREK_SAMPLE_DISC_DIR) + "/sample-disc.cue";
// Read whole into the fixture's bin member, so Sector can cut raw sectors out of it for comparison
// with the recording.
const std::string kSampleBin = std::string(SONVAREK_SAMPLE_DISC_DIR) + "/sample-disc.bin";

class CliPlayTest : public ::testing::Test {
 protected:
  // env -u removes SONVAREK_CD_IMAGE, so only the --image given here chooses the disc. Where
  // standard output and error go is left to each caller.
  std::string CommandLine(const std::string& command, const std::string& arguments) const {
    return std::string("env -u SONVAREK_CD_IMAGE ") + SONVAREK_CLI + " --home " + ShellQuoted(home.Path()) + " " +
           command + " --image " + ShellQuoted(kSampleCue) + " " + arguments;
  }
  // Sector n spans bytes n*2352 to n*2352+2351 of the bin file; for example, sector 1173 starts at
  // byte 2758896.
  std::string Sector(uint32_t sector) const { return bin.substr(static_cast<size_t>(sector) * 2352, 2352); }

  // The fixture does not fail when the server cannot start, so each test that needs it asserts
  // Ready first and prints Problem.
  test::PrivatePulse pulse;
  test::TempFolder home;
  std::string bin = test::ReadWholeFile(kSampleBin);
};

TEST_F(CliPlayTest, TheCheckedTrackIsHeardAndTheTimeShown) {
  ASSERT_TRUE(pulse.Ready()) << pulse.Problem();
  test::ProgramResult played;
  // Record runs the lambda and returns what the server received meanwhile; played is filled inside
  // the lambda.
  std::string recording = pulse.Record([&] { played = test::RunProgram(CommandLine("play", "--tracks 2") + " 2>&1"); });
  ASSERT_EQ(played.status, 0) << played.out;
  EXPECT_NE(played.out.find("Playing : Track 2\n"), std::string::npos) << played.out;
  EXPECT_NE(played.out.find("00:03\n"), std::string::npos) << played.out;
  EXPECT_NE(recording.find(Sector(1073 + 100)), std::string::npos);  // track 2 runs from 1073 to 1458
  EXPECT_EQ(recording.find(Sector(1073 - 100)), std::string::npos);  // track 1 was not played
}

TEST_F(CliPlayTest, CtrlCStopsTheSoundAtOnce) {
  ASSERT_TRUE(pulse.Ready()) << pulse.Problem();
  const std::string shown = home.Path() + "shown.txt";
  Clock::time_point started;
  Clock::time_point interrupted;
  int status = -1;
  std::string recording = pulse.Record([&] {
    started = Clock::now();
    // The test forks and execs itself so that it keeps the child's pid. exec inside sh -c replaces
    // the shell with the program, so SIGINT reaches the program and not a shell.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::string line = CommandLine("play", "--tracks 4") + " >" + ShellQuoted(shown) + " 2>&1";
      execl("/bin/sh", "sh", "-c", ("exec " + line).c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Interrupted once a second of play has been shown, however slow the machine is today.
    const Clock::time_point deadline = started + std::chrono::seconds(30);
    // The output file is polled every 10 ms for the first whole second shown, giving up after 30
    // seconds; the ASSERT after Record then reports a run that never got that far.
    while (test::ReadWholeFile(shown).find("00:01") == std::string::npos && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    interrupted = Clock::now();
    kill(child, SIGINT);
    waitpid(child, &status, 0);
    EXPECT_LT(Clock::now() - interrupted, std::chrono::seconds(2));
  });
  ASSERT_NE(test::ReadWholeFile(shown).find("00:01"), std::string::npos) << test::ReadWholeFile(shown);
  ASSERT_TRUE(WIFEXITED(status));
  // 130 is 128 + 2, the number of SIGINT, which is what a shell reports for a program ended by
  // Ctrl+C.
  EXPECT_EQ(WEXITSTATUS(status), 130);
  size_t first = recording.find_first_not_of('\0');
  size_t last = recording.find_last_not_of('\0');
  ASSERT_NE(first, std::string::npos);
  // No sound can have started before the program did; none may follow the interrupt.
  double heard = static_cast<double>(last - first) / (44100 * 4);
  double allowed = std::chrono::duration<double>(interrupted - started).count() + 0.2;
  EXPECT_LT(heard, allowed) << "sound went on after Ctrl+C";
}

TEST_F(CliPlayTest, WithoutASoundServerTheCommandSaysSoAndTheDriveOutputStillPlays) {
  // In NoServer mode no sound server is reachable, so digital playback must fail with status 1 and
  // say why.
  test::PrivatePulse none(test::PrivatePulse::Mode::NoServer);
  test::ProgramResult digital = test::RunProgram(CommandLine("play", "--tracks 2") + " 2>&1");
  EXPECT_EQ(digital.status, 1);
  EXPECT_NE(digital.out.find("No sound output: "), std::string::npos) << digital.out;

  // Drive playback sends no sound through the server, so it succeeds even without one.
  test::ProgramResult drive = test::RunProgram(CommandLine("play", "--tracks 2 --playback drive") + " 2>&1");
  EXPECT_EQ(drive.status, 0) << drive.out;
  EXPECT_NE(drive.out.find("Playing : Track 2\n"), std::string::npos) << drive.out;
  // An unknown --playback value is a usage error.
  EXPECT_EQ(test::RunProgram(CommandLine("play", "--playback loud")).status, 64);
}

TEST_F(CliPlayTest, TheDesktopDoesNotAutoPlayWhileThePlayerRuns) {
  // A desktop's setting store: a gsettings on PATH that keeps its value in a file and
  // logs every call.
  std::string bin = home / "bin";
  fs::create_directories(bin);
  test::WriteWholeFile(home / "value", "false\n");
  // The script appends its arguments to calls. get prints the stored value, and set writes its
  // fourth argument, the new value, to the file.
  test::WriteWholeFile(bin + "/gsettings",
                       "#!/bin/sh\necho \"$*\" >> " + ShellQuoted(home / "calls") + "\n"
                       "if [ \"$1\" = get ]; then cat " + ShellQuoted(home / "value") + "; else echo \"$4\" > " +
                           ShellQuoted(home / "value") + "; fi\n");
  // owner_all includes the execute bit, without which the shell could not run the script.
  fs::permissions(bin + "/gsettings", fs::perms::owner_all);
  // bin goes first on PATH, so the program finds this script before any real gsettings.
  std::string path = "PATH=" + ShellQuoted(bin) + ":\"$PATH\" ";
  test::ProgramResult played = test::RunProgram(path + CommandLine("play", "--tracks 2 --playback drive") + " 2>&1");
  ASSERT_EQ(played.status, 0) << played.out;
  // The value is read once, set to true for the run and then set back to the value read.
  EXPECT_EQ(test::ReadWholeFile(home / "calls"),
            "get org.gnome.desktop.media-handling autorun-never\n"
            "set org.gnome.desktop.media-handling autorun-never true\n"
            "set org.gnome.desktop.media-handling autorun-never false\n");
  EXPECT_EQ(test::ReadWholeFile(home / "value"), "false\n");
}

TEST_F(CliPlayTest, EjectSavesTheDiscsTextsFirst) {
  ASSERT_EQ(test::RunProgram(CommandLine("eject", "")).status, 0);
  EXPECT_TRUE(fs::exists(home / "db/1c006e05.db"));
  // eject takes no track list, so --tracks with it is a usage error.
  EXPECT_EQ(test::RunProgram(CommandLine("eject", "--tracks 1")).status, 64);
}

}  // namespace
}  // namespace sonvarek

/*
 * Runs the command-line program in a shell whose HOME and TMPDIR point into the fixture's temp
 * folder, and checks its settings command and its handling of bad command lines. Printed settings
 * are parsed back as a profile file and checked by section and key: defaults when no settings file
 * exists, and corrected values for out-of-range entries. Temp-folder failures are checked on
 * standard error alone, and version, help and mistaken arguments by exit status and message.
 */
#include <filesystem>
#include <gtest/gtest.h>

#include "core/profile_file.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace sonvarek {
namespace {

namespace fs = std::filesystem;
using test::ShellQuoted;

class CliSettingsTest : public ::testing::Test {
 protected:
  // Unsetting SONVAREK_HOME and XDG_CONFIG_HOME keeps values from the calling shell away from the
  // program. Standard error is merged into the output only when withErrors is set. Otherwise it is
  // discarded, so the output holds just what standard output printed and can be parsed.
  test::ProgramResult Run(const std::string& arguments, bool withErrors = false) {
    std::string environment = "env -u SONVAREK_HOME -u XDG_CONFIG_HOME HOME=" + ShellQuoted(temp / "user") +
                              " TMPDIR=" + ShellQuoted(temp / "tmp") + " ";
    return test::RunProgram(environment + SONVAREK_CLI + std::string(" ") + arguments +
                            (withErrors ? " 2>&1" : " 2>/dev/null"));
  }
  std::string Home() const { return temp / "home"; }

  test::TempFolder temp;
};

TEST_F(CliSettingsTest, AMissingFilePrintsEveryDefaultAndMakesNoOutputFolder) {
  // Only the temp folder is created. The home folder and the user's Music folder stay absent,
  // which the last two checks rely on.
  fs::create_directories(temp / "tmp");
  test::ProgramResult result = Run("--home " + ShellQuoted(Home()) + " settings");
  ASSERT_EQ(result.status, 0) << result.out;
  ProfileFile printed = ProfileFile::Parse(result.out);
  EXPECT_EQ(printed.Find("MP3", "BitRate"), "8");
  EXPECT_EQ(printed.Find("Misc", "NamingRule"), "<number>-<title>");
  EXPECT_EQ(printed.Find("Misc", "ReplaceStr10"), " ");
  EXPECT_EQ(printed.Find("General", "OutputFolder"), temp / "user/Music/Sonvarek Maker");
  EXPECT_EQ(printed.Find("Misc", "TEMPDIRECTORY"), temp / "tmp/");
  EXPECT_EQ(printed.Find("CDDB", "QueryScript"), "/~cddb/cddb.cgi");
  EXPECT_EQ(printed.Find("Ogg Vorbis", "TrackNo"), "0");
  EXPECT_FALSE(fs::exists(temp / "user/Music"));  // nothing is written into it
  EXPECT_FALSE(fs::exists(Home() + "/Settings.ini"));  // printing is not saving
}

TEST_F(CliSettingsTest, OutOfRangeValuesArePrintedCorrected) {
  fs::create_directories(Home());
  // The two backslashes in the C++ literal become one backslash after the folder in the file. It
  // is expected to be printed back as the bare folder. An empty TEMPDIRECTORY is expected to print
  // as TMPDIR with a trailing slash.
  test::WriteWholeFile(Home() + "/Settings.ini",
                       "[MP3]\nMP3Encoder=3\nBitRate=14\nMaxBitRate=-1\nMPEGQuality=9\nVBRQuality=-2\nStereoMode=2\n"
                       "[General]\nOutputFolder=" + temp / "out" + "\\\\\nOutputFormat=7\n"
                       "[CDROM]\nCDROMDriver=-1\nRetryTimes=0\nBufferSize=-5\nDeviceType=12\n"
                       "[Misc]\nReplaceStr10=\nWindowWidth=900\nWindowHeight=700\nWindowLeft=-4\nWindowTop=-4\n"
                       "NormalizeRatio=101\nTEMPDIRECTORY=\n");
  // Here --home follows the command, while the first test puts it before, so both placements are
  // exercised.
  test::ProgramResult result = Run("settings --home " + ShellQuoted(Home()));
  ASSERT_EQ(result.status, 0) << result.out;
  ProfileFile printed = ProfileFile::Parse(result.out);
  struct Expected {
    const char* section;
    const char* key;
    const char* value;
  } expected[] = {
      {"MP3", "MP3Encoder", "0"},      {"MP3", "BitRate", "8"},          {"MP3", "MaxBitRate", "13"},
      {"MP3", "MPEGQuality", "2"},     {"MP3", "VBRQuality", "4"},       {"MP3", "StereoMode", "0"},
      {"General", "OutputFormat", "0"}, {"CDROM", "CDROMDriver", "0"},   {"CDROM", "RetryTimes", "5"},
      {"CDROM", "BufferSize", "26"},   {"CDROM", "DeviceType", "0"},     {"Misc", "ReplaceStr10", " "},
      {"Misc", "WindowWidth", "600"},  {"Misc", "WindowHeight", "380"},  {"Misc", "WindowLeft", "130"},
      {"Misc", "WindowTop", "90"},     {"Misc", "NormalizeRatio", "95"},
  };
  // The key is streamed into the failure message, so a mismatch names the entry that differs.
  for (const Expected& e : expected) EXPECT_EQ(printed.Find(e.section, e.key), e.value) << e.key;
  EXPECT_EQ(printed.Find("General", "OutputFolder"), temp / "out");
  EXPECT_EQ(printed.Find("Misc", "TEMPDIRECTORY"), temp / "tmp/");
}

TEST_F(CliSettingsTest, FolderFailuresAreReportedOnStandardError) {
  // A plain file, so no folder such as blocker/t can be created beneath it.
  test::WriteWholeFile(temp / "blocker", "x");
  fs::create_directories(Home());
  fs::create_directories(temp / "sys");
  test::WriteWholeFile(Home() + "/Settings.ini", "[Misc]\nTEMPDIRECTORY=" + temp / "blocker/t" + "\n");
  // With a usable TMPDIR, the program reports the failure and names the fallback. With a fallback
  // under the blocker, only the first message is expected.
  struct Case {
    std::string tmpdir;  // the fallback
    std::string told;
  } cases[] = {
      {temp / "sys", "sonvarek: Can't open temp directory!\nsonvarek: The temporary folder " + temp / "sys" +
                         " is used instead.\n"},
      // Under the blocker too, so the fallback fails as well.
      {temp / "blocker/sys", "sonvarek: Can't open temp directory!\n"},
  };
  for (const Case& c : cases) {
    std::string environment =
        "env -u SONVAREK_HOME HOME=" + ShellQuoted(temp / "user") + " TMPDIR=" + ShellQuoted(c.tmpdir) + " ";
    // Redirection order matters: 2>&1 first sends standard error to the captured pipe, then
    // >/dev/null drops standard output. result.out therefore holds only the messages.
    test::ProgramResult result =
        test::RunProgram(environment + SONVAREK_CLI + " --home " + ShellQuoted(Home()) + " settings 2>&1 >/dev/null");
    // Even when both folders fail, settings still exits 0.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, c.told);
  }
}

TEST_F(CliSettingsTest, VersionHelpAndMistakes) {
  struct Case {
    const char* arguments;
    int status;
    const char* contains;
  } cases[] = {
      {"--version", 0, "Sonvarek Maker"},
      {"--help", 0, "Usage: sonvarek"},
      {"", 64, "Usage: sonvarek"},
      {"frobnicate", 64, "unknown command 'frobnicate'"},
      {"settings extra", 64, "settings takes no arguments"},
      {"settings --home", 64, "--home needs a folder"},
      {"encode-mp3 --output '' a.wav", 64, "--output needs a folder, not an empty name"},
      {"encode-ogg --output '' a.wav", 64, "--output needs a folder, not an empty name"},
      {"decode --output '' a.mp3", 64, "--output needs a folder, not an empty name"},
  };
  // Mistakes exit 64 and must name the problem. An empty argument list counts as a mistake but
  // still prints the usage text.
  for (const Case& c : cases) {
    test::ProgramResult result = Run(c.arguments, true);
    EXPECT_EQ(result.status, c.status) << c.arguments;
    EXPECT_NE(result.out.find(c.contains), std::string::npos) << c.arguments << ": " << result.out;
  }
}

}  // namespace
}  // namespace sonvarek

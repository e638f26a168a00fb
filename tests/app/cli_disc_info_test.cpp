#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "support/child_process.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace sonvarek {
namespace {

namespace fs = std::filesystem;
using test::ShellQuoted;

const std::string kSampleCue = std::string(SONVAREK_SAMPLE_DISC_DIR) + "/sample-disc.cue";

// The program in its own program folder, on the sample disc.
class CliDiscInfoTest : public ::testing::Test {
 protected:
  test::ProgramResult Run(const std::string& command, const std::string& arguments = "") {
    return test::RunProgram("env -u SONVAREK_CD_IMAGE HOME=" + ShellQuoted(temp / "user") + " TMPDIR=" +
                            ShellQuoted(temp.Path()) + " " + SONVAREK_CLI + " --home " + ShellQuoted(temp / "home") +
                            " " + command + " --image " + ShellQuoted(kSampleCue) + " " + arguments + " 2>&1");
  }

  // The same run without a shell, for tests that act while it runs or bound its time.
  std::vector<std::string> Arguments(std::vector<std::string> commandAndArguments) const {
    std::vector<std::string> arguments = {"env",        "-u",       "SONVAREK_CD_IMAGE", "HOME=" + temp / "user",
                                          "TMPDIR=" + temp.Path(), SONVAREK_CLI, "--home", temp / "home"};
    arguments.insert(arguments.end(), commandAndArguments.begin(), commandAndArguments.end());
    arguments.insert(arguments.end(), {"--image", kSampleCue});
    return arguments;
  }

  test::TempFolder temp;
};

TEST_F(CliDiscInfoTest, TocPrintsTheDiscIds) {
  test::ProgramResult result = Run("toc");
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_TRUE(result.out.ends_with("lead-out  8260\nfreedb disc id: 1d006e05\ncache id: 1c006e05\nvolume id: 16861\n"
                                    "musicbrainz disc id: 5px8uWFbpr8q9CUrbkQSkBbRSIw-\n"))
      << result.out;
}

TEST_F(CliDiscInfoTest, TitlesEnteredOnceNameEveryLaterRip) {
  test::ProgramResult info = Run("info", "--artist 'Björk' --album 'Homogenic' --year 1997 --genre pop"
                                         " --title '2=Foo' --title 3=Straße --title '5=日本'");
  ASSERT_EQ(info.status, 0) << info.out;
  EXPECT_EQ(info.out,
            "Artist: Björk\nAlbum: Homogenic\nYear: 1997\nGenre: Pop\nComment: \n"
            "01  Track 1\n02  Foo\n03  Straße\n04  Track 4\n05  日本\n");
  EXPECT_TRUE(fs::exists(temp / "home/db/1c006e05.db"));

  // A second run finds what the first saved; its own edits add to it.
  test::ProgramResult again = Run("info", "--comment 'Second run'");
  ASSERT_EQ(again.status, 0) << again.out;
  EXPECT_NE(again.out.find("Comment: Second run\n01  Track 1\n02  Foo\n03  Straße\n"), std::string::npos) << again.out;

  test::ProgramResult rip = Run("rip", "--tracks 2,3,5 --format wav --rule '<artist> - <number> <title>' --output " +
                                           ShellQuoted(temp / "out"));
  ASSERT_EQ(rip.status, 0) << rip.out;
  EXPECT_TRUE(fs::exists(temp / "out/Björk - 02 Foo.WAV")) << rip.out;
  EXPECT_TRUE(fs::exists(temp / "out/Björk - 03 Straße.WAV"));
  EXPECT_TRUE(fs::exists(temp / "out/Björk - 05 日本.WAV"));

  // The texts given to rip name its files only (in a folder of their own: the album's
  // log and sheet of the rip before are in the first).
  rip = Run("rip", "--tracks 2 --format wav --rule '<artist> <title>' --artist Other --title 2=Bar --output " +
                       ShellQuoted(temp / "other"));
  ASSERT_EQ(rip.status, 0) << rip.out;
  EXPECT_TRUE(fs::exists(temp / "other/Other Bar.WAV"));
  EXPECT_NE(Run("info").out.find("Artist: Björk\n"), std::string::npos);
  EXPECT_NE(Run("info").out.find("02  Foo\n"), std::string::npos);
}

TEST_F(CliDiscInfoTest, MistakesAreRefusedBeforeAnythingIsSaved) {
  struct Case {
    const char* command;
    const char* arguments;
    int status;
    const char* says;
  } cases[] = {
      {"info", "--year 19x7", 64, "--year takes digits only, not '19x7'"},
      {"info", "--title 9=Nine", 64, "this disc has no track 9"},
      {"info", "--title Nine", 64, "info: unexpected '--title'"},
      {"info", "--colour red", 64, "info: unexpected '--colour'"},
      {"info", "--artist", 64, "--artist needs a value"},
      {"rip", "--title 7=Seven --format wav", 64, "this disc has no track 7"},
      {"cdplayer-ini", "", 64, "usage: cdplayer-ini import|export"},
      {"rip", "--output '' --format wav", 64, "--output needs a folder, not an empty name"},
  };
  for (const Case& c : cases) {
    test::ProgramResult result = Run(c.command, c.arguments);
    EXPECT_EQ(result.status, c.status) << c.command << " " << c.arguments << ": " << result.out;
    EXPECT_NE(result.out.find(c.says), std::string::npos) << result.out;
  }
  EXPECT_FALSE(fs::exists(temp / "home/db/1c006e05.db"));
}

// Each run loads the disc, changes one track and saves the whole disc: without a
// lock from load to save, one run's save undoes the other's edit.
TEST_F(CliDiscInfoTest, TwoRunsEditingOneDiscAtOnceKeepBothEdits) {
  for (int round = 0; round < 40; ++round) {
    const std::string second = "Second " + std::to_string(round);
    const std::string third = "Third " + std::to_string(round);
    test::ChildProcess one(Arguments({"info", "--title", "2=" + second}));
    test::ChildProcess other(Arguments({"info", "--title", "3=" + third}));
    ASSERT_EQ(one.Wait(std::chrono::seconds(20)), 0) << one.Output();
    ASSERT_EQ(other.Wait(std::chrono::seconds(20)), 0) << other.Output();
    const std::string both = std::string("02  ").append(second).append("\n03  ").append(third).append("\n");
    const std::string saved = Run("info").out;
    ASSERT_NE(saved.find(both), std::string::npos) << "round " << round << "\n" << saved;
  }
}

// A FIFO under the name of a profile file would hold the command until someone
// writes into it. It is refused at once and said so; reading goes on as for a missing
// file, and a save over it is refused.
TEST_F(CliDiscInfoTest, AFifoInPlaceOfAProfileFileIsRefusedWithoutWaiting) {
  struct Case {
    const char* fifo;  // in the program folder
    std::vector<std::string> command;
    int status;
    std::vector<std::string> says;
  } cases[] = {
      {"Settings.ini", {"toc"}, 0, {"Settings.ini is not a regular file: it was not read, and the defaults are used."}},
      {"cdplayer.ini", {"toc"}, 0, {"cdplayer.ini is not a regular file: nothing was imported from it."}},
      {"cdplayer.ini",
       {"cdplayer-ini", "export"},
       1,
       {"cdplayer.ini could not be read whole, so nothing was exported to it"}},
      {"db/1c006e05.db",
       {"info", "--title", "1=One"},
       1,
       {"db/1c006e05.db is not a regular file: the disc information in it was not read.",
        "db/1c006e05.db could not be read whole, so the disc information was not saved over it"}},
  };
  for (const Case& c : cases) {
    fs::remove_all(temp / "home");
    fs::create_directories(temp / "home/db");
    ASSERT_EQ(mkfifo((temp / "home/" + c.fifo).c_str(), 0644), 0);
    test::ChildProcess run(Arguments(c.command));
    int status = run.Wait(std::chrono::seconds(20));
    ASSERT_TRUE(WIFEXITED(status)) << c.fifo << ": did not end\n" << run.Output();
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.fifo << "\n" << run.Output();
    for (const std::string& line : c.says) EXPECT_NE(run.Output().find(line), std::string::npos) << run.Output();
    EXPECT_EQ(fs::status(temp / "home/" + c.fifo).type(), fs::file_type::fifo);
  }
}

// Looking at the settings, the drives or a disc leaves no folder behind; the output
// folder is made by the first command that writes into it.
TEST_F(CliDiscInfoTest, OnlyCommandsThatWriteOutputMakeTheOutputFolder) {
  fs::create_directories(temp / "home");
  test::WriteWholeFile(temp / "home/Settings.ini", "[General]\nOutputFolder=" + temp / "out" + "\n");
  const std::string environment = "env -u SONVAREK_CD_IMAGE HOME=" + ShellQuoted(temp / "user") + " TMPDIR=" +
                                  ShellQuoted(temp.Path()) + " " + SONVAREK_CLI + " --home " +
                                  ShellQuoted(temp / "home") + " ";
  EXPECT_EQ(test::RunProgram(environment + "settings >/dev/null 2>&1").status, 0);
  test::RunProgram(environment + "devices >/dev/null 2>&1");
  EXPECT_EQ(Run("toc").status, 0);
  EXPECT_EQ(Run("info", "--title 1=One").status, 0);
  EXPECT_EQ(Run("cdplayer-ini export").status, 0);
  EXPECT_FALSE(fs::exists(temp / "out"));
  EXPECT_FALSE(fs::exists(temp / "user/Music"));

  test::ProgramResult rip = Run("rip", "--tracks 1 --format wav");
  ASSERT_EQ(rip.status, 0) << rip.out;
  EXPECT_TRUE(fs::exists(temp / "out/01-One.WAV")) << rip.out;
}

TEST_F(CliDiscInfoTest, CdPlayerIniExportAndImportShareTheSection) {
  ASSERT_EQ(Run("info", "--artist 'Ænima' --title '1=Ünder'").status, 0);
  test::ProgramResult exported = Run("cdplayer-ini export");
  ASSERT_EQ(exported.status, 0) << exported.out;
  EXPECT_EQ(exported.out, "exported to section [16861] of " + temp / "home/cdplayer.ini" + "\n");
  std::string ini = test::ReadWholeFile(temp / "home/cdplayer.ini");
  EXPECT_NE(ini.find("[16861]\nEntryType=1\nArtist=Ænima\nTitle=\nNumTracks=5\n0=Ünder\n1=Track 2\n"), std::string::npos)
      << ini;

  // Another program folder with only that cdplayer.ini: its automatic import names
  // the disc, and the menu import keeps what it finds in the database.
  fs::create_directories(temp / "other");
  fs::copy_file(temp / "home/cdplayer.ini", temp / "other/cdplayer.ini");
  fs::rename(temp / "home", temp / "first");
  fs::rename(temp / "other", temp / "home");
  test::ProgramResult imported = Run("cdplayer-ini import");
  ASSERT_EQ(imported.status, 0) << imported.out;
  EXPECT_NE(imported.out.find("Artist: Ænima\n"), std::string::npos) << imported.out;
  EXPECT_NE(imported.out.find("01  Ünder\n"), std::string::npos) << imported.out;
  EXPECT_TRUE(fs::exists(temp / "home/db/1c006e05.db"));
}

}  // namespace
}  // namespace sonvarek

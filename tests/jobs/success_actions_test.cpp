/*
 * Tests two actions on lists of music files: appending their paths to an M3U playlist, and
 * starting an MP3 player on them. The playlist tests check that entries end in line feeds, that a
 * path holding a line break becomes a percent-encoded file URL, that a list behind a symlink is
 * written through, and that a full disk leaves the old list and no other file behind. The play-now
 * tests build a PlayNowPlan with PlanPlayNow from Settings and a callback that gives the default
 * player's command line, then run it through an injected starter. They also check Exec parsing of
 * desktop entries and the lookup of the default player through xdg-mime and XDG_DATA_HOME.
 */
#include <filesystem>
#include <gtest/gtest.h>

#include "jobs/player_launch.h"
#include "jobs/playlist.h"
#include "platform/process.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"

namespace sonvarek {
namespace {

TEST(Playlist, CreatesOrAppendsPathsWithLineFeedsOnly) {
  test::TempFolder temp;
  std::string path = temp / "list.m3u";
  // Both paths, one with a space and one with a non-ASCII letter, are written verbatim, each ended
  // by one line feed and no carriage return.
  ASSERT_TRUE(AppendPlaylist(path, {"/music/a b.mp3", "/music/ü.mp3"}));
  EXPECT_EQ(test::ReadWholeFile(path), "/music/a b.mp3\n/music/ü.mp3\n");
  // A second call on an existing list appends after the old lines instead of replacing them.
  ASSERT_TRUE(AppendPlaylist(path, {"/music/c.mp3"}));
  EXPECT_EQ(test::ReadWholeFile(path), "/music/a b.mp3\n/music/ü.mp3\n/music/c.mp3\n");
  // The folder missing/ does not exist, so the list can't be created and the call reports false.
  EXPECT_FALSE(AppendPlaylist(temp / "missing/list.m3u", {"/x"}));
}

// One entry is one line: a path with a line break in it is written as a file URL.
TEST(Playlist, APathWithALineBreakStaysOneLine) {
  test::TempFolder temp;
  std::string path = temp / "list.m3u";
  ASSERT_TRUE(AppendPlaylist(path, {"/music/two\nlines é.mp3", "/music/plain.mp3"}));
  EXPECT_EQ(test::ReadWholeFile(path), "file:///music/two%0Alines%20%C3%A9.mp3\n/music/plain.mp3\n");
}

// A list kept elsewhere behind a link: the link stays, the list it leads to grows.
TEST(Playlist, ALinkIsWrittenThrough) {
  test::TempFolder temp;
  std::filesystem::create_directory(temp / "lists");
  test::WriteWholeFile(temp / "lists/all.m3u", "/music/old.mp3\n");
  // The link's target is relative, so it resolves from the link's folder to temp/lists/all.m3u.
  std::filesystem::create_symlink("lists/all.m3u", temp / "all.m3u");
  ASSERT_TRUE(AppendPlaylist(temp / "all.m3u", {"/music/new.mp3"}));
  // The append must not replace the link with a regular file.
  EXPECT_TRUE(std::filesystem::is_symlink(temp / "all.m3u"));
  EXPECT_EQ(test::ReadWholeFile(temp / "lists/all.m3u"), "/music/old.mp3\n/music/new.mp3\n");
}

TEST(Playlist, AFullDiskLeavesTheOldListAsItWas) {
  test::SmallDisk disk(16 * 1024);
  const std::string path = disk / "list.m3u";
  test::WriteWholeFile(path, "/music/old.mp3\n");
  {
    test::FullDiskScope full(disk);
    // Each entry is 39 characters plus a line feed, so 1000 of them need about 40000 bytes, more
    // than the 16 KiB disk holds.
    EXPECT_FALSE(AppendPlaylist(path, std::vector<std::string>(1000, "/music/a rather long name of a file.mp3")));
  }
  EXPECT_EQ(test::ReadWholeFile(path), "/music/old.mp3\n");
  // Only list.m3u remains, so no partial or temporary file of the failed append is left on the
  // disk.
  EXPECT_EQ(test::FileNames(disk.Path()), std::vector<std::string>{"list.m3u"});
}

TEST(PlayNow, CommandLinesForTheChosenOrTheDefaultPlayer) {
  Settings settings;
  auto noDefault = [] { return CommandLine(); };
  auto desktopDefault = [] { return CommandLine{"vlc", "--started-from-file"}; };
  std::vector<std::string> files = {"/m/a.mp3", "/m/b c.mp3"};

  // The trailing spaces of the player's path are gone from the expected commands.
  settings.MP3Player = "/usr/bin/mpv   ";
  settings.MP3PlayerParameters = "";
  PlayNowPlan plain = PlanPlayNow(settings, files, noDefault);
  // Without parameters each file gets its own command line of player and path; the path with a
  // space stays one argument.
  EXPECT_EQ(plain.commands, (std::vector<CommandLine>{{"/usr/bin/mpv", "/m/a.mp3"}, {"/usr/bin/mpv", "/m/b c.mp3"}}));

  // Parameters are split at spaces, a double-quoted part stays one argument without its quotes,
  // and all of them go between the player and the file.
  settings.MP3PlayerParameters = "--volume=50 --title \"my player\"";
  PlayNowPlan withParameters = PlanPlayNow(settings, {"/m/a.mp3"}, noDefault);
  EXPECT_EQ(withParameters.commands,
            (std::vector<CommandLine>{{"/usr/bin/mpv", "--volume=50", "--title", "my player", "/m/a.mp3"}}));

  settings.MP3Player = "";
  // With no player set, the callback's command line is used and the file is added after its
  // arguments.
  PlayNowPlan byDefault = PlanPlayNow(settings, {"/m/a.mp3"}, desktopDefault);
  EXPECT_EQ(byDefault.commands, (std::vector<CommandLine>{{"vlc", "--started-from-file", "/m/a.mp3"}}));

  // No player and an empty default give a message instead of commands; an empty file list gives
  // its own message even when a default exists.
  EXPECT_EQ(PlanPlayNow(settings, files, noDefault).message, "Cann't find the default MP3 player!");
  EXPECT_EQ(PlanPlayNow(settings, {}, desktopDefault).message, "No items to be played!");
}

TEST(PlayNow, AFailedStartStopsTheRest) {
  Settings settings;
  settings.MP3Player = "player";
  PlayNowPlan plan = PlanPlayNow(settings, {"/a", "/b", "/c"}, [] { return CommandLine(); });
  std::vector<CommandLine> started;
  std::string message = RunPlayNow(plan, [&](const CommandLine& command) {
    started.push_back(command);
    // The fake starter succeeds for the first command only, so the second start fails and the
    // third is never tried.
    return started.size() < 2;
  });
  EXPECT_EQ(message, "Failed to launch default MP3 player: player");
  EXPECT_EQ(started.size(), 2u);
  // The same plan can be run again; an empty message means every start succeeded.
  EXPECT_EQ(RunPlayNow(plan, [](const CommandLine&) { return true; }), "");

  // A real start of a program that does not exist fails.
  std::string error;
  EXPECT_FALSE(StartProgram({"/nonexistent/player", "/a"}, &error));
  EXPECT_FALSE(error.empty());
  // The error argument can be left out; the program true exits with success.
  EXPECT_TRUE(StartProgram({"true"}));
}

TEST(PlayNow, DesktopEntriesGiveTheirProgramWithoutFieldCodes) {
  struct Case {
    const char* exec;
    CommandLine expected;
  } cases[] = {
      {"vlc --started-from-file %U", {"vlc", "--started-from-file"}},
      {"\"/opt/My Player/player\" %f", {"/opt/My Player/player"}},
      {"audacious -e %F", {"audacious", "-e"}},
      {"app --percent=100%%", {"app", "--percent=100%"}},
      {"", {}},
  };
  // Field codes such as %U, %f and %F are dropped with their space, %% becomes one percent sign, a
  // quoted program path keeps its spaces, and an empty Exec gives an empty command line.
  for (const Case& c : cases) EXPECT_EQ(ParseDesktopExec(c.exec), c.expected) << c.exec;
}

TEST(PlayNow, TheDefaultPlayerComesFromTheDesktopDatabase) {
  test::TempFolder temp;
  std::filesystem::create_directories(temp / "bin");
  std::filesystem::create_directories(temp / "data/applications");
  // A fake xdg-mime placed first on PATH answers any query with test-player.desktop; owner_all
  // makes it executable.
  test::WriteWholeFile(temp / "bin/xdg-mime", "#!/bin/sh\necho test-player.desktop\n");
  std::filesystem::permissions(temp / "bin/xdg-mime", std::filesystem::perms::owner_all);
  // Only the Exec of the [Desktop Entry] group counts; the action group's Exec must be ignored.
  test::WriteWholeFile(temp / "data/applications/test-player.desktop",
                       "[Desktop Entry]\nName=Test\nExec=testplayer --enqueue %U\n[Desktop Action x]\nExec=other\n");
  std::string oldPath = getenv("PATH");
  setenv("PATH", (temp / "bin:" + oldPath).c_str(), 1);
  // XDG_DATA_HOME points the search for applications/test-player.desktop at the temporary data
  // folder.
  setenv("XDG_DATA_HOME", (temp / "data").c_str(), 1);
  EXPECT_EQ(FindDefaultMp3Player(), (CommandLine{"testplayer", "--enqueue"}));
  // PATH and XDG_DATA_HOME are restored so later tests in the same process see the old
  // environment.
  setenv("PATH", oldPath.c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  // A folder is opened with xdg-open and the folder as its one argument.
  EXPECT_EQ(OpenFolderCommand("/music/out"), (CommandLine{"xdg-open", "/music/out"}));
}

}  // namespace
}  // namespace sonvarek

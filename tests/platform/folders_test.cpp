/*
 * Tests the path helpers. They create the folders named up to a path's last separator, accepting
 * either kind of slash, and report the errno of the first failure. They also normalise trailing
 * separators, make uniquely named empty temporary files, and choose the temporary, default output
 * and program folders from environment variables and the XDG user-dirs file. Disk-space lookup is
 * checked to climb to the nearest folder that exists. Tests that change HOME, TMPDIR,
 * XDG_CONFIG_HOME or SONVAREK_HOME restore or unset them before returning.
 */
#include "platform/folders.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/disk_space.h"
#include "platform/program_folder.h"
#include "support/temp_folder.h"

namespace sonvarek {
namespace {

namespace fs = std::filesystem;

TEST(Folders, MakeSureDirectoryPathExistsCreatesFoldersUpToTheLastSeparator) {
  test::TempFolder temp;
  // Only a/ and a/b/ are made; file.mp3 comes after the last separator and is taken as a file
  // name.
  EXPECT_TRUE(MakeSureDirectoryPathExists(temp / "a/b/file.mp3"));
  EXPECT_TRUE(fs::is_directory(temp / "a/b"));
  EXPECT_FALSE(fs::exists(temp / "a/b/file.mp3"));

  EXPECT_TRUE(MakeSureDirectoryPathExists(temp / "c\\d/"));  // a stored rule's backslash is a separator too
  EXPECT_TRUE(fs::is_directory(temp / "c/d"));
  EXPECT_TRUE(MakeSureDirectoryPathExists(temp / "c/d/"));  // existing folders are fine
}

TEST(Folders, MakeSureDirectoryPathExistsFailsWhereAFileBlocksThePath) {
  test::TempFolder temp;
  test::WriteWholeFile(temp / "blocker", "x");
  // "blocker" is a regular file, so no folder can be made beneath it.
  EXPECT_FALSE(MakeSureDirectoryPathExists(temp / "blocker/sub/"));
}

// The reason of the first folder that could not be made, for the user's message.
TEST(Folders, MakeDirectoryPathSaysWhyAFolderCannotBeMade) {
  test::TempFolder temp;
  test::WriteWholeFile(temp / "blocker", "x");
  struct Case {
    std::string path;
    int error;
  } cases[] = {{temp / "blocker/sub/", ENOTDIR},
               {temp / "blocker/", ENOTDIR},
               {temp / (std::string(300, 'n') + "/"), ENAMETOOLONG},
               {temp / "fine/new/", 0}};
  // Each case gives the errno returned for its path, with 0 meaning every folder now exists. The
  // 300-character component is longer than a single name may be, so that case fails with
  // ENAMETOOLONG.
  for (const Case& c : cases) EXPECT_EQ(MakeDirectoryPath(c.path), c.error) << c.path;
  EXPECT_TRUE(fs::is_directory(temp / "fine/new"));
}

TEST(Folders, TrailingSeparatorsAreNormalized) {
  struct Case {
    const char* input;
    const char* oneSlash;
    const char* noSlash;
  } cases[] = {
      {"/music", "/music/", "/music"},
      {"  /music///  ", "/music/", "/music"},
      {"/music\\\\", "/music/", "/music"},
      {"/", "/", "/"},
      {"///", "/", "/"},
  };
  // Surrounding spaces are trimmed and runs of either slash collapse. The root stays "/" in both
  // forms rather than becoming empty.
  for (const Case& c : cases) {
    EXPECT_EQ(WithOneTrailingSlash(c.input), c.oneSlash) << c.input;
    EXPECT_EQ(WithoutTrailingSlashes(c.input), c.noSlash) << c.input;
  }
}

TEST(Folders, UniqueTemporaryFilesAreCreatedEmptyWithThePrefix) {
  test::TempFolder temp;
  auto first = CreateUniqueTemporaryFile(temp.Path(), "PW");
  auto second = CreateUniqueTemporaryFile(temp.Path(), "PW");
  ASSERT_TRUE(first && second);
  // Two calls with the same prefix must produce distinct names.
  EXPECT_NE(*first, *second);
  EXPECT_EQ(fs::path(*first).filename().string().substr(0, 2), "PW");
  EXPECT_EQ(fs::file_size(*first), 0u);
  // A folder that does not exist yields no file, and the folder is not created.
  EXPECT_FALSE(CreateUniqueTemporaryFile(temp / "missing", "PW"));
}

TEST(Folders, SystemTemporaryFolderFollowsTmpdir) {
  const char* saved = getenv("TMPDIR");
  std::string old = saved ? saved : "";
  // Trailing slashes in TMPDIR are reduced to one; with TMPDIR unset, the result is /tmp/.
  setenv("TMPDIR", "/var/tmp//", 1);
  EXPECT_EQ(SystemTemporaryFolder(), "/var/tmp/");
  unsetenv("TMPDIR");
  EXPECT_EQ(SystemTemporaryFolder(), "/tmp/");
  if (saved) setenv("TMPDIR", old.c_str(), 1);
}

TEST(Folders, DefaultOutputFolderIsTheMusicFolderFromUserDirs) {
  test::TempFolder temp;
  std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", temp.Path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (temp / "config").c_str(), 1);
  // With no user-dirs.dirs under XDG_CONFIG_HOME, the music folder is HOME/Music.
  EXPECT_EQ(DefaultOutputFolder(), temp / "Music/Sonvarek Maker");

  fs::create_directories(temp / "config");
  // The comment line is skipped, and "$HOME" inside XDG_MUSIC_DIR is replaced by HOME.
  test::WriteWholeFile(temp / "config/user-dirs.dirs", "# comment\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n");
  EXPECT_EQ(DefaultOutputFolder(), temp / "Musik/Sonvarek Maker");
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", oldHome.c_str(), 1);
}

TEST(ProgramFolder, OverrideThenEnvironmentThenConfigFolder) {
  test::TempFolder temp;
  // An explicit folder wins over everything else; it is created and given one trailing slash.
  EXPECT_EQ(FindProgramFolder(temp / "given"), temp / "given/");
  EXPECT_TRUE(fs::is_directory(temp / "given"));

  setenv("SONVAREK_HOME", (temp / "env").c_str(), 1);
  EXPECT_EQ(FindProgramFolder(), temp / "env/");
  unsetenv("SONVAREK_HOME");

  setenv("XDG_CONFIG_HOME", (temp / "xdg").c_str(), 1);
  // Without an override or SONVAREK_HOME, the folder is sonvarek-maker under XDG_CONFIG_HOME,
  // created if missing.
  EXPECT_EQ(FindProgramFolder(), temp / "xdg/sonvarek-maker/");
  EXPECT_TRUE(fs::is_directory(temp / "xdg/sonvarek-maker"));
  unsetenv("XDG_CONFIG_HOME");
}

TEST(DiskSpace, AsksTheNearestExistingFolder) {
  test::TempFolder temp;
  // None of not/yet/made exists, so the query climbs up to temp itself.
  FreeSpace space = SystemDiskSpaceProbe().Query(temp / "not/yet/made/file.wav");
  EXPECT_TRUE(space.queried);
  // The reported folder carries no trailing slash, while temp.Path() ends in one.
  EXPECT_EQ(space.folder + "/", temp.Path());
  EXPECT_GT(space.freeBytes, 0u);
}

}  // namespace
}  // namespace sonvarek

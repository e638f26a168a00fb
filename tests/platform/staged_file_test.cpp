/*
 * Tests StagedFile, which writes to a hidden ".NAME.XXXXXX" file in the target's folder and gives
 * it the name NAME only on Commit, and the File type beneath it. A StagedFile is created, written
 * through file(), then committed, discarded or dropped. Dropping or discarding removes the staged
 * bytes and leaves any earlier NAME untouched. Commit either replaces NAME or, with KeepExisting,
 * refuses a name that now exists with EEXIST. Tests also cover the rename helpers that never
 * replace, file modes, a full disk, a missing folder, removal of day-old leftovers, and File::Open
 * refusing anything that is not a regular file.
 */
#include "platform/staged_file.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "support/small_disk.h"
#include "support/temp_folder.h"

namespace sonvarek {
namespace {

TEST(StagedFile, TheFinalNameChangesOnlyAtCommit) {
  test::TempFolder temp;
  const std::string path = temp / "song.wav";
  test::WriteWholeFile(path, "old");
  {
    StagedFile staged = StagedFile::Create(path);
    ASSERT_TRUE(staged.IsOpen());
    ASSERT_TRUE(staged.file().WriteAll("new bytes", 9));
    // Before the commit, the old content is still under the name.
    EXPECT_EQ(test::ReadWholeFile(path), "old");
    // The folder holds the old file plus the staged one.
    EXPECT_EQ(test::FileNames(temp.Path()).size(), 2u);
    ASSERT_TRUE(staged.Commit());
  }
  EXPECT_EQ(test::ReadWholeFile(path), "new bytes");
  // The commit renames the staged file, so no second name is left behind.
  EXPECT_EQ(test::FileNames(temp.Path()), std::vector<std::string>{"song.wav"});
}

TEST(StagedFile, DiscardingOrDroppingLeavesTheOldFileAndNoTrace) {
  test::TempFolder temp;
  const std::string path = temp / "song.wav";
  test::WriteWholeFile(path, "old");
  {
    StagedFile dropped = StagedFile::Create(path);
    ASSERT_TRUE(dropped.file().WriteAll("half", 4));
  }
  StagedFile discarded = StagedFile::Create(path);
  ASSERT_TRUE(discarded.file().WriteAll("half", 4));
  ASSERT_TRUE(discarded.Close());
  discarded.Discard();
  // After Discard nothing is staged, so Commit fails.
  EXPECT_FALSE(discarded.Commit());
  EXPECT_EQ(test::ReadWholeFile(path), "old");
  EXPECT_EQ(test::FileNames(temp.Path()), std::vector<std::string>{"song.wav"});
}

// A file that took the name after the caller looked (another program, a second
// rip) stays whole: the commit fails and the staged bytes go.
TEST(StagedFile, CommitKeepingExistingFilesLeavesAFileThatAppearedMeanwhile) {
  test::TempFolder temp;
  const std::string path = temp / "song.wav";
  StagedFile staged = StagedFile::Create(path);
  ASSERT_TRUE(staged.file().WriteAll("new", 3));
  // This makes a file appear at the name after the staged file was created.
  test::WriteWholeFile(path, "earlier");
  EXPECT_FALSE(staged.Commit(StagedFile::CommitMode::KeepExisting));
  // error() gives the errno of the last failure.
  EXPECT_EQ(staged.error(), EEXIST);
  // After a failed commit, Discard is still needed to remove the staged bytes.
  staged.Discard();
  EXPECT_EQ(test::ReadWholeFile(path), "earlier");
  EXPECT_EQ(test::FileNames(temp.Path()), std::vector<std::string>{"song.wav"});

  StagedFile fresh = StagedFile::Create(temp / "other.wav");
  ASSERT_TRUE(fresh.file().WriteAll("new", 3));
  ASSERT_TRUE(fresh.Commit(StagedFile::CommitMode::KeepExisting));
  EXPECT_EQ(test::ReadWholeFile(temp / "other.wav"), "new");
}

// Each way of renaming without replacing, also those for file systems this one is not:
// a free name is taken, and an existing name (a file, a link leading nowhere) is not.
TEST(StagedFile, EveryRenameWithoutReplacingRefusesAnExistingName) {
  struct Method {
    const char* name;
    int (*rename)(const std::string&, const std::string&);
  };
  // Each method is called directly, whatever the file system under temp supports.
  for (Method method : {Method{"renameat2", RenameWithoutReplacing}, Method{"link", RenameByLink},
                        Method{"look", RenameAfterLook}}) {
    SCOPED_TRACE(method.name);
    test::TempFolder temp;
    test::WriteWholeFile(temp / "staged", "new");
    test::WriteWholeFile(temp / "file", "earlier");
    // The dangling link's target does not exist, so a check that follows links would see no file
    // there; every method must still refuse the name.
    std::filesystem::create_symlink(temp / "nowhere", temp / "dangling");
    EXPECT_EQ(method.rename(temp / "staged", temp / "file"), EEXIST);
    EXPECT_EQ(method.rename(temp / "staged", temp / "dangling"), EEXIST);
    EXPECT_EQ(test::ReadWholeFile(temp / "file"), "earlier");
    // No method may create the link's target by writing through the link.
    EXPECT_FALSE(std::filesystem::exists(temp / "nowhere"));
    ASSERT_EQ(method.rename(temp / "staged", temp / "free"), 0);
    EXPECT_EQ(test::ReadWholeFile(temp / "free"), "new");
    EXPECT_FALSE(std::filesystem::exists(temp / "staged"));
  }
}

TEST(StagedFile, NewFilesGetTheUsualModeAndAGivenModeIsKept) {
  test::TempFolder temp;
  mode_t mask = umask(022);
  StagedFile fresh = StagedFile::Create(temp / "a");
  // Under umask 022, a new file ends with mode 0644, as 0666 minus the mask would give.
  ASSERT_TRUE(fresh.Commit());
  // A mode given explicitly is applied as it is.
  StagedFile kept = StagedFile::Create(temp / "b", 0600);
  ASSERT_TRUE(kept.Commit());
  // The old umask is restored before the checks, so a failed assertion cannot leave it changed.
  umask(mask);
  struct stat status {};
  ASSERT_EQ(stat((temp / "a").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
  ASSERT_EQ(stat((temp / "b").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(StagedFile, AFullDiskFailsTheWriteAndLeavesTheOldFile) {
  test::SmallDisk disk(uint64_t{64} * 1024);
  const std::string path = disk / "song.wav";
  test::WriteWholeFile(path, std::string(size_t{16} * 1024, 'o'));
  std::string block(size_t{8} * 1024, 'n');
  {
    test::FullDiskScope full(disk);
    StagedFile staged = StagedFile::Create(path);
    ASSERT_TRUE(staged.IsOpen());
    bool failed = false;
    // Thirty-two blocks of 8 KiB make 256 KiB, four times the 64 KiB disk, so a write must fail
    // before the loop ends.
    for (int i = 0; i < 32 && !failed; ++i) failed = !staged.file().WriteAll(block.data(), block.size());
    EXPECT_TRUE(failed);
  }
  // After the scope, the old 16 KiB remain and the staged file is gone.
  EXPECT_EQ(test::ReadWholeFile(path), std::string(size_t{16} * 1024, 'o'));
  EXPECT_EQ(test::FileNames(disk.Path()), std::vector<std::string>{"song.wav"});
}

TEST(StagedFile, AFolderThatCannotTakeFilesFailsTheCreation) {
  test::TempFolder temp;
  StagedFile missing = StagedFile::Create(temp / "no/such/folder/x");
  EXPECT_FALSE(missing.IsOpen());
  // The creation failure's errno is kept and returned by error().
  EXPECT_EQ(missing.error(), ENOENT);
}

// A writer killed before its commit leaves ".NAME.XXXXXX" behind; the next save of
// NAME removes such files once they are a day old, and nothing that only resembles one.
TEST(StagedFile, ACommitRemovesItsNamesLeftoversOlderThanADay) {
  test::TempFolder temp;
  // A folder and a link whose names match the pattern must survive the cleanup.
  std::filesystem::create_directory(temp / ".song.wav.Dir123");
  std::filesystem::create_symlink("song.wav", temp / ".song.wav.Lnk123");
  // Only .song.wav.aB3dE9 should go: it is a regular file, two days old, with exactly six letters
  // or digits after ".song.wav.". The others are too young, have five or seven characters, contain
  // a dash, or belong to another name or pattern.
  for (const char* name : {".song.wav.aB3dE9", ".song.wav.Young1", ".song.wav.abc12", ".song.wav.abc1234",
                           ".song.wav.ab-d12", ".other.wav.aB3dE9", "song.wav.aB3dE9", ".song.wav.lock"}) {
    test::WriteWholeFile(temp / name, "left");
  }
  const timespec twoDaysAgo{time(nullptr) - time_t{2} * 24 * 60 * 60, 0};
  const timespec times[2] = {twoDaysAgo, twoDaysAgo};
  for (const std::string& name : test::FileNames(temp.Path())) {
    if (name == ".song.wav.Young1") continue;
    // AT_SYMLINK_NOFOLLOW ages the link itself rather than its target, song.wav, which does not
    // exist yet.
    ASSERT_EQ(utimensat(AT_FDCWD, (temp / name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
  }
  std::vector<std::string> before = test::FileNames(temp.Path());

  StagedFile staged = StagedFile::Create(temp / "song.wav");
  ASSERT_TRUE(staged.Commit());
  std::vector<std::string> after = test::FileNames(temp.Path());
  std::erase(before, ".song.wav.aB3dE9");
  // The expected listing is the old one without the removed leftover, plus the committed song.wav.
  before.push_back("song.wav");
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
}

// Opening for reading must not wait for a writer that never comes, nor read a device.
TEST(File, ReadingRefusesWhatIsNotARegularFileAtOnce) {
  test::TempFolder temp;
  ASSERT_EQ(mkfifo((temp / "fifo").c_str(), 0644), 0);
  // The paths are a FIFO, a directory and a character device.
  for (const std::string& path : {temp / "fifo", temp.Path(), std::string("/dev/zero")}) {
    for (File::Mode mode : {File::Mode::Read, File::Mode::ReadWrite}) {
      // Opening runs on its own thread with a 5 s wait, so an open that blocks fails the test
      // instead of hanging it.
      auto opening = std::async(std::launch::async, [&] { return File::Open(path, mode); });
      ASSERT_EQ(opening.wait_for(std::chrono::seconds(5)), std::future_status::ready) << path;
      File file = opening.get();
      EXPECT_FALSE(file.IsOpen()) << path;
      EXPECT_TRUE(file.NotRegular()) << path;
      EXPECT_EQ(file.ErrorText(), "not a regular file");
    }
  }
}

}  // namespace
}  // namespace sonvarek

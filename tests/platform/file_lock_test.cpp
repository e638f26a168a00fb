/*
 * Tests a per-file lock that is taken on a hidden companion file, ".NAME.lock", placed beside the
 * named file after following symbolic links. The guarded file itself is never created. Each test
 * acquires the lock through FileLock::Acquire and checks IsHeld. The helper below probes the
 * companion with a second non-blocking flock to see whether another process would be shut out, so
 * the probes must come while the lock is held and again after Release.
 */
#include "platform/file_lock.h"

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "support/temp_folder.h"

namespace sonvarek {
namespace {

// Whether another process could take the companion's lock now: flock between two
// open files of one process conflicts as between two processes.
bool OthersCanLock(const std::string& companion) {
  // Opening without O_CREAT means a companion that does not exist counts as free, since nothing
  // can be holding it.
  int descriptor = open(companion.c_str(), O_RDWR | O_CLOEXEC);
  if (descriptor < 0) return true;
  bool free = flock(descriptor, LOCK_EX | LOCK_NB) == 0;
  close(descriptor);
  return free;
}

TEST(FileLock, HeldUntilItsLastHolderInTheThreadEnds) {
  test::TempFolder temp;
  const std::string companion = temp / ".disc.db.lock";
  FileLock outer = FileLock::Acquire(temp / "disc.db");
  ASSERT_TRUE(outer.IsHeld());
  EXPECT_FALSE(OthersCanLock(companion));
  {
    FileLock inner = FileLock::Acquire(temp / "disc.db");  // must not wait for itself
    EXPECT_TRUE(inner.IsHeld());
  }
  // The inner lock going out of scope must not drop the lock that the outer holder still owns.
  EXPECT_FALSE(OthersCanLock(companion));
  outer.Release();
  EXPECT_TRUE(OthersCanLock(companion));
  EXPECT_FALSE(std::filesystem::exists(temp / "disc.db"));  // the file itself is never made or touched
}

TEST(FileLock, AnotherThreadWaitsForTheHolder) {
  test::TempFolder temp;
  FileLock held = FileLock::Acquire(temp / "Settings.ini");
  std::atomic<bool> trying = false;
  std::atomic<bool> released = false;
  std::atomic<bool> gotItAfterTheRelease = false;
  std::thread other([&] {
    trying = true;
    FileLock mine = FileLock::Acquire(temp / "Settings.ini");
    gotItAfterTheRelease = mine.IsHeld() && released;
  });
  // The spin is bounded so that a thread that never starts cannot hang the test. Because released
  // is set only just before Release, a thread that got the lock while it was still held would read
  // false.
  for (int spins = 0; !trying && spins < 10'000'000; ++spins) std::this_thread::yield();
  released = true;
  held.Release();
  other.join();
  EXPECT_TRUE(gotItAfterTheRelease);
}

TEST(FileLock, EveryNameOfAFileSharesOneLock) {
  test::TempFolder temp;
  std::filesystem::create_directory(temp / "shared");
  // The link is relative, so it resolves inside temp to shared/cdplayer.ini, a file that does not
  // itself exist.
  std::filesystem::create_symlink("shared/cdplayer.ini", temp / "cdplayer.ini");
  FileLock throughLink = FileLock::Acquire(temp / "cdplayer.ini");
  ASSERT_TRUE(throughLink.IsHeld());
  // The companion lands beside the link's target, not beside the link.
  EXPECT_FALSE(OthersCanLock(temp / "shared/.cdplayer.ini.lock"));
  EXPECT_FALSE(std::filesystem::exists(temp / ".cdplayer.ini.lock"));
}

TEST(FileLock, NoFolderForTheCompanionHoldsNothingAndDoesNotWait) {
  test::TempFolder temp;
  EXPECT_FALSE(FileLock::Acquire(temp / "missing/disc.db").IsHeld());
  // A FIFO already sitting at the companion's name must make Acquire give up rather than block.
  ASSERT_EQ(mkfifo((temp / ".fifo.db.lock").c_str(), 0644), 0);
  EXPECT_FALSE(FileLock::Acquire(temp / "fifo.db").IsHeld());
}

}  // namespace
}  // namespace sonvarek

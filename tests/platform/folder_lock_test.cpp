/*
 * Tests a lock on a folder itself, taken with TryTake and held until the FolderLock holding it is
 * destroyed; no file is created in the folder. How another process sees the lock is checked by
 * forking a child that tries it and reports the result through its exit status.
 */
#include "platform/folder_lock.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_folder.h"

namespace sonvarek {
namespace {

// Whether another process could take the folder's lock now.
bool FreeForAnotherProcess(const std::string& folder) {
  pid_t child = fork();
  // The child leaves through _exit, so it runs none of the destructors or test teardown it
  // inherited from the parent.
  if (child == 0) _exit(FolderLock(folder).TryTake() ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FolderLock, OneHolderAtATimeUntilItGoesAndNoFileIsMade) {
  test::TempFolder temp;
  const std::string folder = temp.Path();
  {
    FolderLock first(folder);
    ASSERT_TRUE(first.TryTake());
    EXPECT_TRUE(first.TryTake());  // taking it again is still holding it
    // A second FolderLock in the same process is refused too, so the lock belongs to the object,
    // not to the process.
    EXPECT_FALSE(FolderLock(folder).TryTake());
    EXPECT_FALSE(FreeForAnotherProcess(folder));
    FolderLock moved = std::move(first);
    // The lock stays held across the move.
    EXPECT_FALSE(FreeForAnotherProcess(folder));
  }
  EXPECT_TRUE(FreeForAnotherProcess(folder));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(FolderLock, AFolderThatCannotBeOpenedStopsNobody) {
  test::TempFolder temp;
  FolderLock missing(temp / "missing");
  // A folder that cannot be opened reports the lock as taken, so the caller carries on without
  // one.
  EXPECT_TRUE(missing.TryTake());
}

}  // namespace
}  // namespace sonvarek

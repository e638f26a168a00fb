/*
 * Takes a non-blocking exclusive flock on an open folder. The constructor only opens the folder,
 * TryTake tries the lock, and Release, run by the destructor and by move assignment, closes the
 * descriptor and so frees the lock.
 */
#include "platform/folder_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace sonvarek {

FolderLock::FolderLock(const std::string& folder)
    : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), held_(std::exchange(other.held_, false)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    held_ = std::exchange(other.held_, false);
  }
  return *this;
}

FolderLock::~FolderLock() { Release(); }

bool FolderLock::TryTake() {
  // A folder that could not be opened, or a lock already held, counts as taken.
  if (fd_ < 0 || held_) return true;
  int result = 0;
  do {
    result = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    held_ = true;
    return true;
  }
  // Any failure but EWOULDBLOCK also counts as taken; held_ stays false, so the next call tries
  // again.
  return errno != EWOULDBLOCK;
}

void FolderLock::Release() {
  // Closing the only descriptor of the open folder releases its lock.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  held_ = false;
}

}  // namespace sonvarek

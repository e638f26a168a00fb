#pragma once

#include <string>
#include <string_view>

namespace sonvarek {

// An exclusive advisory lock (flock) over the read, change and write of one file,
// against other processes and other threads alike. Files are replaced by a rename,
// which would leave a lock on the file itself behind on the old inode; so the lock
// is on a hidden companion ".NAME.lock" beside the file (beside the file a symbolic
// link leads to, so that every name of one file shares one lock). The companion
// stays: removing it would let two writers lock two different files.
//
// A thread that holds the lock may take it again (a save inside a longer edit); the
// lock is released when the last of its holders ends.
class FileLock {
 public:
  FileLock() = default;
  // Waits until the lock of `path` is had. When the companion cannot be made or
  // opened (a folder that is missing or read-only), nothing is held and IsHeld() is
  // false: a write into that folder fails anyway, and says why.
  static FileLock Acquire(std::string_view path);
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { Release(); }

  bool IsHeld() const { return !lockPath_.empty(); }
  void Release();

 private:
  explicit FileLock(std::string lockPath) : lockPath_(std::move(lockPath)) {}

  std::string lockPath_;
};

}  // namespace sonvarek

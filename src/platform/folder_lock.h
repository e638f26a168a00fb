#pragma once

#include <string>

namespace sonvarek {

// An advisory lock (flock) on a folder, released when the object goes or the process
// ends, however it ends. No file is made for it. One holder at a time, across
// processes and within one.
class FolderLock {
 public:
  FolderLock() = default;
  // Opens `folder` for locking; nothing is taken yet.
  explicit FolderLock(const std::string& folder);
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

  // Takes the lock without waiting. False only while another holder has it: a folder
  // that cannot be opened, or whose file system keeps no locks, counts as taken, so
  // that such a folder never stops its user.
  bool TryTake();

 private:
  void Release();

  int fd_ = -1;
  bool held_ = false;
};

}  // namespace sonvarek

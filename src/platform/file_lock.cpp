#include "platform/file_lock.h"

#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "platform/staged_file.h"

namespace sonvarek {
namespace {

std::string CompanionOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + name + ".lock";
}

// flock conflicts between two descriptors of one process as between two processes,
// so a thread taking its own lock again would wait for itself. The locks this process
// holds are kept here: its own thread counts one more hold, another thread waits.
struct Holder {
  std::thread::id owner;
  int descriptor = -1;
  int depth = 1;
};

struct HeldLocks {
  std::mutex mutex;
  std::condition_variable released;
  std::map<std::string, Holder> byPath;
};

HeldLocks& Held() {
  static HeldLocks held;
  return held;
}

// A regular file only: a FIFO or device planted under the companion's name is no lock.
int OpenCompanion(const std::string& lockPath) {
  int descriptor = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
  if (descriptor < 0) return -1;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return -1;
  }
  int result = 0;
  while ((result = ::flock(descriptor, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (result != 0) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

}  // namespace

FileLock FileLock::Acquire(std::string_view path) {
  std::string lockPath = CompanionOf(PathThroughLinks(path));
  HeldLocks& held = Held();
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock guard(held.mutex);
  held.released.wait(guard, [&] {
    auto it = held.byPath.find(lockPath);
    return it == held.byPath.end() || it->second.owner == self;
  });
  if (auto it = held.byPath.find(lockPath); it != held.byPath.end()) {
    ++it->second.depth;
    return FileLock(std::move(lockPath));
  }
  // Claimed before waiting for other processes, so this process's other threads queue
  // behind it instead of on a descriptor of their own.
  held.byPath[lockPath] = Holder{self};
  guard.unlock();
  int descriptor = OpenCompanion(lockPath);
  guard.lock();
  if (descriptor < 0) {
    held.byPath.erase(lockPath);
    held.released.notify_all();
    return FileLock();
  }
  held.byPath[lockPath].descriptor = descriptor;
  return FileLock(std::move(lockPath));
}

FileLock::FileLock(FileLock&& other) noexcept : lockPath_(std::exchange(other.lockPath_, {})) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    lockPath_ = std::exchange(other.lockPath_, {});
  }
  return *this;
}

void FileLock::Release() {
  if (lockPath_.empty()) return;
  HeldLocks& held = Held();
  std::lock_guard guard(held.mutex);
  auto it = held.byPath.find(lockPath_);
  lockPath_.clear();
  if (it == held.byPath.end() || --it->second.depth > 0) return;
  ::close(it->second.descriptor);  // closing the last descriptor releases the flock
  held.byPath.erase(it);
  held.released.notify_all();
}

}  // namespace sonvarek

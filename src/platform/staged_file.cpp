#include "platform/staged_file.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace sonvarek {
namespace {

// File names are at most 255 bytes; the hidden name adds a dot and ".XXXXXX".
constexpr size_t kMaxStagedNameStem = 240;

std::string FolderOf(std::string_view path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? std::string("./") : std::string(path.substr(0, slash + 1));
}

std::string NameOf(std::string_view path) {
  size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string RandomSuffix() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937 generator(std::random_device{}());
  std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
  std::string suffix(6, ' ');
  for (char& c : suffix) c = kLetters[pick(generator)];
  return suffix;
}

// A folder's entries reach the disk only when the folder itself is flushed.
void SyncFolder(const std::string& folder) {
  int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

constexpr size_t kSuffixLength = 6;
constexpr time_t kStaleSeconds = time_t{24} * 60 * 60;

bool IsSuffixLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// `name` is `prefix` and a suffix of the kind RandomSuffix makes.
bool IsStagedName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + kSuffixLength || !name.starts_with(prefix)) return false;
  for (char c : name.substr(prefix.size())) {
    if (!IsSuffixLetter(c)) return false;
  }
  return true;
}

// A writer killed between Create and Commit leaves its staged file behind, and no
// later run would ever find it. Only plain files of this exact naming count, and only
// old ones: a younger one may belong to a writer still at work.
void RemoveStaleStagedFiles(const std::string& folder, std::string_view prefix) {
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), ::closedir);
  if (!directory) return;
  const int folderDescriptor = ::dirfd(directory.get());
  const time_t staleBefore = std::time(nullptr) - kStaleSeconds;
  while (const dirent* entry = ::readdir(directory.get())) {
    if (!IsStagedName(entry->d_name, prefix)) continue;
    struct stat status {};
    if (::fstatat(folderDescriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(status.st_mode) && status.st_mtime < staleBefore) ::unlinkat(folderDescriptor, entry->d_name, 0);
  }
}

}  // namespace

StagedFile StagedFile::Create(std::string_view finalPath) {
  StagedFile staged;
  staged.finalPath_ = std::string(finalPath);
  const std::string stem = FolderOf(finalPath) + "." + NameOf(finalPath).substr(0, kMaxStagedNameStem) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = stem + RandomSuffix();
    // A new file only: never take over a file that another writer is staging.
    File file = File::Open(candidate, File::Mode::CreateNew);
    if (file.IsOpen()) {
      staged.file_ = std::move(file);
      staged.stagingPath_ = candidate;
      return staged;
    }
    if (file.error() != EEXIST) {
      staged.error_ = file.error();
      return staged;
    }
  }
  staged.error_ = EEXIST;
  return staged;
}

StagedFile StagedFile::Create(std::string_view finalPath, mode_t mode) {
  StagedFile staged = Create(finalPath);
  if (staged.IsOpen() && ::fchmod(staged.file_.descriptor(), mode & 07777) != 0) {
    staged.Fail(errno);
    staged.Discard();
  }
  return staged;
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : file_(std::move(other.file_)),
      finalPath_(std::move(other.finalPath_)),
      stagingPath_(std::exchange(other.stagingPath_, {})),
      error_(other.error_) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    Discard();
    file_ = std::move(other.file_);
    finalPath_ = std::move(other.finalPath_);
    stagingPath_ = std::exchange(other.stagingPath_, {});
    error_ = other.error_;
  }
  return *this;
}

bool StagedFile::Fail(int error) {
  error_ = error;
  return false;
}

bool StagedFile::Close() {
  if (!file_.IsOpen()) return true;
  return file_.Close() || Fail(file_.error());
}

int RenameAfterLook(const std::string& from, const std::string& to) {
  struct stat status {};
  if (::lstat(to.c_str(), &status) == 0) return EEXIST;
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int RenameByLink(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

int RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int refused = errno;
  if (refused != EINVAL && refused != ENOSYS && refused != EOPNOTSUPP) return refused;
  const int linked = RenameByLink(from, to);
  // vfat and the like: no hard links, but the rename itself works.
  if (linked == EPERM || linked == EOPNOTSUPP || linked == ENOSYS) return RenameAfterLook(from, to);
  return linked;
}

bool StagedFile::Commit(CommitMode mode) {
  if (!IsOpen()) return Fail(error_ != 0 ? error_ : EBADF);
  if (!Close()) return false;
  // Flushed once, through a fresh descriptor: the staged file may have been
  // rewritten by path since it was closed (tags, scaling), even replaced.
  File written = File::Open(stagingPath_, File::Mode::Read);
  if (!written.IsOpen() || !written.Sync()) return Fail(written.error());
  written.Close();
  if (mode == CommitMode::KeepExisting) {
    if (int error = RenameWithoutReplacing(stagingPath_, finalPath_); error != 0) return Fail(error);
  } else if (std::rename(stagingPath_.c_str(), finalPath_.c_str()) != 0) {
    return Fail(errno);
  }
  const std::string stagedName = NameOf(std::exchange(stagingPath_, {}));
  const std::string folder = FolderOf(finalPath_);
  SyncFolder(folder);
  RemoveStaleStagedFiles(folder, std::string_view(stagedName).substr(0, stagedName.size() - kSuffixLength));
  return true;
}

void StagedFile::Discard() {
  file_.Close();
  if (stagingPath_.empty()) return;
  std::error_code ignored;  // a leftover temporary file never takes the final name; nothing to report
  std::filesystem::remove(stagingPath_, ignored);
  stagingPath_.clear();
}

std::string PathThroughLinks(std::string_view path) {
  std::filesystem::path current(path);
  // 40 links in a row is where the system itself gives up (ELOOP).
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code error;
    if (!std::filesystem::is_symlink(current, error)) break;
    std::filesystem::path target = std::filesystem::read_symlink(current, error);
    if (error) break;
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return current.string();
}

}  // namespace sonvarek

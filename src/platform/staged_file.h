#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/file.h"

namespace sonvarek {

// An output file that appears under its final name whole or not at all. It is
// written into a hidden temporary file beside the final name (same folder, so the
// rename cannot cross file systems) and renamed over the final name by Commit,
// after every byte was flushed to disk. Destroying or discarding an uncommitted
// file removes the temporary file, so whatever had the final name before stays
// exactly as it was, and two writers of one name never mix their bytes: the last
// commit wins with a whole file, or, committed with KeepExisting, the first one does.
class StagedFile {
 public:
  // What Commit does when the final name exists (a file, a link, anything).
  enum class CommitMode {
    Replace,       // the staged file takes the name
    KeepExisting,  // Commit fails with EEXIST and the existing file stays as it was
  };

  StagedFile() = default;
  // Creates the temporary file for `finalPath`. Its permissions are those a new file
  // gets (0666 less the umask), or `mode` when given (to keep an existing file's).
  // IsOpen() is false after a failure, with error()/ErrorText() saying why.
  static StagedFile Create(std::string_view finalPath);
  static StagedFile Create(std::string_view finalPath, mode_t mode);
  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile() { Discard(); }

  bool IsOpen() const { return !stagingPath_.empty(); }
  File& file() { return file_; }
  const std::string& finalPath() const { return finalPath_; }
  // Where the bytes are until Commit: steps that work on a file by its path
  // (tagging, scaling) use this one.
  const std::string& stagingPath() const { return stagingPath_; }

  // Closes the open file, keeping it staged for work by path. A write error that
  // shows at close is reported here.
  bool Close();
  // Close (if still open), flush the staged file to disk (a write error that shows
  // only then is reported here), rename it over the final name, flush the folder.
  // Then the staged files of the same name that a killed writer left in the folder
  // and that are more than a day old are removed; nothing else is touched.
  bool Commit(CommitMode mode = CommitMode::Replace);
  // Removes the temporary file; the final name is not touched.
  void Discard();

  int error() const { return error_; }
  std::string ErrorText() const { return SystemErrorText(error_); }

 private:
  bool Fail(int error);

  File file_;
  std::string finalPath_;
  std::string stagingPath_;
  int error_ = 0;
};

// The file that a write to `path` replaces: `path` itself, or the file its symbolic
// link (or chain of links) leads to, so that the link stays a link and its target
// gets the new contents. A link that leads nowhere gives the name it leads to.
std::string PathThroughLinks(std::string_view path);

// Renames `from` to `to` unless `to` exists: 0, or the errno (EEXIST when it exists).
// Where the file system cannot refuse in the rename itself, a hard link does it; where
// it has no hard links either, a look just before the rename is the best there is.
int RenameWithoutReplacing(const std::string& from, const std::string& to);

// The fallbacks of RenameWithoutReplacing, for tests on file systems that never need them.
int RenameByLink(const std::string& from, const std::string& to);
int RenameAfterLook(const std::string& from, const std::string& to);

}  // namespace sonvarek

/*
 * Holds the file handling that every conversion step calls: choosing the WAV an encoder reads,
 * committing a staged output, checking free space and removing a rip's temporary WAV. Each failure
 * is written to the batch log before false or 0 is returned, so callers only pass the result on.
 */
#include "jobs/step_files.h"

#include <cerrno>
#include <filesystem>

#include "core/output_naming.h"
#include "jobs/job_log.h"
#include "jobs/log_formats.h"

namespace sonvarek {

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  // With the error_code overload, a path that does not exist sets the error, so a not-yet-written
  // output counts as a different file.
  return std::filesystem::equivalent(a, b, error) && !error;
}

std::string InputPathOf(const ConversionBatch& batch, const ConversionJob& job) {
  if (batch.fromFiles()) return job.sourceName;
  if (batch.noTemporaryFile()) return job.outputPath;  // the WAV the extraction just made
  return batch.temporaryPath;
}

int LogFileError(const ConversionBatch& batch, const std::string& errorText) {
  batch.Log(FileErrorLine(errorText));
  return 0;
}

bool CommitOutput(const ConversionBatch& batch, StagedFile& staged) {
  if (staged.Commit(batch.CommitMode())) return true;
  // EEXIST from Commit means another file took the final name after the batch looked. It gets its
  // own log line instead of the system's error text.
  if (staged.error() == EEXIST) {
    batch.Log(FormatLogLine(logformat::kErrorOutputAppeared, staged.finalPath()));
  } else {
    LogFileError(batch, staged.ErrorText());
  }
  return false;
}

bool HasFreeSpaceFor(const ConversionBatch& batch, std::string_view path, uint64_t requiredBytes) {
  FreeSpaceCheck space = CheckFreeDiskSpace(path, requiredBytes, *batch.diskSpace);
  if (!space.enough) batch.Log(FormatLogLine(logformat::kErrorNotEnoughSpace, space.folder));
  return space.enough;
}

bool RemoveTemporaryWav(ConversionBatch& batch, std::string& errorText) {
  if (batch.noTemporaryFile() || batch.temporaryPath.empty()) return true;
  std::error_code error;
  std::filesystem::remove(batch.temporaryPath, error);  // a file already gone needs no deleting
  if (error) errorText = error.message();
  return !error;
}

}  // namespace sonvarek

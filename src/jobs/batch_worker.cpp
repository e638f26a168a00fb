#include "jobs/batch_worker.h"

#include <chrono>

#include "jobs/job_log.h"
#include "jobs/job_steps.h"
#include "jobs/log_formats.h"
#include "jobs/output_clash.h"
#include "jobs/parallel_batch.h"
#include "jobs/step_files.h"
#include "platform/folder_lock.h"
#include "platform/folders.h"
#include "platform/staged_file.h"
#include "platform/thread_priority.h"

namespace sonvarek {
namespace {

// Both ends carry the batch's end: a failure says why, a success what it made.
void End(ConversionBatch& batch, bool succeeded) {
  if (batch.progressWindow == nullptr) return;
  if (!succeeded && batch.failure.empty()) batch.failure = batch.FailureReason();
  batch.progressWindow->Send(
      {succeeded ? Message::BatchSucceeded : Message::BatchFailed, 0, 0, {}, MakeBatchEnd(batch)});
}

// A rip's look-up, log and CUE sheet come last, also after a failure or a cancel: the
// log then says what went wrong. A log that cannot be written fails the batch.
void EndRip(ConversionBatch& batch, const StepTable& steps, bool succeeded) {
  if (batch.kind == BatchKind::CdRip && steps.finishRip && steps.finishRip(batch) == 0) {
    succeeded = false;
  }
  End(batch, succeeded);
}

JobOutcome RipJob(ConversionBatch& batch, const StepTable& steps) {
  TemporaryWavOfJob temporary(batch);
  JobOutcome outcome = ReadRipTrack(batch, steps);
  if (outcome == JobOutcome::Done) outcome = EncodeRipTrack(batch, steps);
  NoteTrackOutcome(batch, outcome);
  return outcome;
}

bool WritesIntoOutputFolder(BatchKind kind) { return kind != BatchKind::Normalize; }

// A folder we cannot write into fails the batch before a track is read, not after
// the first track was read in vain. The test is a real file, since permissions
// alone do not tell (read-only mounts, root).
bool OutputFolderWritable(const ConversionBatch& batch) {
  const std::string& folder = batch.settings.effectiveOutputFolder;
  MakeSureDirectoryPathExists(folder);
  StagedFile probe = StagedFile::Create(WithOneTrailingSlash(folder) + "write-test");
  if (probe.IsOpen()) return true;
  batch.Log(FormatLogLine(logformat::kErrorOutputFolderNotWritable, folder, probe.ErrorText()));
  return false;
}

// Checks that need no track read and no file opened; false after the log line.
bool Preflight(ConversionBatch& batch, BatchKind kind) {
  // Said first: two long names cut alike are a clash the user would not understand.
  for (const std::string& path : CutOutputPaths(batch, kind)) batch.Log(FormatLogLine(logformat::kNameCut, path));
  if (std::optional<InputOverwrite> overwrite = FindInputOverwrite(batch, kind)) {
    batch.Log(FormatLogLine(logformat::kErrorOutputIsInput, overwrite->output));
    return false;
  }
  if (std::optional<OutputClash> clash = FindOutputClash(batch, kind)) {
    batch.Log(FormatLogLine(logformat::kErrorOutputClash, clash->firstSource, clash->secondSource, clash->path));
    return false;
  }
  return !WritesIntoOutputFolder(kind) || batch.jobs.empty() || OutputFolderWritable(batch);
}

// Whoever made the batch asked the user; a batch that still finds outputs existing was
// not allowed to replace them, and fails before it reads anything.
bool NoOutputExists(const ConversionBatch& batch, BatchKind kind) {
  if (batch.existingOutputs != ExistingOutputs::Refuse) return true;
  const ExistingOutputFiles existing = FindExistingOutputs(batch, kind);
  if (existing.empty()) return true;
  batch.Log(FormatLogLine(logformat::kErrorOutputsExist, ExistingOutputsText(batch, existing)));
  return false;
}

// Two rips into one folder at once would mix their tracks, logs and CUE sheets: a rip
// holds its output folder's lock until its end, and one that finds the lock taken
// waits, cancellable, for the other to end rather than fail a rip the user asked for.
// False once the user cancelled the wait.
bool TakeOutputFolder(ConversionBatch& batch, FolderLock& lock) {
  lock = FolderLock(batch.settings.effectiveOutputFolder);
  if (lock.TryTake()) return true;
  batch.Log(FormatLogLine(logformat::kWaitingForOutputFolder, batch.settings.effectiveOutputFolder));
  while (!lock.TryTake()) {
    if (batch.cancelEvent->WaitFor(std::chrono::milliseconds(250))) return !batch.StopIfCancelled();
  }
  return true;
}

JobsEnd RunSideBySide(ConversionBatch& batch, const StepTable& steps, size_t workers) {
  if (batch.kind == BatchKind::CdRip) return RunRipPipeline(batch, steps, workers);
  return RunFilesSideBySide(batch, steps, workers);
}

// After a failure the user learns which jobs of the batch were never started.
void LogJobsNotDone(const ConversionBatch& batch) {
  std::string names;
  for (size_t i = batch.currentJob + 1; i < batch.jobs.size(); ++i) {
    names += (names.empty() ? "" : ", ") + batch.jobs[i].sourceName;
  }
  if (!names.empty()) batch.Log(FormatLogLine(logformat::kNotDone, names));
}

}  // namespace

void RunBatch(ConversionBatch& batch, const StepTable& steps) {
  const BatchKind kind = batch.kind;
  if (!Preflight(batch, kind)) return End(batch, false);
  FolderLock outputFolder;
  if (kind == BatchKind::CdRip && !batch.jobs.empty() && !TakeOutputFolder(batch, outputFolder)) {
    return End(batch, true);  // cancelled while waiting: nothing was read
  }
  // Looked at once the folder is ours: a rip that held it until now may have made them.
  if (!NoOutputExists(batch, kind)) return End(batch, false);
  const size_t workers = WorkerCount(batch);
  if (workers > 1) return EndRip(batch, steps, RunSideBySide(batch, steps, workers) != JobsEnd::Failed);
  batch.done.assign(batch.jobs.size(), false);
  for (batch.currentJob = 0; batch.currentJob < batch.jobs.size(); ++batch.currentJob) {
    const JobOutcome outcome = kind == BatchKind::CdRip ? RipJob(batch, steps) : RunFileJob(batch, steps);
    if (outcome == JobOutcome::Failed) {
      batch.failure = batch.FailureReason();  // before the lines about what was not done
      LogJobsNotDone(batch);
      return EndRip(batch, steps, false);
    }
    if (outcome == JobOutcome::Cancelled) return EndRip(batch, steps, true);
    batch.done[batch.currentJob] = true;
  }
  EndRip(batch, steps, true);
}

int NiceForThreadPriority(int32_t& threadPriority) {
  if (threadPriority < 0 || threadPriority > 4) threadPriority = 2;
  static constexpr int kNice[] = {10, 5, 0, -5, -10};
  return kNice[threadPriority];
}

bool BatchRunner::Start(std::unique_ptr<ConversionBatch> batch, StepTable steps, int nice) {
  if (running_.load()) return false;
  if (worker_.joinable()) worker_.join();
  running_.store(true);
  finished_.Reset();
  worker_ = std::thread([this, owned = std::move(batch), steps = std::move(steps), nice]() mutable {
    SetCurrentThreadNice(nice);
    RunBatch(*owned, steps);
    owned.reset();
    running_.store(false);
    finished_.Set();
  });
  return true;
}

bool BatchRunner::WaitFor(std::chrono::milliseconds timeout) { return finished_.WaitFor(timeout); }

void BatchRunner::Wait() {
  if (worker_.joinable()) worker_.join();
}

}  // namespace sonvarek

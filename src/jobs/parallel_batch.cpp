#include "jobs/parallel_batch.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "jobs/job_log.h"
#include "jobs/job_message_sink.h"
#include "jobs/log_formats.h"

namespace sonvarek {
namespace {

// The batch as each of its jobs sees it, without the jobs themselves, which each run
// copies one of: copying them all for every job would cost a long batch dearly.
ConversionBatch ShapeOf(ConversionBatch& batch) {
  std::vector<ConversionJob> jobs = std::move(batch.jobs);
  ConversionBatch shape = batch;
  batch.jobs = std::move(jobs);
  shape.currentJob = 0;
  shape.done.clear();
  shape.cancelled = false;
  shape.temporaryPath.clear();
  shape.failure.clear();
  shape.firstErrorLine.clear();
  shape.lastLogLine.clear();
  return shape;
}

// One job run apart from its batch, on a copy of it that holds only this job and whose
// messages reach the windows marked with the job. A rip's temporary WAV file goes with it.
class JobRun {
 public:
  JobRun(const ConversionBatch& shape, ConversionJob job, size_t index, size_t jobCount)
      : batch_(shape),
        progress_(shape.progressWindow, index, jobCount),
        log_(shape.mainWindow, index, jobCount),
        temporary_(batch_) {
    batch_.jobs.push_back(std::move(job));
    batch_.firstJob = index;
    if (batch_.progressWindow != nullptr) batch_.progressWindow = &progress_;
    if (batch_.mainWindow != nullptr) batch_.mainWindow = &log_;
  }
  JobRun(const JobRun&) = delete;
  JobRun& operator=(const JobRun&) = delete;

  ConversionBatch& batch() { return batch_; }
  size_t index() const { return batch_.firstJob; }

  // The batch window learns that the job left the running ones.
  void SendEnd(JobOutcome outcome) {
    JobEndCode code = JobEndCode::Done;
    if (outcome == JobOutcome::Failed) code = JobEndCode::Failed;
    if (outcome == JobOutcome::Cancelled) code = JobEndCode::Cancelled;
    if (batch_.progressWindow == nullptr) return;
    batch_.progressWindow->Send(
        {Message::JobPhase, Wire(JobPhaseCode::JobEnds), Wire(code), batch_.jobs.front().sourceName, {}});
  }

 private:
  ConversionBatch batch_;
  JobMessageSink progress_;
  JobMessageSink log_;
  TemporaryWavOfJob temporary_;
};

// Which jobs of the batch have started and how they ended, shared by its workers.
class JobBoard {
 public:
  explicit JobBoard(ConversionBatch& batch) : batch_(batch), shape_(ShapeOf(batch)), ends_(batch.jobs.size()) {}

  // The next job to start, in the batch's order; none once all started, a job failed
  // or the user cancelled.
  std::unique_ptr<JobRun> Take() {
    std::lock_guard lock(mutex_);
    if (failed_ || batch_.CancelRequested() || next_ >= batch_.jobs.size()) return nullptr;
    const size_t index = next_++;
    return std::make_unique<JobRun>(shape_, batch_.jobs[index], index, batch_.jobs.size());
  }

  // The job's record goes back into the batch, as its steps left it.
  void End(JobRun& run, JobOutcome outcome) {
    run.SendEnd(outcome);
    std::lock_guard lock(mutex_);
    const size_t index = run.index();
    batch_.jobs[index] = run.batch().CurrentJob();
    ends_[index] = outcome;
    if (run.batch().cancelled) sawCancel_ = true;
    if (outcome != JobOutcome::Failed) return;
    failed_ = true;
    failures_.emplace_back(index, run.batch().FailureReason());
  }

  // Once every worker has ended: the batch's record of what was done.
  JobsEnd Finish();

 private:
  void LogWhatWasDone(bool allDone);

  std::mutex mutex_;
  ConversionBatch& batch_;
  const ConversionBatch shape_;
  size_t next_ = 0;
  std::vector<std::optional<JobOutcome>> ends_;
  std::vector<std::pair<size_t, std::string>> failures_;
  bool failed_ = false;
  bool sawCancel_ = false;
};

std::string JoinedNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

void JobBoard::LogWhatWasDone(bool allDone) {
  if (allDone) return;
  std::vector<std::string> done;
  std::vector<std::string> notDone;
  for (size_t i = 0; i < ends_.size(); ++i) {
    // A failed job's own lines say what became of it.
    if (ends_[i] == JobOutcome::Failed) continue;
    (ends_[i] == JobOutcome::Done ? done : notDone).push_back(batch_.jobs[i].sourceName);
  }
  if (!done.empty()) batch_.Log(FormatLogLine(logformat::kDone, JoinedNames(done)));
  if (!notDone.empty()) batch_.Log(FormatLogLine(logformat::kNotDone, JoinedNames(notDone)));
}

JobsEnd JobBoard::Finish() {
  std::lock_guard lock(mutex_);
  batch_.done.assign(ends_.size(), false);
  bool allDone = true;
  for (size_t i = 0; i < ends_.size(); ++i) {
    batch_.done[i] = ends_[i] == JobOutcome::Done;
    allDone = allDone && batch_.done[i];
  }
  batch_.currentJob = batch_.jobs.size();
  LogWhatWasDone(allDone);
  if (failed_) {
    // The batch fails for the first of its jobs that failed, in the batch's order.
    size_t first = failures_.front().first;
    batch_.failure = failures_.front().second;
    for (const auto& [index, reason] : failures_) {
      if (index < first) {
        first = index;
        batch_.failure = reason;
      }
    }
    return JobsEnd::Failed;
  }
  // A cancel that came between two jobs stopped the batch as well as one a step saw.
  if (sawCancel_ || !allDone) {
    batch_.cancelled = true;
    return JobsEnd::Cancelled;
  }
  return JobsEnd::AllDone;
}

// The tracks a rip has read and not yet encoded, and how many are between the start of
// their reading and the end of their encoding.
class ReadTracks {
 public:
  explicit ReadTracks(size_t limit) : limit_(limit) {}

  // Waits until another track may be read; false once the user cancelled meanwhile.
  bool WaitForRoom(const ManualResetEvent& cancel) {
    std::unique_lock lock(mutex_);
    // Polled: the cancel event has no way to wake this wait.
    while (inFlight_ >= limit_) {
      if (cancel.IsSet()) return false;
      changed_.wait_for(lock, std::chrono::milliseconds(50));
    }
    ++inFlight_;
    return true;
  }
  void Push(std::unique_ptr<JobRun> run) {
    std::lock_guard lock(mutex_);
    ready_.push_back(std::move(run));
    changed_.notify_all();
  }
  // The next track read, in the order read; none once the reading ended and all were taken.
  std::unique_ptr<JobRun> Pop() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !ready_.empty() || closed_; });
    if (ready_.empty()) return nullptr;
    std::unique_ptr<JobRun> run = std::move(ready_.front());
    ready_.pop_front();
    return run;
  }
  void Ended() {
    std::lock_guard lock(mutex_);
    --inFlight_;
    changed_.notify_all();
  }
  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<JobRun>> ready_;
  size_t limit_;
  size_t inFlight_ = 0;
  bool closed_ = false;
};

// A track read before the user cancelled is not encoded after it.
void EncodeReadTracks(ReadTracks& tracks, JobBoard& board, const StepTable& steps) {
  while (std::unique_ptr<JobRun> run = tracks.Pop()) {
    ConversionBatch& batch = run->batch();
    const JobOutcome outcome = batch.CancelRequested() ? JobOutcome::Cancelled : EncodeRipTrack(batch, steps);
    NoteTrackOutcome(batch, outcome);
    board.End(*run, outcome);
    run.reset();  // its temporary WAV file with it, before another track is read
    tracks.Ended();
  }
}

void ReadAllTracks(ReadTracks& tracks, JobBoard& board, const ConversionBatch& batch, const StepTable& steps) {
  while (tracks.WaitForRoom(*batch.cancelEvent)) {
    std::unique_ptr<JobRun> run = board.Take();
    if (!run) {
      tracks.Ended();
      return;
    }
    const JobOutcome read = ReadRipTrack(run->batch(), steps);
    if (read == JobOutcome::Done) {
      tracks.Push(std::move(run));
      continue;
    }
    NoteTrackOutcome(run->batch(), read);
    board.End(*run, read);
    run.reset();
    tracks.Ended();
  }
}

}  // namespace

JobsEnd RunFilesSideBySide(ConversionBatch& batch, const StepTable& steps, size_t workers) {
  JobBoard board(batch);
  {
    std::vector<std::jthread> threads;
    for (size_t i = 0; i < workers; ++i) {
      threads.emplace_back([&board, &steps] {
        while (std::unique_ptr<JobRun> run = board.Take()) board.End(*run, RunFileJob(run->batch(), steps));
      });
    }
  }
  return board.Finish();
}

JobsEnd RunRipPipeline(ConversionBatch& batch, const StepTable& steps, size_t encoders) {
  JobBoard board(batch);
  ReadTracks tracks(encoders + 1);
  {
    std::vector<std::jthread> threads;
    for (size_t i = 0; i < encoders; ++i) {
      threads.emplace_back([&tracks, &board, &steps] { EncodeReadTracks(tracks, board, steps); });
    }
    ReadAllTracks(tracks, board, batch, steps);
    tracks.Close();
  }
  return board.Finish();
}

}  // namespace sonvarek

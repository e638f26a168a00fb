/*
 * Models the batch progress window. It turns worker messages into the title, panes, progress lines
 * and button text that a view draws, and returns the messages to send back. Initialise picks the
 * first pane and returns the StartWorker message. Handle sends messages that name a job down the
 * side-by-side path (StartJob, StartJobPhase, EndJob, ShowRunningJobs) and all others down the
 * one-at-a-time path (ShowJob, StartPhase, TakeProgress). Both paths fold progress into one batch
 * share, in thousandths, which ShowBatchShare never lowers. Finish and Fail end the window;
 * PressButton aborts first and closes on a later press.
 */
#include "jobs/batch_window_model.h"

#include <algorithm>
#include <chrono>

#include "core/string_table.h"
#include "core/text_format.h"
#include "jobs/progress_display.h"
#include "platform/ticks.h"

namespace sonvarek {
namespace {

// Every kind except a rip and a normalisation encodes files; those two use the extract pane.
bool EncodesFiles(BatchKind kind) {
  return kind != BatchKind::CdRip && kind != BatchKind::Normalize;
}

const char* EncodingGroupText(int64_t encoder) {
  if (encoder == Wire(EncoderCode::Ogg)) return text::kGroupEncodingOgg;
  if (encoder == Wire(EncoderCode::Flac)) return text::kGroupEncodingFlac;
  if (encoder == Wire(EncoderCode::Opus)) return text::kGroupEncodingOpus;
  // Any encoder code not matched above reads as MP3.
  return text::kGroupEncodingMp3;
}

const char* DecodingGroupText(int64_t decoder) {
  if (decoder == Wire(DecoderCode::Flac)) return text::kGroupDecodingFlac;
  if (decoder == Wire(DecoderCode::OggVorbis)) return text::kGroupDecodingOgg;
  if (decoder == Wire(DecoderCode::Opus)) return text::kGroupDecodingOpus;
  // Any other decoder code gets the generic decoding text.
  return text::kGroupDecoding;
}

// What a job's line says from its start until a phase of it is announced; a rip's job
// starts with its extraction.
const char* FirstGroupText(BatchKind kind) {
  switch (kind) {
    case BatchKind::CdRip: return text::kGroupExtracting;
    case BatchKind::Decode: return text::kGroupDecoding;
    case BatchKind::Normalize: return text::kGroupSeekingPeak;
    case BatchKind::EncodeOgg: return text::kGroupEncodingOgg;
    case BatchKind::EncodeFlac: return text::kGroupEncodingFlac;
    case BatchKind::EncodeOpus: return text::kGroupEncodingOpus;
    case BatchKind::EncodeMp3: break;
  }
  return text::kGroupEncodingMp3;
}

// A message about one job of a batch that runs jobs side by side.
bool IsJobMessage(const WindowMessage& message) {
  // A negative job index marks a message of a one-at-a-time batch, which takes the batch path.
  if (message.job < 0) return false;
  switch (message.id) {
    case Message::JobPhase:
    case Message::EncodePhase:
    case Message::DecodePhase:
    case Message::ExtractProgress:
    // Only phase and progress messages are per job; BatchSucceeded and the others take the batch
    // path even when they carry a job index.
    case Message::EncodeProgress: return true;
    default: return false;
  }
}

// The time left is said only once this share of the batch is done and this much time
// has passed: before, a drive spinning up or a first short file would make it nonsense.
constexpr int64_t kThousandthsBeforeEstimate = 20;
constexpr int64_t kMillisecondsBeforeEstimate = 3000;

void ApplyProgress(ProgressPane& pane, int64_t thousandths, int64_t elapsedMs) {
  ProgressText progress = FormatProgress(thousandths, elapsedMs);
  pane.elapsed = progress.elapsed;
  if (progress.estimated) pane.estimated = *progress.estimated;
  pane.barPercent = progress.barPercent;
  pane.percentText = progress.percentText;
}

std::string TimeLeft(int64_t thousandthsDone, int64_t elapsedMs) {
  // No estimate before 20 thousandths are done and 3000 ms have passed, and none once the batch is
  // complete.
  if (thousandthsDone < kThousandthsBeforeEstimate || elapsedMs < kMillisecondsBeforeEstimate) return {};
  if (thousandthsDone >= 1000) return {};
  // Rounded up: a batch still running never claims no time left.
  const int64_t seconds = (elapsedMs * (1000 - thousandthsDone) / thousandthsDone + 999) / 1000;
  return FormatText(text::kProgressTimeFormat, static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
}

}  // namespace

MillisecondClock SteadyMillisecondClock() {
  return [] {
    // Only differences between these values are used, measured from startMs_.
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch()).count();
  };
}

// A phase count below 1 is raised to 1, so the divisions by phasesPerJob_ never divide by zero.
BatchWindowModel::BatchWindowModel(BatchKind kind, int total, int phasesPerJob, MillisecondClock clock)
    : kind_(kind),
      total_(total),
      phasesPerJob_(phasesPerJob < 1 ? 1 : phasesPerJob),
      clock_(std::move(clock)),
      startMs_(clock_()),
      title_(text::kProductName),
      buttonText_(text::kBatchButtonAbort) {
  encode_.groupText = text::kGroupEncodingMp3;
  extract_.groupText = text::kGroupExtracting;
}

namespace {

WindowMessage StartWorker(StartSourceCode source, StartBatchCode batch) {
  return {Message::StartWorker, Wire(source), Wire(batch), {}, {}};
}

}  // namespace

WindowMessage BatchWindowModel::Initialise() {
  // Restarts the clock here, so time left counts from the worker's start and not from
  // construction.
  startMs_ = clock_();
  switch (kind_) {
    case BatchKind::Decode:
      pane_ = BatchPane::EncodeProgress;
      encode_.groupText = text::kGroupDecoding;
      return StartWorker(StartSourceCode::Files, StartBatchCode::Decode);
    case BatchKind::Normalize:
      pane_ = BatchPane::EncodeProgress;
      encode_.groupText = text::kGroupNormalizeFiles;
      return StartWorker(StartSourceCode::Files, StartBatchCode::Normalize);
    case BatchKind::EncodeMp3:
      pane_ = BatchPane::EncodeProgress;
      return StartWorker(StartSourceCode::Files, StartBatchCode::EncodeMp3);
    case BatchKind::EncodeOgg:
      pane_ = BatchPane::EncodeProgress;
      return StartWorker(StartSourceCode::Files, StartBatchCode::EncodeOgg);
    case BatchKind::EncodeFlac:
      pane_ = BatchPane::EncodeProgress;
      return StartWorker(StartSourceCode::Files, StartBatchCode::EncodeFlac);
    case BatchKind::EncodeOpus:
      pane_ = BatchPane::EncodeProgress;
      return StartWorker(StartSourceCode::Files, StartBatchCode::EncodeOpus);
    case BatchKind::CdRip:
      pane_ = BatchPane::ExtractProgress;
      // A rip starts the CD-rip source with the MP3 batch code.
      return StartWorker(StartSourceCode::CdRip, StartBatchCode::EncodeMp3);
  }
  // Reached only with a kind value outside the enum; the message returned is empty.
  return {};
}

std::string BatchWindowModel::Title(const char* format, int number, const std::string& name) const {
  // Every title format takes the job number, then the total, then the name.
  return FormatText(format, number, total_, name);
}

void BatchWindowModel::ShowJob(const std::string& name) {
  if (EncodesFiles(kind_)) {
    // index_ counts the jobs shown so far, so the title uses index_ + 1 before the increment
    // below. The phase titles later use index_ after it, which is the same number.
    title_ = Title(text::kBatchTitleEncoding, index_ + 1, name);
    pane_ = BatchPane::EncodeProgress;
  } else {
    title_ = Title(text::kBatchTitleExtracting, index_ + 1, name);
    pane_ = BatchPane::ExtractProgress;
    extract_.groupText = text::kGroupExtracting;
  }
  ++index_;
  // A rip's job starts with its extraction; a file job's first phase is announced.
  phasesStarted_ = 0;
  if (kind_ == BatchKind::CdRip) StartPhase();
}

void BatchWindowModel::StartPhase() {
  ++phasesStarted_;
  phaseThousandths_ = 0;
  UpdateBatchLine();
}

void BatchWindowModel::TakeProgress(ProgressPane& pane, int64_t thousandths, int64_t elapsedMs) {
  ApplyProgress(pane, thousandths, elapsedMs);
  // Clamped to 0 to 1000 for the batch line, while the pane is formatted from the unclamped value.
  phaseThousandths_ = std::clamp<int64_t>(thousandths, 0, 1000);
  UpdateBatchLine();
}

// The jobs before the current one count whole; the current one by its phases, each an
// equal part of it.
void BatchWindowModel::UpdateBatchLine() {
  // Without a total there is no batch line, which also avoids dividing by zero below.
  if (total_ <= 0) return;
  int64_t jobThousandths = 0;
  if (phasesStarted_ > 0) {
    const int64_t phasesDone = phasesStarted_ - 1;
    // The second of 3 phases at 500 thousandths gives (1 * 1000 + 500) / 3 = 500 for the job.
    jobThousandths = std::min<int64_t>(1000, (phasesDone * 1000 + phaseThousandths_) / phasesPerJob_);
  }
  // index_ has already moved past the current job, so index_ - 1 jobs came before it, or 0 before
  // any job.
  const int64_t jobsBefore = std::max(index_ - 1, 0);
  // Job 3 of 4 at 500 thousandths gives (2 * 1000 + 500) / 4 = 625.
  ShowBatchShare(std::min<int64_t>(1000, (jobsBefore * 1000 + jobThousandths) / total_));
}

void BatchWindowModel::ShowBatchShare(int64_t share) {
  // The share never goes down, even when a new phase restarts at 0 or a late message reports less.
  batchThousandths_ = std::max(batchThousandths_, share);
  batchLine_.barPercent = static_cast<int>(batchThousandths_ / 10);
  // Shown with one decimal: 625 passes 62 and 5.
  batchLine_.percentText = FormatText(text::kProgressPercentFormat, static_cast<int>(batchThousandths_ / 10),
                                      static_cast<int>(batchThousandths_ % 10));
  batchLine_.timeLeft = TimeLeft(batchThousandths_, clock_() - startMs_);
}

void BatchWindowModel::ShowNormalizing(int64_t phase, const std::string& name) {
  // Runs after ShowJob has advanced index_, so index_ is already the current job's number.
  title_ = Title(text::kBatchTitleNormalizing, index_, name);
  pane_ = BatchPane::ExtractProgress;
  extract_.groupText = phase == Wire(JobPhaseCode::Normalizing) ? text::kGroupNormalizing : text::kGroupSeekingPeak;
  StartPhase();
}

void BatchWindowModel::ShowEncoding(int64_t encoder, const std::string& name) {
  title_ = Title(text::kBatchTitleEncoding, index_, name);
  encode_.groupText = EncodingGroupText(encoder);
  pane_ = BatchPane::EncodeProgress;
  StartPhase();
}

void BatchWindowModel::ShowDecoding(int64_t decoder, const std::string& name) {
  title_ = Title(text::kBatchTitleDecoding, index_, name);
  encode_.groupText = DecodingGroupText(decoder);
  pane_ = BatchPane::EncodeProgress;
  StartPhase();
}

void BatchWindowModel::Finish(const BatchEnd* end) {
  finished_ = true;
  running_.clear();
  runningLines_.clear();
  pane_ = BatchPane::Success;
  title_ = text::kBatchTitleFinished;
  buttonText_ = text::kBatchButtonClose;
  if (end == nullptr) return;
  successFiles_ = end->files;
  successFolder_ = end->folder;
  verdicts_ = end->verdicts;
  ripLogPath_ = end->ripLogPath;
  cancelled_ = end->cancelled;
  // The user who stopped the batch did not ask to be shown its folder.
  if (!cancelled_) folderToOpen_ = end->folderToOpen;
  ripDoubtful_ = end->doubtful;
  // A cancelled batch gets the count of jobs done out of the total and keeps its last share
  // instead of 100%.
  if (cancelled_) {
    summary_ = FormatText(kind_ == BatchKind::CdRip ? text::kAbortedTracks : text::kAbortedFiles,
                          static_cast<int>(end->jobsDone), total_);
    return;
  }
  // The following UpdateBatchLine cannot lower this full line, because ShowBatchShare keeps the
  // maximum.
  batchThousandths_ = 1000;
  UpdateBatchLine();
}

void BatchWindowModel::Fail(const BatchEnd* end) {
  failed_ = true;
  running_.clear();
  runningLines_.clear();
  pane_ = BatchPane::Error;
  buttonText_ = text::kBatchButtonClose;
  // Without a BatchEnd the failure reason stays as it was.
  if (end != nullptr) failureReason_ = end->failure;
}

void BatchWindowModel::Handle(const WindowMessage& message) {
  if (IsJobMessage(message)) {
    HandleJobMessage(message);
  } else {
    HandleBatchMessage(message);
  }
  // The job's own title would hide that the batch is on its way out.
  if (aborting()) title_ = text::kAborting;
}

void BatchWindowModel::HandleBatchMessage(const WindowMessage& message) {
  switch (message.id) {
    case Message::JobPhase:
      // JobStarts begins a job; any other JobPhase code is a normalising phase.
      if (message.wParam == Wire(JobPhaseCode::JobStarts)) {
        ShowJob(message.text);
      } else {
        ShowNormalizing(message.wParam, message.text);
      }
      break;
    case Message::EncodePhase: ShowEncoding(message.wParam, message.text); break;
    case Message::DecodePhase: ShowDecoding(message.wParam, message.text); break;
    case Message::ExtractProgress: TakeProgress(extract_, message.wParam, message.lParam); break;
    case Message::EncodeProgress: TakeProgress(encode_, message.wParam, message.lParam); break;
    // dynamic_cast gives null for a missing or foreign payload, and Finish and Fail both accept
    // null.
    case Message::BatchSucceeded: Finish(dynamic_cast<const BatchEnd*>(message.payload.get())); break;
    case Message::BatchFailed: Fail(dynamic_cast<const BatchEnd*>(message.payload.get())); break;
    default: break;
  }
}

// The jobs of a batch that runs them side by side: each message is about the job it
// names, and the window is drawn from all of them after each.
void BatchWindowModel::HandleJobMessage(const WindowMessage& message) {
  // A late message after the end would put a finished window back to its progress.
  if (finished_ || failed_) return;
  const int index = message.job;
  if (message.id == Message::JobPhase && message.wParam == Wire(JobPhaseCode::JobStarts)) {
    StartJob(index, message.text);
  } else if (message.id == Message::JobPhase && message.wParam == Wire(JobPhaseCode::JobEnds)) {
    EndJob(index);
  } else if (RunningJob* job = FindRunningJob(index)) {
    switch (message.id) {
      case Message::JobPhase:
        StartJobPhase(*job, BatchPane::ExtractProgress,
                      message.wParam == Wire(JobPhaseCode::Normalizing) ? text::kGroupNormalizing
                                                                         : text::kGroupSeekingPeak,
                      text::kBatchTitleNormalizing, message.text);
        break;
      case Message::EncodePhase:
        StartJobPhase(*job, BatchPane::EncodeProgress, EncodingGroupText(message.wParam), text::kBatchTitleEncoding,
                      message.text);
        break;
      case Message::DecodePhase:
        StartJobPhase(*job, BatchPane::EncodeProgress, DecodingGroupText(message.wParam), text::kBatchTitleDecoding,
                      message.text);
        break;
      default:
        // Both progress messages land here and update the job's own pane, whichever pane the
        // message names.
        ApplyProgress(job->progress, message.wParam, message.lParam);
        job->phaseThousandths = std::clamp<int64_t>(message.wParam, 0, 1000);
        break;
    }
  }
  ShowRunningJobs();
}

void BatchWindowModel::StartJob(int index, const std::string& name) {
  // A second JobStarts for a job that is already running is ignored.
  if (FindRunningJob(index) != nullptr) return;
  RunningJob job;
  job.index = index;
  job.name = name;
  job.pane = EncodesFiles(kind_) ? BatchPane::EncodeProgress : BatchPane::ExtractProgress;
  job.progress.groupText = FirstGroupText(kind_);
  // As with one job at a time, a rip's job starts with its extraction.
  if (kind_ == BatchKind::CdRip) job.phasesStarted = 1;
  // Kept sorted by index, so the front is always the lowest-numbered running job.
  auto place = std::find_if(running_.begin(), running_.end(), [&](const RunningJob& j) { return j.index > index; });
  running_.insert(place, std::move(job));
  // The most recently started job owns the title; phases of other jobs leave it alone.
  titleJob_ = index;
  title_ = Title(EncodesFiles(kind_) ? text::kBatchTitleEncoding : text::kBatchTitleExtracting, index + 1, name);
}

void BatchWindowModel::EndJob(int index) {
  auto ended = std::find_if(running_.begin(), running_.end(), [&](const RunningJob& j) { return j.index == index; });
  if (ended == running_.end()) return;
  running_.erase(ended);
  // Only a job found running counts as ended, so a duplicate JobEnds is not counted twice.
  ++jobsEnded_;
}

void BatchWindowModel::StartJobPhase(RunningJob& job, BatchPane pane, const char* groupText, const char* titleFormat,
                                     const std::string& name) {
  job.pane = pane;
  // Each phase starts from a blank pane, so the previous phase's times and percent do not linger.
  job.progress = ProgressPane{};
  job.progress.groupText = groupText;
  ++job.phasesStarted;
  job.phaseThousandths = 0;
  if (job.index == titleJob_) title_ = Title(titleFormat, job.index + 1, name);
}

BatchWindowModel::RunningJob* BatchWindowModel::FindRunningJob(int index) {
  for (RunningJob& job : running_) {
    if (job.index == index) return &job;
  }
  return nullptr;
}

// The ended jobs count whole, each running one by its phases as one job at a time would.
void BatchWindowModel::ShowRunningJobs() {
  runningLines_.clear();
  // Each ended job counts 1000. With 2 jobs ended and one at its first of 2 phases with 400, the
  // sum is 2000 + 400 / 2 = 2200, which over 4 jobs gives 550.
  int64_t thousandths = 1000 * static_cast<int64_t>(jobsEnded_);
  for (const RunningJob& job : running_) {
    runningLines_.push_back({job.index + 1, job.name, job.progress.groupText, job.progress.barPercent,
                             job.progress.percentText, job.progress.elapsed, job.progress.estimated});
    if (job.phasesStarted > 0) {
      thousandths +=
          std::min<int64_t>(1000, (int64_t{job.phasesStarted - 1} * 1000 + job.phaseThousandths) / phasesPerJob_);
    }
  }
  if (!running_.empty()) {
    const RunningJob& lowest = running_.front();
    // The main pane shows the lowest-numbered running job, with its progress copied into whichever
    // pane that job uses.
    pane_ = lowest.pane;
    (pane_ == BatchPane::ExtractProgress ? extract_ : encode_) = lowest.progress;
  }
  // When nothing is running, the panes keep their last content, but the share is still updated.
  if (total_ > 0) ShowBatchShare(std::min<int64_t>(1000, thousandths / total_));
}

WindowMessage BatchWindowModel::PressButton() {
  // A press after the end or after an abort closes the window; both kinds of press send
  // CancelBatch.
  if (finished_ || failed_ || aborting_) return Close();
  aborting_ = true;
  title_ = text::kAborting;
  buttonText_ = text::kBatchButtonClose;
  // The first press only marks the abort; closed_ stays false, so the window waits for the batch's
  // end.
  return {Message::CancelBatch, 0, 0, {}, {}};
}

WindowMessage BatchWindowModel::Close() {
  closed_ = true;
  return {Message::CancelBatch, 0, 0, {}, {}};
}

}  // namespace sonvarek

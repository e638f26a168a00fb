#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "jobs/conversion_batch.h"
#include "platform/message_sink.h"

namespace sonvarek {

enum class BatchPane { EncodeProgress, ExtractProgress, Error, Success };

struct ProgressPane {
  std::string groupText;
  std::string elapsed = "00:00";
  std::string estimated = "00:00";
  int barPercent = 0;
  std::string percentText = "0.0%";
};

// The whole batch, apart from the current job's pane: its share done and the time
// left, estimated from the time since the start and that share.
struct BatchProgressLine {
  int barPercent = 0;
  std::string percentText = "0.0%";
  std::string timeLeft;  // "%02d:%02d"; empty until there is enough to estimate from
};

// One job of a batch that runs jobs side by side, as its line under the pane shows it:
// the phase it is in and that phase's progress.
struct RunningJobLine {
  int number = 0;  // its place in the batch, from 1
  std::string name;
  std::string groupText;
  int barPercent = 0;
  std::string percentText = "0.0%";
  std::string elapsed = "00:00";
  std::string estimated = "00:00";
};

// Milliseconds from any fixed origin; tests give the model a clock they move by hand.
using MillisecondClock = std::function<int64_t()>;
MillisecondClock SteadyMillisecondClock();

// What the batch window shows, as a state machine over the worker's messages. The
// desktop window and the command line only render it and forward the button.
class BatchWindowModel {
 public:
  // `phasesPerJob`: PhasesPerJob of the batch, for the whole batch's share done.
  BatchWindowModel(BatchKind kind, int total, int phasesPerJob = 1, MillisecondClock clock = SteadyMillisecondClock());

  // Places the panes and returns the StartWorker message to post to the main window.
  WindowMessage Initialise();

  // Applies one message from the worker; BatchSucceeded brings the batch's end as
  // its payload (a BatchEnd), which the model copies.
  void Handle(const WindowMessage& message);

  // The button: returns the CancelBatch message for the main window. While the batch
  // runs, the first press aborts it and the window stays until the worker has stopped,
  // to say how far it got; the button then reads "Close" and closes at once.
  WindowMessage PressButton();
  // Escape and the close box: cancel and close at once in every state.
  WindowMessage Close();

  const std::string& title() const { return title_; }
  BatchPane pane() const { return pane_; }
  const std::string& buttonText() const { return buttonText_; }
  const ProgressPane& extractPane() const { return extract_; }
  const ProgressPane& encodePane() const { return encode_; }
  const BatchProgressLine& batchLine() const { return batchLine_; }
  // The jobs of a batch that runs them side by side which have started and not yet
  // ended, in job order; always empty for a batch that runs one job at a time. There
  // the title names the job that started last and the pane shows the phase of the
  // lowest-numbered one.
  const std::vector<RunningJobLine>& runningJobs() const { return runningLines_; }
  const std::vector<std::string>& successFiles() const { return successFiles_; }
  const std::string& successFolder() const { return successFolder_; }
  // A CD rip's AccurateRip verdicts ("Track N: verdict") and its rip log; empty otherwise.
  const std::vector<std::string>& verdicts() const { return verdicts_; }
  const std::string& ripLogPath() const { return ripLogPath_; }
  bool finished() const { return finished_; }
  bool failed() const { return failed_; }
  bool closed() const { return closed_; }
  // The button was pressed while the batch ran; its end has not come yet.
  bool aborting() const { return aborting_ && !finished_ && !failed_; }
  // A batch that a cancel stopped: "Aborted: 2 of 5 tracks done" ("files" for a file
  // batch), in place of the success text; empty otherwise.
  const std::string& summary() const { return summary_; }
  // A failed batch: its first error line without the time stamp, empty when unknown.
  const std::string& failureReason() const { return failureReason_; }
  // From BatchSucceeded: a step stopped on a cancel; a rip's tracks hold doubtful sectors.
  bool cancelled() const { return cancelled_; }
  bool ripDoubtful() const { return ripDoubtful_; }
  // Set once by BatchSucceeded when the batch's settings ask for it and it was not
  // aborted: the folder to open.
  const std::string& folderToOpen() const { return folderToOpen_; }

 private:
  void ShowJob(const std::string& name);
  void ShowNormalizing(int64_t phase, const std::string& name);
  void ShowEncoding(int64_t encoder, const std::string& name);
  void ShowDecoding(int64_t decoder, const std::string& name);
  void Finish(const BatchEnd* end);
  void Fail(const BatchEnd* end);
  void StartPhase();
  void TakeProgress(ProgressPane& pane, int64_t thousandths, int64_t elapsedMs);
  void UpdateBatchLine();
  std::string Title(const char* format, int number, const std::string& name) const;
  void ShowBatchShare(int64_t share);

  // A job of a batch that runs jobs side by side.
  struct RunningJob {
    int index = 0;
    std::string name;
    BatchPane pane = BatchPane::EncodeProgress;  // where its phase shows
    ProgressPane progress;
    int phasesStarted = 0;
    int64_t phaseThousandths = 0;
  };
  void HandleBatchMessage(const WindowMessage& message);
  void HandleJobMessage(const WindowMessage& message);
  void StartJob(int index, const std::string& name);
  void EndJob(int index);
  void StartJobPhase(RunningJob& job, BatchPane pane, const char* groupText, const char* titleFormat,
                     const std::string& name);
  RunningJob* FindRunningJob(int index);
  void ShowRunningJobs();

  BatchKind kind_;
  int total_;
  int phasesPerJob_;
  MillisecondClock clock_;
  int64_t startMs_ = 0;
  int index_ = 0;
  int phasesStarted_ = 0;         // of the current job
  int64_t phaseThousandths_ = 0;  // of the current phase
  int64_t batchThousandths_ = 0;  // never goes back
  BatchProgressLine batchLine_;
  std::string summary_;
  std::string failureReason_;
  bool aborting_ = false;
  std::string title_;
  BatchPane pane_ = BatchPane::ExtractProgress;
  std::string buttonText_;
  ProgressPane extract_;
  ProgressPane encode_;
  std::vector<std::string> successFiles_;
  std::string successFolder_;
  std::vector<std::string> verdicts_;
  std::string ripLogPath_;
  std::string folderToOpen_;
  bool finished_ = false;
  bool failed_ = false;
  bool closed_ = false;
  bool cancelled_ = false;
  bool ripDoubtful_ = false;
  std::vector<RunningJob> running_;  // in job order
  std::vector<RunningJobLine> runningLines_;
  int jobsEnded_ = 0;
  int titleJob_ = -1;  // the job that started last
};

}  // namespace sonvarek

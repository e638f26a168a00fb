/*
 * Runs one batch synchronously. An MP3 encoder is loaded first when needed, a BatchController
 * starts the worker with one BatchWatch standing in for both the batch window and the main window,
 * and the calling thread polls `interrupted` every 20 ms to turn it into a cancel. Once the worker
 * has ended, the watch hands the final model to the view, and the outcome is read from that model.
 */
#include "session/batch_run.h"

#include <chrono>
#include <mutex>

#include "jobs/job_log.h"
#include "session/batch_session.h"

namespace sonvarek {
namespace {

// The batch window's sink: feeds the model, keeps the job log and hands both to the view.
class BatchWatch final : public MessageSink {
 public:
  // The model is sized by the batch's kind, job count and phases per job, and initialised before
  // any worker message can reach it.
  BatchWatch(const ConversionBatch& batch, BatchView& view)
      : model_(batch.kind, static_cast<int>(batch.jobs.size()), PhasesPerJob(batch)), view_(view) {
    model_.Initialise();
  }

  void Post(WindowMessage message) override { Handle(message); }
  void Send(WindowMessage message) override { Handle(message); }

  BatchWindowModel Finish() {
    std::lock_guard lock(mutex_);
    view_.Finished(model_);
    return model_;
  }

 private:
  // One mutex serialises the worker's messages with Finish. Log lines go to the log and the view
  // but leave the model alone. Every other message updates the model, and only the extract and
  // encode progress messages are flagged as progress.
  void Handle(const WindowMessage& message) {
    std::lock_guard lock(mutex_);
    if (message.id == Message::LogLine) {
      log_.Append(message.text);
      view_.LogLine(message.text, model_);
      return;
    }
    model_.Handle(message);
    view_.ModelChanged(model_, message.id == Message::ExtractProgress || message.id == Message::EncodeProgress);
  }

  std::mutex mutex_;
  BatchWindowModel model_;
  JobLog log_;
  BatchView& view_;
};

// A rip encodes MP3 only when its settings choose the Mp3 output format.
bool EncodesMp3(const ConversionBatch& batch) {
  if (batch.kind == BatchKind::EncodeMp3) return true;
  return batch.kind == BatchKind::CdRip && OutputFormatOf(batch.settings) == OutputFormat::Mp3;
}

}  // namespace

BatchRunOutcome RunBatchToEnd(std::unique_ptr<ConversionBatch> batch, BatchView& view, UserNotice& notice,
                              const std::function<bool()>& interrupted) {
  Mp3EncoderLibrary library;
  if (EncodesMp3(*batch)) LoadEncoderAtStart(library, batch->settings.MP3Encoder, notice);
  BatchController controller(library);
  BatchWatch watch(*batch, view);
  // A cancel already asked for stops the first job, however quickly the batch would end.
  if (interrupted()) batch->cancelEvent->Set();
  // A worker that will not start gives the default outcome, Failed, with nothing drawn.
  if (!controller.Start(std::move(batch), watch, watch)) return {};
  while (!controller.WaitFor(std::chrono::milliseconds(20))) {
    if (interrupted()) controller.Cancel();
  }
  controller.Wait();
  BatchWindowModel model = watch.Finish();
  const bool cancelRequested = interrupted() || controller.CancelRequested();
  // A failure while a cancel was asked for counts as cancelled. For example, an interrupted run
  // whose model reports failed ends Cancelled, not Failed.
  if (model.cancelled() || (model.failed() && cancelRequested)) return {BatchRunEnd::Cancelled, {}, {}};
  if (model.failed()) return {BatchRunEnd::Failed, {}, {}};
  return {model.ripDoubtful() ? BatchRunEnd::Doubtful : BatchRunEnd::Succeeded, model.successFiles(),
          model.ripLogPath()};
}

}  // namespace sonvarek

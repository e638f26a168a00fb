/*
 * Runs one job of a batch through the steps in a StepTable. RunFileJob picks the file batch's step
 * (decode, normalize or an encoder). A rip's job is split into ReadRipTrack, which extracts the
 * track, and EncodeRipTrack, which encodes it in the batch's format. AfterStep turns a step's 0 or
 * non-zero result and the batch's cancel flag into a JobOutcome. NoteTrackOutcome passes the
 * outcome to the rip, and TemporaryWavOfJob removes the rip's temporary WAV file when it goes out
 * of scope.
 */
#include "jobs/job_steps.h"

#include "jobs/output_clash.h"
#include "jobs/step_files.h"

namespace sonvarek {
namespace {

// Sent, not posted, so the start message is handled before the step's own messages follow.
void SendJobStarts(ConversionBatch& batch, const ConversionJob& job) {
  if (batch.progressWindow != nullptr) batch.progressWindow->Send({Message::JobPhase, Wire(JobPhaseCode::JobStarts), 0, job.sourceName, {}});
}

// A cancel ends the job as cancelled, also where the cancelled step returned 0.
JobOutcome AfterStep(const ConversionBatch& batch, int result) {
  // The cancel flag is checked first, so a cancelled step counts as cancelled whatever it
  // returned.
  if (batch.cancelled) return JobOutcome::Cancelled;
  return result == 0 ? JobOutcome::Failed : JobOutcome::Done;
}

// The step that encodes a rip's track, none for WAV (the extraction wrote the output).
const JobStep* RipEncodingStep(const StepTable& steps, OutputFormat format) {
  // WAV returns null because the extraction already wrote the output.
  switch (format) {
    case OutputFormat::Mp3: return &steps.encodeMp3;
    case OutputFormat::Ogg: return &steps.encodeOgg;
    case OutputFormat::Flac: return &steps.encodeFlac;
    case OutputFormat::Opus: return &steps.encodeOpus;
    case OutputFormat::Wav: break;
  }
  return nullptr;
}

// Any kind without its own case, including EncodeMp3, uses the MP3 step.
const JobStep& FileEncodingStep(const StepTable& steps, BatchKind kind) {
  switch (kind) {
    case BatchKind::EncodeOgg: return steps.encodeOgg;
    case BatchKind::EncodeFlac: return steps.encodeFlac;
    case BatchKind::EncodeOpus: return steps.encodeOpus;
    default: return steps.encodeMp3;
  }
}

JobOutcome EncodeJob(ConversionBatch& batch, const StepTable& steps) {
  SendJobStarts(batch, batch.CurrentJob());
  return AfterStep(batch, FileEncodingStep(steps, batch.kind)(batch));
}

JobOutcome DecodeJob(ConversionBatch& batch, const StepTable& steps) {
  ConversionJob& job = batch.CurrentJob();
  // The output path is planned before the start message, so that message and the step see the same
  // path.
  job.outputPath = PlannedOutputPath(batch, BatchKind::Decode, job);
  job.outputFolder = batch.settings.effectiveOutputFolder;
  SendJobStarts(batch, job);
  return AfterStep(batch, steps.decode(job.sourceName, job.outputPath, 24000, batch));
}

JobOutcome NormalizeJob(ConversionBatch& batch, const StepTable& steps) {
  ConversionJob& job = batch.CurrentJob();
  // Normalizing rewrites the source, so the output path is the source itself.
  job.outputPath = job.sourceName;  // changed in place
  job.outputFolder = batch.settings.effectiveOutputFolder;
  SendJobStarts(batch, job);
  return AfterStep(batch, steps.normalize(batch));
}

}  // namespace

JobOutcome RunFileJob(ConversionBatch& batch, const StepTable& steps) {
  // Every batch kind other than Decode and Normalize goes through EncodeJob, including CdRip.
  switch (batch.kind) {
    case BatchKind::Decode: return DecodeJob(batch, steps);
    case BatchKind::Normalize: return NormalizeJob(batch, steps);
    case BatchKind::EncodeMp3:
    case BatchKind::EncodeOgg:
    case BatchKind::EncodeFlac:
    case BatchKind::EncodeOpus:
    case BatchKind::CdRip: break;
  }
  return EncodeJob(batch, steps);
}

JobOutcome ReadRipTrack(ConversionBatch& batch, const StepTable& steps) {
  ConversionJob& job = batch.CurrentJob();
  // Posted here, unlike SendJobStarts, together with selecting the track's row in the main window.
  if (batch.progressWindow != nullptr) batch.progressWindow->Post({Message::JobPhase, Wire(JobPhaseCode::JobStarts), 0, job.sourceName, {}});
  if (batch.mainWindow != nullptr) batch.mainWindow->Post({Message::SelectTrackRow, job.trackIndex, 0, {}});
  return AfterStep(batch, steps.extract(batch));
}

JobOutcome EncodeRipTrack(ConversionBatch& batch, const StepTable& steps) {
  const JobStep* encode = RipEncodingStep(steps, batch.outputFormat);
  // With no encoding step (WAV), the job is done as soon as the extraction has succeeded.
  return encode == nullptr ? JobOutcome::Done : AfterStep(batch, (*encode)(batch));
}

void NoteTrackOutcome(ConversionBatch& batch, JobOutcome outcome) {
  // A file batch has no rip object, so nothing is reported.
  if (!batch.rip) return;
  RipJobEnd end = RipJobEnd::Done;
  // A batch cancel ends the track as cancelled even if its step returned Done or Failed.
  if (batch.cancelled || outcome == JobOutcome::Cancelled) {
    end = RipJobEnd::Cancelled;
  } else if (outcome == JobOutcome::Failed) {
    end = RipJobEnd::Failed;
  }
  batch.rip->JobEnded(batch, end);
}

TemporaryWavOfJob::~TemporaryWavOfJob() {
  // Any error from the removal is dropped, and the path is cleared even when the removal failed.
  std::string ignored;  // a leftover in the temporary folder is harmless; nothing to report
  RemoveTemporaryWav(batch_, ignored);
  batch_.temporaryPath.clear();
}

}  // namespace sonvarek

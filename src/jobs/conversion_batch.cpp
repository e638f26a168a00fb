/*
 * Gathers the batch-wide helpers the worker calls: logging that remembers the first error line and
 * the newest line, the failure reason drawn from them, the worker and phase counts, the cancel
 * check, progress posting and the BatchEnd record built when a batch ends. ProgramSteps wires the
 * program's steps into a StepTable, and the rip steps defer to the batch's CD side when it has
 * one.
 */
#include "jobs/conversion_batch.h"

#include <algorithm>
#include <filesystem>

#include "core/output_naming.h"
#include "jobs/decoding_step.h"
#include "jobs/flac_encoder.h"
#include "jobs/job_log.h"
#include "jobs/log_formats.h"
#include "jobs/mp3_encoder.h"
#include "jobs/ogg_encoder.h"
#include "jobs/opus_encoder.h"
#include "jobs/wav_normalizer.h"
#include "platform/core_count.h"

namespace sonvarek {
namespace {

// A rip whose batch has no CD side cannot read a track.
int ExtractFromRip(ConversionBatch& batch) {
  if (batch.rip) return batch.rip->Extract(batch);
  // Without a CD side the step logs this error line and returns 0.
  batch.Log(FormatLogLine(logformat::kErrorStepUnavailable, std::string("CD extraction")));
  return 0;
}

// With no CD side there is nothing to finish, so it returns 1, which EndRip does not take as a
// failure.
int FinishOfRip(ConversionBatch& batch) { return batch.rip ? batch.rip->Finish(batch) : 1; }

// A normalize batch changes its files where they are, so the folder of the last file
// it reached is the one the user wants to see, not the output folder.
std::string FolderToOpen(const ConversionBatch& batch) {
  if (batch.kind != BatchKind::Normalize) return batch.settings.OutputFolder;
  // Searches from the last job backwards for one with an output path, which is the last file
  // reached.
  auto reached = std::find_if(batch.jobs.rbegin(), batch.jobs.rend(),
                              [](const ConversionJob& job) { return !job.outputPath.empty(); });
  if (reached == batch.jobs.rend()) return batch.settings.OutputFolder;
  std::string folder = std::filesystem::path(reached->outputPath).parent_path().string();
  // A path with no folder part falls back to the output folder; otherwise a slash is added, so
  // "a/b.wav" gives "a/".
  return folder.empty() ? batch.settings.OutputFolder : folder + '/';
}

bool IsErrorLine(const std::string& line) { return WithoutTimeStamp(line).starts_with("Error:"); }

}  // namespace

void ConversionBatch::Log(std::string line) const {
  // Only the first line that starts with "Error:" after its time stamp is kept, while lastLogLine
  // follows every line.
  if (firstErrorLine.empty() && IsErrorLine(line)) firstErrorLine = line;
  lastLogLine = line;
  if (mainWindow != nullptr) SendLogLine(*mainWindow, std::move(line));
}

std::string ConversionBatch::FailureReason() const {
  return WithoutTimeStamp(firstErrorLine.empty() ? lastLogLine : firstErrorLine);
}

std::string WithoutTimeStamp(const std::string& line) {
  size_t begin = 0;
  // A stamp is a leading run in brackets or parentheses closed by the matching bracket and a
  // space: "[12:00] Error: x" gives "Error: x"; with no closer the line is kept whole.
  if (line.starts_with('(') || line.starts_with('[')) {
    const size_t close = line.find(line.front() == '(' ? ") " : "] ");
    if (close != std::string::npos) begin = close + 2;
  }
  // Trailing CR and LF are cut; a line that is empty after its stamp gives an empty string.
  size_t end = line.find_last_not_of("\r\n");
  return end == std::string::npos || end < begin ? std::string() : line.substr(begin, end + 1 - begin);
}

size_t WorkerCount(const ConversionBatch& batch) {
  if (batch.kind == BatchKind::CdRip && batch.outputFormat == OutputFormat::Wav) return 1;
  const int32_t asked = batch.settings.EncoderThreads;
  const size_t workers = asked > 0 ? static_cast<size_t>(asked) : UsableCoreCount();
  // Clamped between 1 and the job count: 8 asked for 3 jobs gives 3, and an empty batch still
  // gives 1.
  return std::max<size_t>(1, std::min(workers, batch.jobs.size()));
}

int PhasesPerJob(const ConversionBatch& batch) {
  const int normalizing = batch.settings.Normalize != 0 ? 1 : 0;
  switch (batch.kind) {
    // A normalised MP3 rip counts 1 + 1 + 1 = 3 phases; a WAV rip without normalising counts 1.
    case BatchKind::CdRip: return 1 + normalizing + (batch.outputFormat == OutputFormat::Wav ? 0 : 1);
    case BatchKind::Decode: return 1 + normalizing;
    case BatchKind::Normalize: return 2;  // seeking the peak, then scaling
    case BatchKind::EncodeMp3:
    case BatchKind::EncodeOgg:
    case BatchKind::EncodeFlac:
    case BatchKind::EncodeOpus: return 1;
  }
  // Reached only for a value outside the listed kinds.
  return 1;
}

bool ConversionBatch::StopIfCancelled() {
  // Sets cancelled, which MakeBatchEnd copies into the batch's end.
  if (!CancelRequested()) return false;
  Log(FormatLogLine(logformat::kUserCanceled));
  cancelled = true;
  return true;
}

void ConversionBatch::PostProgress(Message id, int64_t thousandths, int64_t elapsedMs) const {
  if (progressWindow != nullptr) progressWindow->Post({id, thousandths, elapsedMs, {}});
}

std::shared_ptr<const BatchEnd> MakeBatchEnd(const ConversionBatch& batch) {
  auto end = std::make_shared<BatchEnd>();
  end->cancelled = batch.cancelled;
  // When done has a flag for each job, those flags decide; otherwise the jobs before currentJob
  // count as done.
  const bool counted = batch.done.size() == batch.jobs.size();
  auto done = [&](size_t i) { return counted ? batch.done[i] : i < batch.currentJob; };
  for (size_t i = 0; i < batch.jobs.size(); ++i) {
    if (done(i)) ++end->jobsDone;
    // After a cancel only the jobs done made files to play or list.
    if (batch.cancelled && !done(i)) continue;
    end->files.push_back(batch.jobs[i].outputPath);
    // The folder reported is the one of the last job listed.
    end->folder = batch.jobs[i].outputFolder;
  }
  if (batch.settings.bOpenOutputFolder != 0) end->folderToOpen = FolderToOpen(batch);
  end->failure = batch.failure;
  // The CD side, when there is one, adds to the end record last.
  if (batch.rip) batch.rip->DescribeEnd(*end);
  return end;
}

std::optional<std::string> TrackOutputPath(ConversionBatch& batch, const ConversionJob& job,
                                           std::string_view extension) {
  const std::string& folder = batch.settings.effectiveOutputFolder;
  std::optional<std::string> path = BuildOutputPath(job, folder, extension, batch.settings);
  // With no path the caller gets an empty optional after this error line.
  if (!path) batch.Log(FormatLogLine(logformat::kErrorOutsideOutputFolder, job.sourceName, folder));
  return path;
}

StepTable ProgramSteps(const Mp3EncoderLibrary* library) {
  StepTable steps;
  steps.extract = ExtractFromRip;
  steps.encodeMp3 = Mp3EncodingStep(library);
  steps.encodeOgg = OggEncodingStep();
  steps.encodeFlac = FlacEncodingStep();
  steps.encodeOpus = OpusEncodingStep();
  steps.decode = DecodingStep();
  // Normalising works on the current job's source file.
  steps.normalize = [](ConversionBatch& batch) { return NormalizeWavFile(batch.CurrentJob().sourceName, batch); };
  steps.finishRip = FinishOfRip;
  return steps;
}

}  // namespace sonvarek

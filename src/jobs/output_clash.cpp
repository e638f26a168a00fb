/*
 * Plans each job's output path for a batch kind and checks the plan before the batch runs. It
 * finds two jobs naming one file, an output that would land on an input, and outputs that already
 * exist, and it can drop the jobs whose outputs exist. Every check goes through PlannedOutput, so
 * a rule added there reaches them all. Comparable paths key the duplicate checks, so different
 * spellings of one file meet.
 */
#include "jobs/output_clash.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "core/output_naming.h"
#include "core/string_table.h"
#include "core/text_format.h"
#include "jobs/rip_hooks.h"
#include "jobs/step_files.h"
#include "platform/folders.h"

namespace sonvarek {
namespace {

// Mp3 and any format without its own case fall through to ".MP3".
const char* RipExtension(OutputFormat outputFormat) {
  switch (outputFormat) {
    case OutputFormat::Wav: return ".WAV";
    case OutputFormat::Ogg: return ".ogg";
    case OutputFormat::Flac: return ".flac";
    case OutputFormat::Opus: return ".opus";
    case OutputFormat::Mp3: break;
  }
  return ".MP3";
}

// Two spellings of one file ("a//b", "a/./b", a link to it) compare equal.
std::string Comparable(const std::string& path) {
  // weakly_canonical resolves the part of the path that exists and follows links. On an error,
  // lexical normalization still folds "a/./b" but not links.
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  return error ? std::filesystem::path(path).lexically_normal().string() : canonical.string();
}

OutputPath PlannedOutput(const ConversionBatch& batch, BatchKind kind, const ConversionJob& job) {
  const std::string& folder = batch.settings.effectiveOutputFolder;
  switch (kind) {
    case BatchKind::CdRip: return ExpandOutputPath(job, folder, RipExtension(batch.outputFormat), batch.settings);
    case BatchKind::EncodeMp3: return ConvertedOutputPath(job.sourceName, folder, ".MP3");
    case BatchKind::EncodeOgg: return ConvertedOutputPath(job.sourceName, folder, ".ogg");
    case BatchKind::EncodeFlac: return ConvertedOutputPath(job.sourceName, folder, ".flac");
    case BatchKind::EncodeOpus: return ConvertedOutputPath(job.sourceName, folder, ".opus");
    case BatchKind::Decode: return ConvertedOutputPath(job.sourceName, folder, ".WAV");
    // Normalize writes over its source, so the planned output is the source itself, with cut
    // false.
    case BatchKind::Normalize: break;
  }
  return {job.sourceName, false};
}

}  // namespace

std::string PlannedOutputPath(const ConversionBatch& batch, BatchKind kind, const ConversionJob& job) {
  return PlannedOutput(batch, kind, job).path;
}

std::vector<std::string> CutOutputPaths(const ConversionBatch& batch, BatchKind kind) {
  std::vector<std::string> cut;
  for (const ConversionJob& job : batch.jobs) {
    OutputPath planned = PlannedOutput(batch, kind, job);
    if (planned.cut) cut.push_back(std::move(planned.path));
  }
  return cut;
}

std::optional<OutputClash> FindOutputClash(const ConversionBatch& batch, BatchKind kind) {
  std::map<std::string, const ConversionJob*> seen;
  for (const ConversionJob& job : batch.jobs) {
    std::string path = PlannedOutputPath(batch, kind, job);
    // The key is the comparable form, but the clash reports the path as planned. With Normalize,
    // only a source listed twice clashes.
    auto [earlier, added] = seen.emplace(Comparable(path), &job);
    if (!added) return OutputClash{earlier->second->sourceName, job.sourceName, path};
  }
  return std::nullopt;
}

std::optional<InputOverwrite> FindInputOverwrite(const ConversionBatch& batch, BatchKind kind) {
  // Normalize overwrites its inputs by design, so it is not checked.
  if (kind == BatchKind::Normalize) return std::nullopt;
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  for (const ConversionJob& job : batch.jobs) outputs.push_back(PlannedOutputPath(batch, kind, job));
  if (kind == BatchKind::CdRip && batch.rip) {
    inputs = batch.rip->InputFiles();
    for (std::string& path : batch.rip->EndFiles(batch)) outputs.push_back(std::move(path));
  } else if (kind != BatchKind::CdRip) {
    for (const ConversionJob& job : batch.jobs) inputs.push_back(job.sourceName);
  }
  // Each output is compared with each input, and the first match is returned.
  for (const std::string& output : outputs) {
    for (const std::string& input : inputs) {
      if (SameFile(output, input)) return InputOverwrite{output, input};
    }
  }
  return std::nullopt;
}

bool OutputPathTaken(const std::string& path) {
  std::error_code error;
  // symlink_status makes a dangling link count as taken. A failed status gives file_type::none,
  // which exists() reads as free.
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

ExistingOutputFiles FindExistingOutputs(const ConversionBatch& batch, BatchKind kind) {
  ExistingOutputFiles existing;
  if (kind == BatchKind::Normalize) return existing;
  std::set<std::string> named;
  auto note = [&](const std::string& path) {
    // The set lists each file once. A job whose path names a file already noted is not recorded,
    // so it stays in the batch.
    const bool taken = OutputPathTaken(path) && named.insert(Comparable(path)).second;
    if (taken) existing.files.push_back(path);
    return taken;
  };
  for (size_t i = 0; i < batch.jobs.size(); ++i) {
    if (note(PlannedOutputPath(batch, kind, batch.jobs[i]))) existing.jobs.push_back(i);
  }
  if (kind == BatchKind::CdRip && batch.rip) {
    // The rip's end files are listed but belong to no job, so they skip nothing.
    for (const std::string& path : batch.rip->EndFiles(batch)) note(path);
  }
  return existing;
}

std::string ExistingOutputsText(const ConversionBatch& batch, const ExistingOutputFiles& existing) {
  const std::string folder = WithoutTrailingSlashes(batch.settings.effectiveOutputFolder);
  // existing.files must not be empty; front() on an empty list is undefined.
  const std::string& first = existing.files.front();
  if (existing.files.size() == 1) return FormatText(text::kFileAlreadyExists, folder, first);
  return FormatText(text::kFilesAlreadyExist, static_cast<int>(existing.files.size()), folder, first);
}

void SkipExistingOutputs(ConversionBatch& batch, const ExistingOutputFiles& existing) {
  std::vector<ConversionJob> kept;
  for (size_t i = 0; i < batch.jobs.size(); ++i) {
    // existing.jobs holds indices into the original job order, so the survivors keep their order.
    if (std::find(existing.jobs.begin(), existing.jobs.end(), i) == existing.jobs.end()) {
      kept.push_back(std::move(batch.jobs[i]));
    }
  }
  batch.jobs = std::move(kept);
  // The rip gets the same original indices, so its own per-job lists line up with batch.jobs.
  if (batch.rip) batch.rip->DropJobs(existing.jobs);
  batch.existingOutputs = ExistingOutputs::Keep;
}

}  // namespace sonvarek

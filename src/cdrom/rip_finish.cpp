#include "cdrom/rip_finish.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <set>
#include <string_view>

#include "core/file_name_length.h"
#include "core/output_naming.h"
#include "core/string_table.h"
#include "core/text_format.h"
#include "jobs/job_log.h"
#include "jobs/log_formats.h"
#include "jobs/output_clash.h"
#include "verify/accuraterip.h"
#include "verify/accuraterip_lookup.h"
#include "verify/accuraterip_server.h"
#include "verify/rip_log.h"

namespace sonvarek {
namespace {

// The 1-based position of a track among the disc's audio tracks, as the database counts.
int AudioPosition(const RipReport& report, int number) {
  int position = 0;
  for (const RipTocTrack& track : report.toc) {
    if (track.isData) continue;
    ++position;
    if (track.number == number) return position;
  }
  return 0;
}

// A track whose job failed or was cancelled made no file to vouch for, even when all
// of it was read and summed before the failure.
bool Judged(const RipTrackReport& track) {
  return track.checksummed && track.result != TrackRipResult::NotDone && track.result != TrackRipResult::Failed &&
         track.result != TrackRipResult::Cancelled;
}

void SetVerdicts(RipReport& report, const std::string& text) {
  for (RipTrackReport& track : report.tracks) {
    if (Judged(track)) track.verdict = text;
  }
}

void LookUp(ConversionBatch& batch, RipReport& report) {
  const bool anySums = std::any_of(report.tracks.begin(), report.tracks.end(), Judged);
  const std::string server = EffectiveAccurateRipServer(batch.settings);
  if (server.empty() || !anySums) return;
  const AccurateRipDiscIds ids = AccurateRipIdsOfToc(report.toc, report.leadOut, report.freedbId);
  AccurateRipLookup lookup = LookUpAccurateRip(server, ids, *batch.cancelEvent);
  switch (lookup.outcome) {
    case LookupOutcome::NotPresent: return SetVerdicts(report, text::kVerdictNotPresent);
    case LookupOutcome::Failed:
      report.lookupFailure = lookup.failure;
      return SetVerdicts(report, lookup.failure);
    case LookupOutcome::Cancelled:
      report.lookupFailure = text::kVerdictLookupCancelled;
      return SetVerdicts(report, text::kVerdictLookupCancelled);
    case LookupOutcome::Found: break;
  }
  for (RipTrackReport& track : report.tracks) {
    if (!Judged(track)) continue;
    AccurateRipVerdict verdict = JudgeTrack(lookup.blocks, ids, AudioPosition(report, track.number),
                                            track.accurateRipV1, track.accurateRipV2);
    track.accurate = verdict.accurate;
    track.verdict = VerdictText(verdict);
  }
}

std::string LocalDate() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32] = {};
  return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0 ? std::string() : std::string(text);
}

// The log goes next to the files: the folder of the first one made, else the output folder.
std::string LogFolder(const ConversionBatch& batch, const RipReport& report) {
  for (const RipTrackReport& track : report.tracks) {
    if (!track.outputPath.empty()) return std::filesystem::path(track.outputPath).parent_path().string();
  }
  return batch.settings.effectiveOutputFolder;
}

struct RipLogName {
  std::string stem;
  bool cut = false;
};

// The rip log's and CUE sheet's name: the album cleaned as a title is for a track
// file, then cut so that "<stem>.log" and "<stem>.cue" fit.
RipLogName RipLogStem(const ConversionBatch& batch, const RipReport& report) {
  const std::string album = report.albumTitle.empty() ? std::string(text::kRipLogDefaultStem) : report.albumTitle;
  std::string stem = NameFromText(album, batch.settings);
  static constexpr std::string_view kExtension = ".log";  // ".cue" is as long
  FittedName fitted = FitFileName(stem + std::string(kExtension));
  if (!fitted.cut) return {std::move(stem), false};
  fitted.name.resize(fitted.name.size() - kExtension.size());
  return {std::move(fitted.name), true};
}

}  // namespace

int FinishRip(ConversionBatch& batch, RipReport& report) {
  // A rip that made no file leaves nothing to describe beside the job log.
  const bool madeFiles = std::any_of(report.tracks.begin(), report.tracks.end(),
                                     [](const RipTrackReport& track) { return !track.outputPath.empty(); });
  if (!madeFiles) return 1;
  LookUp(batch, report);
  for (const RipTrackReport& track : report.tracks) {
    if (!track.verdict.empty()) batch.Log(FormatLogLine(logformat::kAccurateRipVerdict, track.title, track.verdict));
  }
  if (batch.settings.WriteLog == 0) return 1;
  const std::string folder = LogFolder(batch, report);
  const RipLogName name = RipLogStem(batch, report);
  if (name.cut) {
    for (const char* extension : {".log", ".cue"}) {
      const std::string path = (std::filesystem::path(folder) / (name.stem + extension)).string();
      batch.Log(FormatLogLine(logformat::kNameCut, path));
    }
  }
  if (batch.existingOutputs == ExistingOutputs::Keep) {
    // A rip that skipped tracks the folder holds would replace the album's whole log
    // and sheet with ones of a few tracks.
    const RipLogPaths paths = RipLogPathsIn(folder, name.stem);
    for (const std::string& path : {paths.log, paths.cue}) {
      if (!OutputPathTaken(path)) continue;
      batch.Log(FormatLogLine(logformat::kEndFilesKept, path));
      return 1;
    }
  }
  std::string error;
  if (!WriteRipLogAndCueSheet(report, folder, name.stem, LocalDate(), error, batch.CommitMode())) {
    batch.Log(FormatLogLine(logformat::kErrorRipLog, error));
    return 0;
  }
  batch.Log(FormatLogLine(logformat::kRipLogWritten, report.logPath));
  return 1;
}

std::vector<std::string> RipEndFiles(const ConversionBatch& batch, const RipReport& report) {
  std::set<std::string> folders{batch.settings.effectiveOutputFolder};
  for (const ConversionJob& job : batch.jobs) {
    folders.insert(std::filesystem::path(PlannedOutputPath(batch, BatchKind::CdRip, job)).parent_path().string());
  }
  std::vector<std::string> files;
  if (batch.settings.WriteLog == 0) return files;
  const std::string stem = RipLogStem(batch, report).stem;
  for (const std::string& folder : folders) {
    RipLogPaths paths = RipLogPathsIn(folder, stem);
    files.push_back(std::move(paths.log));
    files.push_back(std::move(paths.cue));
  }
  return files;
}

}  // namespace sonvarek

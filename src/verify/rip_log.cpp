/*
 * Builds the rip log text and writes it together with the CUE sheet. RipLogText appends, in order,
 * the settings, the disc and its table of contents, a block per track and the summary line, each
 * helper adding '\n'-ended lines to one string. WriteRipLogAndCueSheet stages both files through
 * StagedFile, commits the log and then the sheet, and records each path in the report only once
 * that file's commit succeeds.
 */
#include "verify/rip_log.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "core/cd_units.h"
#include "core/string_table.h"
#include "core/text_format.h"
#include "platform/staged_file.h"
#include "verify/accuraterip.h"

namespace sonvarek {
namespace {

// A count of sectors as m:ss.ff (ff in sectors, 75 to the second).
std::string SectorTime(uint32_t sectors) {
  // 4537 sectors is 60 whole seconds with 37 sectors left over, so it shows as 1:00.37.
  const uint32_t seconds = sectors / kSectorsPerSecond;
  return FormatText(text::kRipLogTime, seconds / 60, seconds % 60, sectors % kSectorsPerSecond);
}

std::string Field(const char* label, const std::string& value) { return FormatText(text::kRipLogField, label, value); }

std::string ReadOffsetText(int32_t offset) {
  // Zero has its own text, an offset of +1 or -1 takes the singular wording, and every other value
  // the plural.
  if (offset == 0) return text::kRipLogNoReadOffset;
  return FormatText(std::abs(offset) == 1 ? text::kRipLogReadOffsetSample : text::kRipLogReadOffsetSamples, offset);
}

std::string SecureModeText(const RipReport& report) {
  if (!report.secureMode) return text::kRipLogSecureOff;
  // Exactly one retry takes the singular wording.
  if (report.secureRetries == 1) return text::kRipLogSecureRetry;
  return FormatText(text::kRipLogSecureRetries, report.secureRetries);
}

// INQUIRY pads its fields with blanks.
std::string Trimmed(const std::string& field) {
  // An empty or all-blank field gives an empty string. Only spaces are trimmed, from both ends.
  const size_t first = field.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : field.substr(first, field.find_last_not_of(' ') - first + 1);
}

std::string DriveText(const RipReport& report) {
  std::string drive;
  // Vendor and product are joined by one space and empty parts are skipped. The transport follows
  // in parentheses, giving "V P (usb)", or "(usb)" alone when both are blank.
  for (const std::string& part : {Trimmed(report.driveVendor), Trimmed(report.driveProduct)}) {
    if (part.empty()) continue;
    if (!drive.empty()) drive += ' ';
    drive += part;
  }
  if (!report.driveTransport.empty()) drive += (drive.empty() ? "(" : " (") + report.driveTransport + ")";
  return drive;
}

void AppendLine(std::string& log, const std::string& line) {
  log += line;
  log += '\n';
}

void AppendSettings(std::string& log, const RipReport& report, const std::string& date) {
  AppendLine(log, FormatText(text::kRipLogHeading, report.programVersion));
  AppendLine(log, "");
  AppendLine(log, Field(text::kRipLogDateLabel, date));
  AppendLine(log, Field(text::kRipLogDriveLabel, DriveText(report)));
  AppendLine(log, Field(text::kRipLogReadOffsetLabel, ReadOffsetText(report.readOffset)));
  AppendLine(log, Field(text::kRipLogSecureModeLabel, SecureModeText(report)));
  AppendLine(log, Field(text::kRipLogSkipErrorsLabel, report.skipErrors ? text::kRipLogYes : text::kRipLogNo));
  // Encoder settings are added to the output format only when there are some.
  const std::string output = report.encoderSettings.empty()
                                 ? report.outputFormat
                                 : FormatText(text::kRipLogOutputWithSettings, report.outputFormat,
                                              report.encoderSettings);
  AppendLine(log, Field(text::kRipLogOutputLabel, output));
  AppendLine(log, "");
}

void AppendDisc(std::string& log, const RipReport& report) {
  // The AccurateRip ids are computed here from the report's own table of contents, lead-out and
  // freedb id.
  const AccurateRipDiscIds ids = AccurateRipIdsOfToc(report.toc, report.leadOut, report.freedbId);
  AppendLine(log, Field(text::kRipLogDiscLabel, FormatText(text::kRipLogDisc, report.albumArtist, report.albumTitle)));
  AppendLine(log, Field(text::kRipLogFreedbIdLabel, FormatText(text::kRipLogFreedbId, report.freedbId)));
  AppendLine(log, Field(text::kRipLogAccurateRipIdsLabel,
                        FormatText(text::kRipLogAccurateRipIds, ids.trackCount, ids.id1, ids.id2, ids.freedbId)));
  AppendLine(log, "");
  AppendLine(log, text::kRipLogTocHeading);
  AppendLine(log, text::kRipLogTocColumns);
  for (const RipTocTrack& track : report.toc) {
    // An end at or before the start counts as zero length, which keeps the unsigned subtraction
    // from wrapping. Start 0 and end 150 give length 150 (0:02.00) and last sector 149.
    const uint32_t length = track.endSector > track.startSector ? track.endSector - track.startSector : 0;
    // The table shows the last sector, as drives and other logs count it.
    const uint32_t last = length > 0 ? track.endSector - 1 : track.startSector;
    std::string row = FormatText(text::kRipLogTocRow, track.number, SectorTime(track.startSector), SectorTime(length),
                                 track.startSector, last);
    if (track.isData) row += text::kRipLogTocDataMark;
    AppendLine(log, row);
  }
  AppendLine(log, "");
}

// One line per run of consecutive sectors, as times from the track's start.
void AppendPositions(std::string& log, const RipTrackReport& track, const std::vector<uint32_t>& sectors,
                     const char* single, const char* range) {
  // A sector before the track's start is shown as 0:00.00.
  auto offset = [&track](uint32_t sector) { return SectorTime(sector > track.startSector ? sector - track.startSector : 0); };
  // Runs are found only among neighbours in the vector as given. {10, 11, 12, 20} gives one range
  // from 10 to 12 and a single 20, each shown as a time from the track's start.
  for (size_t first = 0; first < sectors.size();) {
    size_t last = first;
    while (last + 1 < sectors.size() && sectors[last + 1] == sectors[last] + 1) ++last;
    AppendLine(log, first == last ? FormatText(single, offset(sectors[first]))
                                  : FormatText(range, offset(sectors[first]), offset(sectors[last])));
    first = last + 1;
  }
}

// These are the results for which the read reached the track's end.
bool ReadThrough(TrackRipResult result) {
  return result == TrackRipResult::Ok || result == TrackRipResult::Suspicious || result == TrackRipResult::Skipped;
}

void AppendTrack(std::string& log, const RipReport& report, const RipTrackReport& track) {
  AppendLine(log, FormatText(text::kRipLogTrackHeading, track.number));
  if (!track.outputPath.empty()) {
    AppendLine(log, FormatText(text::kRipLogFileName, std::filesystem::path(track.outputPath).filename().string()));
  }
  // A track that stopped part-way has no peak or CRC worth showing.
  if (ReadThrough(track.result)) {
    // The peak is shown as a percentage of 32768: a peak of 16384 is 50.
    AppendLine(log, FormatText(text::kRipLogPeakLevel, track.peak * 100.0 / 32768.0));
    AppendLine(log, FormatText(text::kRipLogCopyCrc, track.copyCrc));
    if (track.tested) {
      AppendLine(log, FormatText(text::kRipLogTestCrc, track.testCrc));
      if (track.testCrc != track.copyCrc) AppendLine(log, text::kRipLogCrcsDiffer);
    }
  }
  if (track.checksummed) {
    AppendLine(log, FormatText(text::kRipLogAccurateRipV1, track.accurateRipV1));
    AppendLine(log, FormatText(text::kRipLogAccurateRipV2, track.accurateRipV2));
  }
  // A track that made no file was never looked up, whatever became of the look-up.
  const std::string& verdict =
      !track.verdict.empty() || !ReadThrough(track.result) ? track.verdict : report.lookupFailure;
  // The track's own verdict comes first. A track that was not read through keeps its own verdict
  // even when it is empty; otherwise the look-up failure stands in. An empty result prints the
  // not-looked-up text.
  AppendLine(log, FormatText(text::kRipLogVerdict, verdict.empty() ? std::string(text::kRipLogNotLookedUp) : verdict));
  if (track.c2Used) AppendLine(log, text::kRipLogC2Used);
  AppendPositions(log, track, track.suspiciousSectors, text::kRipLogSuspiciousPosition,
                  text::kRipLogSuspiciousPositions);
  AppendPositions(log, track, track.skippedSectors, text::kRipLogSilencedPosition, text::kRipLogSilencedPositions);
  // The result's enum value indexes kRipResults directly, so the table's order must follow the
  // enum's.
  AppendLine(log, FormatText(text::kRipLogResult, text::kRipResults[static_cast<int>(track.result)]));
  AppendLine(log, "");
}

// The stem as a plain file name inside the folder: no '/' can lead elsewhere, and
// the default name stands in for nothing, "." or "..".
std::string SafeStem(const std::string& album) {
  std::string stem = album;
  // "AC/DC" becomes "AC_DC".
  std::replace(stem.begin(), stem.end(), '/', '_');
  std::replace(stem.begin(), stem.end(), '\0', '_');
  if (stem.empty() || stem == "." || stem == "..") return text::kRipLogDefaultStem;
  return stem;
}

// Stages `text` for `path`; false with `error` set when it cannot be written whole.
bool Stage(StagedFile& staged, const std::string& path, const std::string& text, std::string& error) {
  staged = StagedFile::Create(path);
  // When the file cannot be opened, the code reported comes from the staged file itself.
  int code = staged.error();
  if (staged.IsOpen()) {
    if (!staged.file().WriteAll(text.data(), text.size())) {
      code = staged.file().error();
    } else if (!staged.Close()) {
      code = staged.error();
    } else {
      return true;
    }
  }
  error = FormatText(text::kRipLogCantWrite, path, SystemErrorText(code));
  // Every failing path discards the staged file, so no partial temporary file is left behind.
  staged.Discard();
  return false;
}

}  // namespace

// The first track whose result is not Ok decides the line at once, whatever the others hold. A
// report with no tracks counts as all accurate.
std::string RipSummaryLine(const RipReport& report) {
  int notVerified = 0;
  for (const RipTrackReport& track : report.tracks) {
    if (track.result != TrackRipResult::Ok) return text::kRipErrorsOccurred;
    if (!track.accurate) ++notVerified;
  }
  if (notVerified == 0) return text::kRipAllAccurate;
  return notVerified == 1 ? std::string(text::kRipTrackNotVerified) : FormatText(text::kRipTracksNotVerified, notVerified);
}

std::string RipLogText(const RipReport& report, const std::string& date) {
  std::string log;
  AppendSettings(log, report, date);
  AppendDisc(log, report);
  for (const RipTrackReport& track : report.tracks) AppendTrack(log, report, track);
  AppendLine(log, RipSummaryLine(report));
  return log;
}

RipLogPaths RipLogPathsIn(const std::string& folder, const std::string& album) {
  // Folder "/m" and album "A/B" give "/m/A_B.log" and "/m/A_B.cue".
  const std::string stem = (std::filesystem::path(folder) / SafeStem(album)).string();
  return {stem + ".log", stem + ".cue"};
}

bool WriteRipLogAndCueSheet(RipReport& report, const std::string& folder, const std::string& album,
                            const std::string& date, std::string& error, StagedFile::CommitMode mode) {
  const auto [logPath, cuePath] = RipLogPathsIn(folder, album);
  // Both are staged before either is committed, so a failure to write one leaves neither.
  StagedFile log;
  StagedFile cue;
  // Staging stops at the first failure, whose Stage call has already filled `error`; the sheet is
  // not staged when the log fails.
  if (!Stage(log, logPath, RipLogText(report, date), error) || !Stage(cue, cuePath, RipCueSheetText(report), error)) {
    return false;
  }
  // The log is committed first, and logPath is recorded only once the commit has succeeded.
  if (!log.Commit(mode)) {
    error = FormatText(text::kRipLogCantWrite, logPath, log.ErrorText());
    return false;
  }
  report.logPath = logPath;
  if (!cue.Commit(mode)) {
    error = FormatText(text::kRipLogCantWrite, cuePath, cue.ErrorText());
    // The log was new a moment ago: without its sheet it goes again, as if never written.
    if (mode == StagedFile::CommitMode::KeepExisting && cue.error() == EEXIST) {
      ::unlink(logPath.c_str());
      report.logPath.clear();
    }
    return false;
  }
  report.cuePath = cuePath;
  return true;
}

}  // namespace sonvarek

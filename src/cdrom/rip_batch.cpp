/*
 * Builds a CD-rip conversion batch from the ticked tracks of a disc record, then fills the report
 * that the rip context keeps from the disc's tags, the selected drive's identification, the
 * batch's settings and the LBA table of contents. MakeRipBatch must come first: AttachRipReport
 * reads the batch's settings, output format and jobs. It adds one report track per job, in job
 * order, which is the order RipContext relies on when it matches jobs to tracks by index.
 */
#include "cdrom/rip_batch.h"

#include <algorithm>
#include <string_view>

#include "core/string_table.h"
#include "core/text_format.h"
#include "jobs/mp3_config_record.h"

namespace sonvarek {

std::unique_ptr<ConversionBatch> MakeRipBatch(const DiscRecord& disc, const std::vector<int>& checkedTracks,
                                              const Settings& settings, std::shared_ptr<RipContext> rip) {
  // Returns null when no track is ticked or there is no rip context. It also returns null below
  // when every ticked track is filtered out.
  if (checkedTracks.empty() || !rip) return nullptr;
  CSCSIDriver& drive = rip->drive();
  // The stop command's result is ignored, so the batch is built even when the stop fails.
  drive.StopUnit();
  drive.SetOptions(settings);  // the worker reads the copy taken now
  auto batch = std::make_unique<ConversionBatch>();
  batch->kind = BatchKind::CdRip;
  batch->outputFormat = OutputFormatOf(settings);
  batch->rip = std::move(rip);
  batch->settings = settings;
  for (int track : checkedTracks) {
    // Entry 0 holds the whole-disc tags, so valid tracks run from 1 up to entryCount and
    // kDiscEntries, both exclusive. For example, with entryCount 11, tracks 1 to 10 pass and 0 or
    // 11 are skipped silently.
    if (track < 1 || track >= disc.entryCount || track >= kDiscEntries) continue;
    batch->jobs.push_back(MakeTrackJob(disc, track, disc.entries[track].Title));
  }
  if (batch->jobs.empty()) return nullptr;
  return batch;
}

namespace {

// Keeps the text up to its last non-blank character; leading blanks stay. An empty or all-blank
// field gives an empty string, and "ACME    " gives "ACME".
std::string Trimmed(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1));
}

std::string EncoderSettingsText(const Settings& settings) {
  // Clamps the bit-rate index into 0..13 before reading the table, so index -3 reads entry 0 and
  // index 20 reads entry 13.
  auto kbps = [](int32_t index) { return kBitRateTable[static_cast<size_t>(std::clamp(index, 0, 13))]; };
  switch (OutputFormatOf(settings)) {
    case OutputFormat::Wav: return text::kRipLogPcm;
    // The setting is divided by 100 before formatting, so 450 prints as 4.5.
    case OutputFormat::Ogg: return FormatText(text::kRipLogOggQuality, settings.OggQuality / 100.0);
    case OutputFormat::Flac: return FormatText(text::kRipLogFlacLevel, settings.FlacLevel);
    case OutputFormat::Opus: return FormatText(text::kRipLogOpusBitrate, settings.OpusBitrate);
    case OutputFormat::Mp3: break;
  }
  // MP3 falls out of the switch. Any non-zero EnableVBR picks the VBR text with its quality and
  // maximum bit rate; otherwise the CBR text with the fixed bit rate is used.
  if (settings.EnableVBR != 0) return FormatText(text::kRipLogMp3Vbr, settings.VBRQuality, kbps(settings.MaxBitRate));
  return FormatText(text::kRipLogMp3Cbr, kbps(settings.BitRate));
}

const char* FormatName(OutputFormat format) {
  switch (format) {
    case OutputFormat::Wav: return "WAV";
    case OutputFormat::Ogg: return "Ogg Vorbis";
    case OutputFormat::Flac: return "FLAC";
    case OutputFormat::Opus: return "Opus";
    case OutputFormat::Mp3: break;
  }
  return "MP3";
}

}  // namespace

void AttachRipReport(RipContext& rip, const ConversionBatch& batch, const DiscRecord& disc, const DiscTOC& lbaToc) {
  const CSCSIDriver& drive = rip.drive();
  auto report = std::make_unique<RipReport>();
  const Settings& settings = batch.settings;
  report->programVersion = SONVAREK_VERSION;
  const TagSet& whole = disc.entries[0];
  // The album artist falls back to the first track's artist when the whole-disc entry has none.
  report->albumArtist = !whole.Artist.empty() ? whole.Artist : disc.entries[1].Artist;
  report->albumTitle = whole.Album;
  report->genre = whole.GenreName;
  report->year = whole.Year;
  // The drive fields stay empty when the selection does not name a listed device, as with an empty
  // device table.
  if (drive.SelectedDevice() >= 0 && drive.SelectedDevice() < drive.DeviceCount()) {
    const DeviceRecord& device = drive.Devices()[static_cast<size_t>(drive.SelectedDevice())];
    report->driveVendor = Trimmed({device.vendor.data(), device.vendor.size()});
    report->driveProduct = Trimmed({device.product.data(), device.product.size()});
    report->driveTransport = device.devicePath;
  }
  report->readOffset = settings.ReadOffset;
  report->secureMode = settings.SecureMode != 0;
  report->secureRetries = settings.SecureRetries;
  report->skipErrors = settings.BoolSkipError != 0;
  report->outputFormat = FormatName(batch.outputFormat);
  report->encoderSettings = EncoderSettingsText(settings);
  for (const TocTrack& track : TracksFromToc(lbaToc)) {
    report->toc.push_back({track.number, track.startSector, track.endSector, track.isData});
  }
  report->leadOut = LeadOutSector(lbaToc);
  for (const ConversionJob& job : batch.jobs) {
    RipTrackReport track;
    // Job track indices are zero-based while report numbers are one-based, so trackIndex 0 becomes
    // track 1.
    track.number = job.trackIndex + 1;
    track.title = job.sourceName;
    // The performer is set only when it differs from the album artist, so a single-artist album
    // leaves it empty.
    if (job.tags.Artist != report->albumArtist) track.performer = job.tags.Artist;
    track.startSector = job.startSector;
    track.endSector = job.endSector;
    report->tracks.push_back(std::move(track));
  }
  rip.AttachReport(std::move(report));
}

}  // namespace sonvarek

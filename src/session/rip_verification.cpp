/*
 * Verifies existing WAV rips against AccurateRip. The constructor copies the session's audio
 * tracks and computes the disc ids once. SumNext is then called once per file in disc order; each
 * call takes the next audio track and stores that file's v1/v2 sums and sample counts. LookUp
 * queries the server once on a worker thread and keeps the result. Verdicts judges every stored
 * sum against that result; until a look-up has been stored, only the length-mismatch verdict
 * differs from "not looked up".
 */
#include "session/rip_verification.h"

#include <algorithm>
#include <chrono>
#include <span>
#include <thread>

#include "core/cd_units.h"
#include "core/string_table.h"
#include "core/text_format.h"
#include "jobs/wav_file.h"
#include "platform/manual_reset_event.h"
#include "verify/accuraterip_database.h"
#include "verify/accuraterip_server.h"

namespace sonvarek {
namespace {

// The ids are built from every table-of-contents track, data tracks included with their flag, plus
// the lead-out; a missing freedb id is passed as 0.
AccurateRipDiscIds DiscIdsOf(DiscSession& session) {
  std::vector<RipTocTrack> toc;
  for (const TocTrack& track : session.reading().tracks) {
    toc.push_back(RipTocTrack{track.number, track.startSector, track.endSector, track.isData});
  }
  const DiscIds ids = session.ComputeIds();
  return AccurateRipIdsOfToc(toc, LeadOutSector(session.toc()), ids.freedb ? ids.freedb->discId : 0);
}

// Only audio tracks are kept, so index track-1 in SumNext is the nth audio track, whatever its
// number on the disc.
std::vector<TocTrack> AudioTracks(const DiscSession& session) {
  std::vector<TocTrack> tracks;
  for (const TocTrack& track : session.reading().tracks) {
    if (!track.isData) tracks.push_back(track);
  }
  return tracks;
}

}  // namespace

RipVerification::RipVerification(DiscSession& session)
    : audioTracks_(AudioTracks(session)), ids_(DiscIdsOf(session)) {}

FileSumResult RipVerification::SumNext(const std::string& path, const std::function<bool()>& interrupted) {
  // The counter advances even when the file cannot be opened, so a failed file still uses up its
  // track and the next call sums the following one.
  const int track = nextTrack_++;
  OpenedWav wav = OpenWavForReader(WavReader::Normalizer, path);
  if (wav.status != WavOpenStatus::Ok) {
    return wav.status == WavOpenStatus::Unsupported ? FileSumResult::NotCdWav : FileSumResult::Unreadable;
  }
  // std::vector::at throws std::out_of_range when there are more calls than audio tracks.
  const TocTrack& tocTrack = audioTracks_.at(static_cast<size_t>(track - 1));
  // The window the sums leave out at the disc's end is the track's, not the file's: a
  // file cut short or padded must not move it.
  const uint64_t trackSamples = uint64_t{tocTrack.Length()} * (kSectorBytes / 4);
  // Track 1 and the last audio track are flagged as the disc's first and last, for the windows the
  // sums leave out.
  AccurateRipChecksum checksum(trackSamples, track == 1, track == audioTracks());
  std::vector<uint8_t> block(size_t{1} << 16);
  // Reads exactly the WAV data size in blocks of 64 KiB. A short or long file is summed as it is
  // and flagged below, never stopped at the track's length.
  for (uint64_t left = wav.dataSize; left > 0;) {
    if (interrupted()) return FileSumResult::Cancelled;
    const int64_t count = wav.file.Read(block.data(), static_cast<size_t>(std::min<uint64_t>(block.size(), left)));
    // A read that yields nothing before the data size is reached means the file ends early.
    if (count <= 0) return FileSumResult::Unreadable;
    checksum.Add(std::span(block.data(), static_cast<size_t>(count)));
    left -= static_cast<uint64_t>(count);
  }
  // fileSamples drops a part sample, but lengthDiffers compares bytes: with dataSize =
  // trackSamples × 4 + 2, fileSamples equals trackSamples and lengthDiffers is still true.
  summed_.push_back({track, tocTrack.number, checksum.V1(), checksum.V2(), wav.dataSize / 4, trackSamples,
                     wav.dataSize != trackSamples * 4});
  return FileSumResult::Summed;
}

bool RipVerification::LookUp(const Settings& settings, const std::function<bool()>& interrupted) {
  const std::string server = EffectiveAccurateRipServer(settings);
  // With no server or no summed file there is nothing to cancel, so the result is true; `lookup_`
  // stays as it was.
  if (server.empty() || summed_.empty()) return true;
  ManualResetEvent cancel;
  ManualResetEvent finished;
  AccurateRipLookup lookup;
  std::thread worker([&] {
    lookup = LookUpAccurateRip(server, ids_, cancel);
    finished.Set();
  });
  // Waits up to 50 ms per round and polls `interrupted` in between; the worker is joined before
  // its captured locals go out of scope.
  while (!finished.WaitFor(std::chrono::milliseconds(50))) {
    if (interrupted()) cancel.Set();
  }
  worker.join();
  // An interrupt noticed after the look-up finished still discards its result.
  if (interrupted() || lookup.outcome == LookupOutcome::Cancelled) return false;
  lookup_ = std::move(lookup);
  return true;
}

VerifiedFile RipVerification::Judge(const TrackSums& sums) const {
  // Starts as "not looked up" and not accurate.
  VerifiedFile file{sums.number, sums.v1, sums.v2, text::kVerdictNotLookedUp, false};
  // The length check comes before the database, so such a file is never accurate.
  if (sums.lengthDiffers) {
    file.verdict = FormatText(text::kVerdictLengthDiffers, static_cast<unsigned long long>(sums.fileSamples),
                              static_cast<unsigned long long>(sums.trackSamples));
    return file;
  }
  if (!lookup_) return file;
  // Found is judged through JudgeTrack with the 1-based audio index. Any outcome other than Found
  // or NotPresent shows the look-up's failure text.
  switch (lookup_->outcome) {
    case LookupOutcome::Found: {
      AccurateRipVerdict verdict = JudgeTrack(lookup_->blocks, ids_, sums.track, sums.v1, sums.v2);
      file.verdict = VerdictText(verdict);
      file.accurate = verdict.accurate;
      return file;
    }
    case LookupOutcome::NotPresent: file.verdict = text::kVerdictNotPresent; return file;
    default: file.verdict = lookup_->failure; return file;
  }
}

std::vector<VerifiedFile> RipVerification::Verdicts() const {
  std::vector<VerifiedFile> files;
  for (const TrackSums& sums : summed_) files.push_back(Judge(sums));
  return files;
}

}  // namespace sonvarek

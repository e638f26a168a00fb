/*
 * Implements the rip hooks a conversion batch calls. Extraction and finishing are handed to
 * ExtractTrack and FinishRip, while the other hooks keep the attached report's tracks in step with
 * the batch's jobs by index. Apart from Extract, the hooks do nothing or return a default until a
 * report is attached.
 */
#include "cdrom/rip_context.h"

#include <algorithm>

#include "cdrom/extraction_step.h"
#include "cdrom/rip_finish.h"
#include "core/string_table.h"
#include "core/text_format.h"

namespace sonvarek {

RipTrackReport* RipContext::CurrentTrack(const ConversionBatch& batch) const {
  // The batch's job number is the index into the report's tracks; a number past the end yields
  // null.
  if (!report_ || batch.JobNumber() >= report_->tracks.size()) return nullptr;
  return &report_->tracks[batch.JobNumber()];
}

int RipContext::Extract(ConversionBatch& batch) { return ExtractTrack(batch, *this); }

void RipContext::JobEnded(const ConversionBatch& batch, RipJobEnd end) {
  RipTrackReport* track = CurrentTrack(batch);
  if (track == nullptr) return;
  switch (end) {
    case RipJobEnd::Cancelled: track->result = TrackRipResult::Cancelled; break;
    case RipJobEnd::Failed: track->result = TrackRipResult::Failed; break;
    // Only a finished job records its output path, and its result is left as it was. FinishRip
    // treats a non-empty output path as proof that a file was made.
    case RipJobEnd::Done: track->outputPath = batch.jobs.at(batch.currentJob).outputPath; break;
  }
}

// Without a report there is no log to write, and 1 is returned, as FinishRip does when it writes
// nothing.
int RipContext::Finish(ConversionBatch& batch) { return report_ ? FinishRip(batch, *report_) : 1; }

std::vector<std::string> RipContext::EndFiles(const ConversionBatch& batch) const {
  return report_ ? RipEndFiles(batch, *report_) : std::vector<std::string>{};
}

// The report's tracks go in step with the batch's jobs.
void RipContext::DropJobs(const std::vector<size_t>& jobs) {
  if (!report_) return;
  // From the last: an erased entry moves those after it.
  for (size_t i = jobs.size(); i-- > 0;) {
    const size_t job = jobs[i];
    // Job indices past the end of the track list are ignored.
    if (job < report_->tracks.size()) report_->tracks.erase(report_->tracks.begin() + static_cast<std::ptrdiff_t>(job));
  }
}

void RipContext::DescribeEnd(BatchEnd& end) const {
  if (!report_) return;
  for (const RipTrackReport& track : report_->tracks) {
    if (!track.verdict.empty()) end.verdicts.push_back(FormatText(text::kTrackVerdict, track.number, track.verdict));
  }
  end.ripLogPath = report_->logPath;
  // The end is flagged doubtful when any track came out suspicious or skipped.
  end.doubtful = std::any_of(report_->tracks.begin(), report_->tracks.end(), [](const RipTrackReport& track) {
    return track.result == TrackRipResult::Suspicious || track.result == TrackRipResult::Skipped;
  });
}

}  // namespace sonvarek

/*
 * Looks the disc up on MusicBrainz and writes a chosen release into the session's record.
 * QueryMusicBrainz stops early when no server is set or the kept table gives no MusicBrainz toc.
 * Otherwise it runs the look-up on a helper thread while polling the caller's interrupt. It sorts
 * the result into found candidates, an unknown disc with a submission URL, a told failure, or a
 * cancellation. ApplyMusicBrainzRelease then copies one candidate's texts into the record and
 * saves it to the local disc cache.
 */
#include "session/musicbrainz_query.h"

#include <chrono>
#include <future>

#include "core/string_table.h"
#include "freedb/musicbrainz_lookup.h"

namespace sonvarek {
namespace {

// Runs the look-up on a thread of its own so that an interruption can cancel it.
MusicBrainzLookup LookUpInterruptibly(const MusicBrainzRequest& request, const MusicBrainzToc& toc,
                                      const std::function<bool()>& interrupted) {
  // The event and the lambda's by-reference captures live in this frame; the loop leaves only once
  // the future is ready, so they outlast the thread's work.
  ManualResetEvent cancel;
  std::future<MusicBrainzLookup> running =
      std::async(std::launch::async, [&] { return LookUpMusicBrainz(request, toc, cancel); });
  // Polling every 100 ms bounds how long an interruption waits before the event is set; once set,
  // it is set again at each later poll until the look-up returns.
  while (running.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    if (interrupted && interrupted()) cancel.Set();
  }
  return running.get();
}

}  // namespace

MusicBrainzQueryOutcome QueryMusicBrainz(DiscSession& session, const Settings& settings, UserNotice& notice,
                                         const CddbExchangeCalls& calls) {
  MusicBrainzQueryOutcome outcome;
  const MusicBrainzRequest request = MusicBrainzRequestFromSettings(settings);
  // Checked before the drive is touched, so a look-up that is off reads nothing.
  if (request.server.empty()) {
    outcome.end = MusicBrainzQueryEnd::Off;
    return outcome;
  }
  const std::optional<MusicBrainzToc> toc = session.ComputeIds().musicBrainz;
  if (!toc) {
    notice.Show(text::kPleaseInsertAnAudioCd, NoticeKind::Error);
    outcome.end = MusicBrainzQueryEnd::NoDiscId;
    return outcome;
  }
  if (calls.status) calls.status(text::kMusicBrainzLookingUp);
  MusicBrainzLookup lookup = LookUpInterruptibly(request, *toc, calls.interrupted);
  switch (lookup.outcome) {
    case MusicBrainzOutcome::Found:
      outcome.end = MusicBrainzQueryEnd::Found;
      outcome.candidates = std::move(lookup.releases);
      break;
    case MusicBrainzOutcome::Unknown:
      outcome.end = MusicBrainzQueryEnd::Unknown;
      // The submission URL names the same server the look-up used.
      outcome.submissionUrl = MusicBrainzSubmissionUrl(request.server, *toc);
      break;
    case MusicBrainzOutcome::Failed:
      notice.Show(lookup.failure, NoticeKind::Error);
      outcome.end = MusicBrainzQueryEnd::Failed;
      break;
    case MusicBrainzOutcome::Cancelled: outcome.end = MusicBrainzQueryEnd::Cancelled; break;
  }
  return outcome;
}

bool ApplyMusicBrainzRelease(DiscSession& session, const MusicBrainzRelease& release) {
  // The genre is read first and passed back, so SetDiscInfo keeps it.
  const std::string genre = session.disc().entries[0].GenreName;
  SetDiscInfo(session.disc(), release.artist, release.title, genre);
  // The first four characters of the date: "1997-05-12" gives "1997", and a shorter date is kept
  // whole.
  session.SetDiscField(&TagSet::Year, release.date.substr(0, 4));
  DiscRecord& disc = session.disc();
  for (size_t k = 0; k < release.tracks.size(); ++k) {
    // Entry 0 is the disc, so release track k goes to entry k + 1; the loop stops at the record's
    // last entry and drops any extra release tracks.
    const int track = static_cast<int>(k) + 1;
    if (track >= disc.entryCount || track >= kDiscEntries) break;
    session.SetTrackTitle(track, release.tracks[k].title);
    // A blank track artist leaves the artist set above in place.
    if (!release.tracks[k].artist.empty()) disc.entries[static_cast<size_t>(track)].Artist = release.tracks[k].artist;
  }
  return session.SaveDisc();
}

}  // namespace sonvarek

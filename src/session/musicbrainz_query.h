#pragma once

#include <string>
#include <vector>

#include "core/settings.h"
#include "freedb/musicbrainz_release.h"
#include "session/cddb_exchange.h"
#include "session/disc_session.h"

namespace sonvarek {

enum class MusicBrainzQueryEnd {
  Found,      // `candidates` holds the releases, the exact ones or else the fuzzy ones
  Unknown,    // the service knows no release of the disc; `submissionUrl` adds it
  Off,        // no server is set
  NoDiscId,   // the disc has no audio track to name it by
  Failed,     // told on the notice
  Cancelled,  // interrupted
};

struct MusicBrainzQueryOutcome {
  MusicBrainzQueryEnd end = MusicBrainzQueryEnd::Failed;
  std::vector<MusicBrainzRelease> candidates;
  std::string submissionUrl;
};

// Looks the disc read in `session` up on the MusicBrainz server of the settings (or of
// the environment), telling its status on calls.status; `calls.interrupted` is polled and
// cancels it within a second. Failures are told on `notice`.
MusicBrainzQueryOutcome QueryMusicBrainz(DiscSession& session, const Settings& settings, UserNotice& notice,
                                         const CddbExchangeCalls& calls);

// Names the disc from `release`: album, artist and year on the disc and every track,
// then each track's title and own artist (a various-artists disc names one per track);
// the genre stays. Keeps the disc in the local disc database; false when that failed (told).
bool ApplyMusicBrainzRelease(DiscSession& session, const MusicBrainzRelease& release);

}  // namespace sonvarek

#pragma once

#include <string>
#include <vector>

#include "core/settings.h"
#include "freedb/musicbrainz_disc_id.h"
#include "freedb/musicbrainz_release.h"
#include "platform/http_client.h"
#include "platform/manual_reset_event.h"

namespace sonvarek {

inline constexpr size_t kMusicBrainzReplyCap = size_t{1} << 20;  // a disc's releases, JSON
inline constexpr size_t kCoverArtCap = size_t{10} << 20;         // one image

// The servers a look-up goes to, without a trailing '/': $SONVAREK_MUSICBRAINZ_SERVER and
// $SONVAREK_COVERART_SERVER when set, else the [MusicBrainz] settings. Empty: no look-ups
// (an empty variable turns them off, as the tests and offline runs want).
struct MusicBrainzServers {
  std::string server;
  std::string coverArtServer;
};
MusicBrainzServers EffectiveMusicBrainzServers(const Settings& settings);

// "Sonvarek-Maker/<version> ( <contact> )", as the service asks its clients to name themselves.
std::string MusicBrainzUserAgent();

// The proxy of the Freedb page when bProxy is set; its credentials when ProxyAuthorization is.
std::optional<HttpProxy> HttpProxyFromSettings(const Settings& settings);

// The exact look-up of a disc id, and the fuzzy one by its table of contents.
std::string MusicBrainzDiscUrl(const std::string& server, const MusicBrainzToc& toc);
std::string MusicBrainzFuzzyUrl(const std::string& server, const MusicBrainzToc& toc);

enum class MusicBrainzOutcome {
  Found,     // `releases` holds at least one
  Unknown,   // neither look-up knew the disc
  Failed,    // `failure` says why, a sentence for the user
  Cancelled,
};

struct MusicBrainzLookup {
  MusicBrainzOutcome outcome = MusicBrainzOutcome::Failed;
  bool fuzzy = false;  // the releases came from the toc= look-up
  std::vector<MusicBrainzRelease> releases;
  std::string failure;
};

// What a look-up needs, copied from the settings when it starts, so a worker owns it.
struct MusicBrainzRequest {
  std::string server;
  std::optional<HttpProxy> proxy;
  HttpGetLimits limits;  // answerCap kMusicBrainzReplyCap
};
MusicBrainzRequest MusicBrainzRequestFromSettings(const Settings& settings);

// Looks `toc` up: the exact disc id first and, when the service does not know it (404,
// or no release), by toc= before giving up. Every request waits for its turn on the
// process's one pacer of the service (one a second). A 503 names the wait its
// Retry-After asks for; a server that answers other than the service does is a failure,
// never a crash.
MusicBrainzLookup LookUpMusicBrainz(const MusicBrainzRequest& request, const MusicBrainzToc& toc,
                                    const ManualResetEvent& cancel);

}  // namespace sonvarek

/*
 * Looks a disc up on the MusicBrainz web service and derives the servers, user agent, proxy and
 * request it needs from the settings. LookUpMusicBrainz runs at most two exchanges through Ask:
 * the exact disc-id URL first and, only when that one says the disc is unknown, the toc= URL, with
 * the result marked fuzzy. Each Ask waits its turn on one process-wide pacer, does an HTTP GET and
 * parses the reply with ParseMusicBrainzReleases. It writes the releases, a failure sentence or a
 * cancellation into the shared MusicBrainzLookup, whose outcome stays Failed unless a step sets
 * another.
 */
#include "freedb/musicbrainz_lookup.h"

#include <cstdlib>

#include "core/string_table.h"
#include "core/text_format.h"

namespace sonvarek {
namespace {

// CD stubs (texts typed in by users, with no release) are left out: they answer in
// another shape, and an id known only as a stub is an unknown disc.
constexpr char kIncludes[] = "inc=recordings+artist-credits+labels+release-groups+isrcs&cdstubs=no&fmt=json";

std::string WithoutTrailingSlashes(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

std::string Overridden(const char* variable, const std::string& setting) {
  // A set variable wins even when it is empty, which yields an empty server; only an unset one
  // falls back to the setting.
  const char* value = std::getenv(variable);
  return WithoutTrailingSlashes(value != nullptr ? value : setting);
}

// The one pacer of the service for the whole process: the one-a-second rule is the
// service's, whoever asks.
RequestPacer& ServicePacer() {
  // A function-local static, built on first use and then shared by every caller in the process.
  static RequestPacer pacer(std::chrono::seconds(1));
  return pacer;
}

// The failure of an exchange that did not bring a usable answer, for the user.
std::string FailureOf(const HttpGetResult& result, const MusicBrainzRequest& request) {
  // Transport outcomes each have their own sentence; Cancelled and Answered fall through to the
  // HTTP status below.
  switch (result.outcome) {
    case HttpOutcome::TimedOut:
      return FormatText(text::kMusicBrainzTimedOut, request.server, static_cast<int>(request.limits.timeout.count() / 1000));
    case HttpOutcome::TooLarge: return FormatText(text::kMusicBrainzTooLarge, request.server);
    case HttpOutcome::TooManyRedirects: return FormatText(text::kMusicBrainzRedirectLoop, request.server);
    case HttpOutcome::Failed: return FormatText(text::kMusicBrainzUnreachable, request.server, result.error);
    case HttpOutcome::Cancelled:
    case HttpOutcome::Answered: break;
  }
  // A 503 names the wait: its Retry-After when the answer carried one, else 1.
  if (result.status == 503) {
    return FormatText(text::kMusicBrainzBusy, request.server,
                      static_cast<int>(result.retryAfter ? result.retryAfter->count() : 1));
  }
  return FormatText(text::kMusicBrainzStatus, request.server, static_cast<int>(result.status));
}

enum class Step { Releases, NotKnown, Stop };

// One GET and what it says: releases (possibly none), a disc the service does not know,
// or the end of the look-up with `lookup` saying why.
Step Ask(const MusicBrainzRequest& request, const std::string& url, const MusicBrainzToc& toc,
         const ManualResetEvent& cancel, MusicBrainzLookup& lookup) {
  // A false WaitTurn is taken as cancellation during the wait, and no request is sent.
  if (!ServicePacer().WaitTurn(cancel)) {
    lookup.outcome = MusicBrainzOutcome::Cancelled;
    return Step::Stop;
  }
  HttpGetRequest get{url, MusicBrainzUserAgent(), {"Accept: application/json"}, request.proxy};
  const HttpGetResult result = HttpGet(get, cancel, request.limits);
  if (result.outcome == HttpOutcome::Cancelled) {
    lookup.outcome = MusicBrainzOutcome::Cancelled;
    return Step::Stop;
  }
  // A 404 means the service does not know this id, not a failure, so the caller can still try
  // toc=.
  if (result.outcome == HttpOutcome::Answered && result.status == 404) return Step::NotKnown;
  // Any other transport outcome or a status other than 200 ends the look-up with a sentence, and
  // outcome stays Failed.
  if (result.outcome != HttpOutcome::Answered || result.status != 200) {
    lookup.failure = FailureOf(result, request);
    return Step::Stop;
  }
  // The medium is chosen by the disc id computed from the toc and by its number of offsets taken
  // as the track count.
  auto releases = ParseMusicBrainzReleases(result.body, MusicBrainzDiscId(toc), static_cast<int>(toc.offsets.size()));
  if (!releases) {
    lookup.failure = FormatText(text::kMusicBrainzGarbage, request.server);
    return Step::Stop;
  }
  // A valid reply that lists no release counts as unknown, just like a 404.
  if (releases->empty()) return Step::NotKnown;
  lookup.releases = std::move(*releases);
  return Step::Releases;
}

}  // namespace

MusicBrainzServers EffectiveMusicBrainzServers(const Settings& settings) {
  return {Overridden("SONVAREK_MUSICBRAINZ_SERVER", settings.MusicBrainzServer),
          Overridden("SONVAREK_COVERART_SERVER", settings.CoverArtServer)};
}

std::string MusicBrainzUserAgent() { return "Sonvarek-Maker/" SONVAREK_VERSION " ( " SONVAREK_CONTACT " )"; }

std::optional<HttpProxy> HttpProxyFromSettings(const Settings& settings) {
  if (settings.bProxy == 0 || settings.ProxyServer.empty()) return std::nullopt;
  HttpProxy proxy;
  proxy.host = settings.ProxyServer;
  // A port outside 1 to 65535, such as 0 or a negative one, falls back to 80.
  proxy.port = settings.ProxyPort > 0 && settings.ProxyPort <= 65535 ? static_cast<uint16_t>(settings.ProxyPort) : 80;
  proxy.authorization = settings.ProxyAuthorization != 0;
  proxy.user = settings.ProxyUsername;
  proxy.password = settings.ProxyPassword;
  return proxy;
}

std::string MusicBrainzDiscUrl(const std::string& server, const MusicBrainzToc& toc) {
  return server + "/ws/2/discid/" + MusicBrainzDiscId(toc) + "?" + kIncludes;
}

std::string MusicBrainzFuzzyUrl(const std::string& server, const MusicBrainzToc& toc) {
  // The id segment is "-" and the toc goes in the query, so kIncludes is joined with '&' rather
  // than '?'.
  return server + "/ws/2/discid/-?toc=" + MusicBrainzTocText(toc) + "&" + kIncludes;
}

MusicBrainzRequest MusicBrainzRequestFromSettings(const Settings& settings) {
  MusicBrainzRequest request;
  // Only the MusicBrainz server is kept; the cover-art server is not part of this request.
  request.server = EffectiveMusicBrainzServers(settings).server;
  request.proxy = HttpProxyFromSettings(settings);
  request.limits.answerCap = kMusicBrainzReplyCap;
  return request;
}

MusicBrainzLookup LookUpMusicBrainz(const MusicBrainzRequest& request, const MusicBrainzToc& toc,
                                    const ManualResetEvent& cancel) {
  MusicBrainzLookup lookup;
  Step step = Ask(request, MusicBrainzDiscUrl(request.server, toc), toc, cancel, lookup);
  // Only NotKnown leads to a second try. fuzzy is set before that Ask, so it stays true even if
  // the second exchange fails or is cancelled.
  if (step == Step::NotKnown) {
    lookup.fuzzy = true;
    step = Ask(request, MusicBrainzFuzzyUrl(request.server, toc), toc, cancel, lookup);
  }
  // After a Stop, outcome stays as Ask left it: Cancelled, or Failed with failure set.
  if (step == Step::Releases) lookup.outcome = MusicBrainzOutcome::Found;
  if (step == Step::NotKnown) lookup.outcome = MusicBrainzOutcome::Unknown;
  return lookup;
}

}  // namespace sonvarek

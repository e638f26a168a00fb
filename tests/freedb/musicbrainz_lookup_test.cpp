/*
 * Tests LookUpMusicBrainz against a local HostileServer that plays back canned answers in order
 * and records each raw request. A lookup first asks by disc id. A fuzzy TOC request follows after
 * about a second only when the id is unknown, which includes a 404 or an empty release list. Busy,
 * garbage and server-error replies end the lookup after one request, with a sentence naming the
 * server. The last test checks how servers come from environment variables over Settings, along
 * with proxy and limits.
 */
#include "freedb/musicbrainz_lookup.h"

#include <gtest/gtest.h>

#include "support/hostile_server.h"
#include "support/musicbrainz_replies.h"
#include "support/scoped_environment.h"
#include "support/toc_fixture.h"

namespace sonvarek {
namespace {

using namespace std::chrono_literals;
using test::AnswerWhole;
using test::HostileServer;
using test::musicbrainz::JsonAnswer;
namespace replies = test::musicbrainz;

// Frames 150 and 23440 with lead-out 40510, which gives the TOC text 1+2+40510+150+23440 in the
// fuzzy request.
MusicBrainzToc TwoTrackDisc() { return *MusicBrainzTocOf(test::TocOf(test::FrameDisc{{150, 23440}, 40510}, false)); }

// The service's not-found reply, used to make the lookup by id miss.
const std::string kNotFound = JsonAnswer("404 Not Found", R"({"error":"Not Found","help":"For usage, please see: ..."})");

// Points the request at the local server's port over plain HTTP, keeping the reply cap the real
// lookup uses.
MusicBrainzRequest RequestTo(const HostileServer& server) {
  MusicBrainzRequest request;
  request.server = "http://127.0.0.1:" + std::to_string(server.port());
  request.limits.answerCap = kMusicBrainzReplyCap;
  return request;
}

TEST(MusicBrainzLookup, AnExactIdAsksOnceWithTheServicesUserAgent) {
  HostileServer server({AnswerWhole(JsonAnswer("200 OK", replies::ExactReply()))});
  ManualResetEvent cancel;
  MusicBrainzLookup lookup = LookUpMusicBrainz(RequestTo(server), TwoTrackDisc(), cancel);
  ASSERT_EQ(lookup.outcome, MusicBrainzOutcome::Found) << lookup.failure;
  EXPECT_FALSE(lookup.fuzzy);
  ASSERT_EQ(lookup.releases.size(), 1u);
  EXPECT_EQ(lookup.releases[0].releaseId, replies::kReleaseId);
  EXPECT_EQ(lookup.releases[0].discNumber, 1);  // the medium that lists the disc

  ASSERT_EQ(server.requests().size(), 1u);
  const std::string request = server.requests()[0];
  // The path carries the disc id, a fixed include list, cdstubs=no and fmt=json, followed by the
  // space before the HTTP version.
  EXPECT_TRUE(request.starts_with(std::string("GET /ws/2/discid/") + replies::kDiscId +
                                  "?inc=recordings+artist-credits+labels+release-groups+isrcs&cdstubs=no&fmt=json "))
      << request;
  const size_t agent = request.find("\r\nUser-Agent: Sonvarek-Maker/");
  ASSERT_NE(agent, std::string::npos) << request;
  // Cuts out the User-Agent line, from just after its leading CRLF to the next CRLF.
  const std::string line = request.substr(agent + 2, request.find("\r\n", agent + 2) - agent - 2);
  // The agent must end in a parenthesised part with spaces inside it.
  EXPECT_TRUE(line.ends_with(" )") && line.find(" ( ") != std::string::npos) << line;
}

TEST(MusicBrainzLookup, AnUnknownIdIsLookedUpByItsTocASecondLaterBeforeGivingUp) {
  // The first answer misses the id; the second answers the TOC request with two releases.
  HostileServer fuzzy({AnswerWhole(kNotFound), AnswerWhole(JsonAnswer("200 OK", replies::TwoReleasesReply()))});
  ManualResetEvent cancel;
  const auto start = std::chrono::steady_clock::now();
  MusicBrainzLookup found = LookUpMusicBrainz(RequestTo(fuzzy), TwoTrackDisc(), cancel);
  // Checked at 900 ms rather than a full second, leaving room for timer slack.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);  // one request a second
  ASSERT_EQ(found.outcome, MusicBrainzOutcome::Found) << found.failure;
  EXPECT_TRUE(found.fuzzy);
  EXPECT_EQ(found.releases.size(), 2u);
  ASSERT_EQ(fuzzy.requests().size(), 2u);
  // The fuzzy request puts - in place of an id and passes the TOC text.
  EXPECT_TRUE(fuzzy.requests()[1].starts_with("GET /ws/2/discid/-?toc=1+2+40510+150+23440&inc=")) << fuzzy.requests()[1];

  // Unknown both ways; an empty release list counts as unknown too.
  HostileServer unknown({AnswerWhole(JsonAnswer("200 OK", R"({"releases":[]})")), AnswerWhole(kNotFound)});
  // Reuses the same cancel event, which is never set, so nothing is cut short.
  MusicBrainzLookup none = LookUpMusicBrainz(RequestTo(unknown), TwoTrackDisc(), cancel);
  EXPECT_EQ(none.outcome, MusicBrainzOutcome::Unknown);
  EXPECT_TRUE(none.releases.empty());
  EXPECT_EQ(unknown.requests().size(), 2u);
}

TEST(MusicBrainzLookup, FailuresAreSentencesThatNameTheServer) {
  struct Case {
    const char* what;
    std::string answer;
    std::string failure;  // with %s for the server
  } cases[] = {
      {"busy", JsonAnswer("503 Service Unavailable", R"({"error":"rate limited"})", "Retry-After: 30\r\n"),
       "MusicBrainz (%s) is busy; try again in 30 seconds."},
      {"garbage", JsonAnswer("200 OK", "<html><body>Welcome to the hotel portal</body></html>"),
       "MusicBrainz (%s) sent an answer that is not a disc look-up."},
      {"server error", JsonAnswer("500 Internal Server Error", "{}"), "MusicBrainz (%s) answered with HTTP status 500."},
  };
  ManualResetEvent cancel;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostileServer server({AnswerWhole(c.answer)});
    const MusicBrainzRequest request = RequestTo(server);
    MusicBrainzLookup lookup = LookUpMusicBrainz(request, TwoTrackDisc(), cancel);
    EXPECT_EQ(lookup.outcome, MusicBrainzOutcome::Failed);
    std::string expected = c.failure;
    // %s becomes the exact server string the request used, including its port.
    expected.replace(expected.find("%s"), 2, request.server);
    EXPECT_EQ(lookup.failure, expected);
    EXPECT_EQ(server.requests().size(), 1u);  // a failure is not a reason for the fuzzy look-up
  }
}

TEST(MusicBrainzLookup, ServersComeFromTheEnvironmentElseTheSettings) {
  test::ScopedEnvironment environment;
  // Both variables are unset so that Settings alone decide the first results.
  environment.Unset("SONVAREK_MUSICBRAINZ_SERVER");
  environment.Unset("SONVAREK_COVERART_SERVER");
  Settings settings;
  EXPECT_EQ(EffectiveMusicBrainzServers(settings).server, "https://musicbrainz.org");
  EXPECT_EQ(EffectiveMusicBrainzServers(settings).coverArtServer, "https://coverartarchive.org");
  settings.MusicBrainzServer = "https://mb.example.org/";
  // A trailing slash is dropped from the server set in Settings.
  EXPECT_EQ(EffectiveMusicBrainzServers(settings).server, "https://mb.example.org");
  environment.Set("SONVAREK_MUSICBRAINZ_SERVER", "http://127.0.0.1:1");
  environment.Set("SONVAREK_COVERART_SERVER", "http://127.0.0.1:2/");
  // Set variables win over Settings, and a trailing slash is dropped from them too.
  EXPECT_EQ(EffectiveMusicBrainzServers(settings).server, "http://127.0.0.1:1");
  EXPECT_EQ(EffectiveMusicBrainzServers(settings).coverArtServer, "http://127.0.0.1:2");
  environment.Set("SONVAREK_COVERART_SERVER", "");
  EXPECT_EQ(EffectiveMusicBrainzServers(settings).coverArtServer, "");  // off

  // With bProxy set to 1, the request takes its proxy from ProxyServer and ProxyPort.
  settings.bProxy = 1;
  settings.ProxyServer = "proxy.example.org";
  settings.ProxyPort = 3128;
  MusicBrainzRequest request = MusicBrainzRequestFromSettings(settings);
  EXPECT_EQ(request.server, "http://127.0.0.1:1");
  ASSERT_TRUE(request.proxy);
  EXPECT_EQ(request.proxy->host, "proxy.example.org");
  EXPECT_EQ(request.proxy->port, 3128);
  // A 1 MiB reply cap and a 20 s timeout are the limits MusicBrainzRequestFromSettings sets.
  EXPECT_EQ(request.limits.answerCap, size_t{1} << 20);
  EXPECT_EQ(request.limits.timeout, 20s);
}

}  // namespace
}  // namespace sonvarek

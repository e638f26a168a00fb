/*
 * Runs the query and info commands against the sample disc with MusicBrainz replaced by a local
 * HostileServer that gives canned JSON replies, reached through SONVAREK_MUSICBRAINZ_SERVER.
 * Release builds the JSON for one five-track release carrying the sample disc's id, and Releases
 * wraps a list of them in a 200 reply. The tests check how candidates are listed and chosen, and
 * that a chosen release is stored in the local disc database so a later info makes no request.
 * They also check what an unknown disc prints, how MusicBrainz and a local cddb server number
 * their candidates together and fall back, and how per-track artists are stored. Each server keeps
 * the requests it got, so the tests can count them.
 */
#include <filesystem>
#include <gtest/gtest.h>

#include "support/hostile_server.h"
#include "support/musicbrainz_replies.h"
#include "support/loopback_servers.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace sonvarek {
namespace {

namespace fs = std::filesystem;
using test::AnswerWhole;
using test::HostileServer;
using test::musicbrainz::JsonAnswer;
using test::ShellQuoted;

const std::string kSampleCue = std::string(SONVAREK_SAMPLE_DISC_DIR) + "/sample-disc.cue";
// Every release built here lists this id under its disc, and both the look-up path and the
// submission link must carry it unchanged.
constexpr char kSampleDiscId[] = "5px8uWFbpr8q9CUrbkQSkBbRSIw-";  // worked out with Python's hashlib

// A 404 JSON reply; the unknown-disc test and the fallback case serve it for every look-up.
const std::string kNotFound = JsonAnswer("404 Not Found", R"({"error":"Not Found"})");

// A release of the five-track sample disc; its tracks are "<prefix> 1" … "<prefix> 5" by
// "<artist> 1" … when `variousArtists`, else by the release's artist.
std::string Release(const std::string& title, const std::string& artist, const std::string& prefix,
                    bool variousArtists = false, const std::string& date = "1994-08-22") {
  // Each track gets id tN, title "<prefix> N" and recording rN. Its credit is empty unless
  // variousArtists is set, and then it names "Singer N". Tracks are joined by commas, with none
  // before the first.
  std::string tracks;
  for (int i = 1; i <= 5; ++i) {
    const std::string n = std::to_string(i);
    const std::string credit = variousArtists ? R"(,"artist-credit":[{"name":"Singer )" + n + R"("}])" : "";
    tracks += std::string(i > 1 ? "," : "") + R"({"id":"t)" + n + R"(","title":")" + prefix + " " + n + "\"" + credit +
              R"(,"recording":{"id":"r)" + n + R"("}})";
  }
  // An empty date drops the date from the listed details, as the second candidate's line in the
  // first test shows.
  return R"({"id":"rel-)" + title + R"(","title":")" + title + R"(","date":")" + date +
         R"(","country":"GB","barcode":"042282855329","artist-credit":[{"name":")" + artist +
         R"(","artist":{"id":"a1"}}],"label-info":[{"catalog-number":"828 553-2","label":{"name":"Go! Beat"}}],
         "media":[{"position":1,"track-count":5,"discs":[{"id":")" + kSampleDiscId + R"("}],"tracks":[)" + tracks + "]}]}";
}

// Wraps a comma-separated list of Release texts in a releases array with a 200 reply; an empty
// list gives an empty array.
std::string Releases(const std::string& list) { return JsonAnswer("200 OK", R"({"releases":[)" + list + "]}"); }

class CliQueryMusicBrainzTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temp / "home");
    // Stores a contact address under [CDDB] in the settings the program reads through --home.
    test::WriteWholeFile(temp / "home/Settings.ini", "[CDDB]\nEmail=ann@mail.example\n");
  }
  // The program against the MusicBrainz server on `port`; standard error too.
  test::ProgramResult Run(const std::string& command, uint16_t port, const std::string& arguments = "") {
    // env -u removes SONVAREK_CD_IMAGE so --image picks the disc, and the server variable sends
    // every MusicBrainz request to the local port.
    return test::RunProgram("env -u SONVAREK_CD_IMAGE SONVAREK_MUSICBRAINZ_SERVER=http://127.0.0.1:" +
                            std::to_string(port) + " HOME=" + ShellQuoted(temp / "user") + " " + SONVAREK_CLI +
                            " --home " + ShellQuoted(temp / "home") + " " + command + " --image " +
                            ShellQuoted(kSampleCue) + " " + arguments + " 2>&1");
  }
  // Points the cddb look-up at a local CddbServer. A query without --source uses both sources, as
  // the third test relies on.
  static std::string Cddb(uint16_t port) { return "--server 127.0.0.1:" + std::to_string(port); }

  test::TempFolder temp;
  // A second temporary folder that holds the cddb database CddbServer serves.
  test::TempFolder database;
};

TEST_F(CliQueryMusicBrainzTest, ReleasesAreListedWithTheirDetailsAndTheChosenOneNamesTheDisc) {
  // Both candidates come in one reply. The second has no date and a different track prefix, so
  // choosing 2 is visible in what info prints later.
  HostileServer server({AnswerWhole(Releases(Release("Dummy", "Portishead", "Mysterons") + "," +
                                             Release("Dummy (Remaster)", "Portishead", "Remastered", false, "")))});
  test::ProgramResult query = Run("query", server.port(), "--source musicbrainz --choose 2");
  ASSERT_EQ(query.status, 0) << query.out;
  EXPECT_NE(query.out.find("1  musicbrainz  Portishead / Dummy  "
                           "(1994-08-22, GB, Go! Beat 828 553-2, 042282855329, disc 1 of 1, 5 tracks)\n"
                           "2  musicbrainz  Portishead / Dummy (Remaster)  "
                           "(GB, Go! Beat 828 553-2, 042282855329, disc 1 of 1, 5 tracks)\n"),
            std::string::npos)
      << query.out;
  ASSERT_EQ(server.requests().size(), 1u);
  // Exactly one request: a GET on the discid path with this id, followed by a query string.
  EXPECT_TRUE(server.requests()[0].starts_with(std::string("GET /ws/2/discid/") + kSampleDiscId + "?"));

  // Kept in the local disc database: the next run names the disc without asking.
  test::ProgramResult info = Run("info", server.port());
  ASSERT_EQ(info.status, 0) << info.out;
  EXPECT_NE(info.out.find("Artist: Portishead\nAlbum: Dummy (Remaster)\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("01  Remastered 1\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("05  Remastered 5\n"), std::string::npos) << info.out;
  // Still one request, because info took the release from the local database.
  EXPECT_EQ(server.requests().size(), 1u);

  HostileServer one({AnswerWhole(Releases(Release("Dummy", "Portishead", "Mysterons")))});
  // With one candidate, --choose 2 is a usage error that names how many candidates were found.
  test::ProgramResult beyond = Run("query", one.port(), "--source musicbrainz --choose 2");
  EXPECT_EQ(beyond.status, 64);
  EXPECT_NE(beyond.out.find("there is no candidate 2 (1 found)"), std::string::npos) << beyond.out;
  // freedb is not an accepted --source value.
  EXPECT_EQ(Run("query", one.port(), "--source freedb").status, 64);
}

TEST_F(CliQueryMusicBrainzTest, AnUnknownDiscPrintsTheSubmissionLinkAndEndsWithStatusOne) {
  HostileServer server({AnswerWhole(kNotFound)});  // the exact and the fuzzy look-up
  test::ProgramResult query = Run("query", server.port(), "--source musicbrainz");
  EXPECT_EQ(query.status, 1) << query.out;
  // The submission link is built on the server's own base URL with the disc id, track count and
  // table of contents.
  EXPECT_NE(query.out.find("MusicBrainz does not know this disc; add it at http://127.0.0.1:" +
                           std::to_string(server.port()) + "/cdtoc/attach?id=" + kSampleDiscId +
                           "&tracks=5&toc=1+5+8410+150+1223+1608+2513+6903\n"),
            std::string::npos)
      << query.out;
  // Two requests, both answered with the 404 served above.
  EXPECT_EQ(server.requests().size(), 2u);
  // No candidate was chosen, so no database file is written.
  EXPECT_FALSE(fs::exists(temp / "home/db/1c006e05.db"));
}

// All sources: MusicBrainz's candidates come first and the cddb server's are numbered
// after them; a MusicBrainz that fails or does not know the disc leaves the cddb server
// to name it.
TEST_F(CliQueryMusicBrainzTest, AllSourcesNumberTheCandidatesAcrossBothAndFallBackToCddb) {
  fs::create_directories(database / "rock");
  // A cddb database with one rock entry, served by the local CddbServer below; the ASSERT stops
  // the test if it could not start.
  test::WriteWholeFile(database / "rock/1d006e05",
                       "DISCID=1d006e05\nDTITLE=Cddb Artist / Cddb Album\nDYEAR=1994\nTTITLE0=From cddb 1\n");
  test::CddbServer cddb(database.Path());
  ASSERT_TRUE(cddb.up());

  HostileServer found({AnswerWhole(Releases(Release("Dummy", "Portishead", "Mysterons")))});
  // MusicBrainz gives one candidate, numbered 1, so --choose 2 picks the first cddb candidate,
  // whose artist and album are then printed.
  test::ProgramResult second = Run("query", found.port(), Cddb(cddb.port()) + " --choose 2");
  ASSERT_EQ(second.status, 0) << second.out;
  EXPECT_NE(second.out.find("1  musicbrainz  Portishead / Dummy"), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("Artist: Cddb Artist\nAlbum: Cddb Album\n"), std::string::npos) << second.out;

  // A 503 with Retry-After: 5. The program reports the wait, still names the disc from cddb and
  // exits with status 0.
  HostileServer busy({AnswerWhole(JsonAnswer("503 Service Unavailable", "{}", "Retry-After: 5\r\n"))});
  test::ProgramResult failed = Run("query", busy.port(), Cddb(cddb.port()));
  ASSERT_EQ(failed.status, 0) << failed.out;
  EXPECT_NE(failed.out.find("MusicBrainz (http://127.0.0.1:" + std::to_string(busy.port()) +
                            ") is busy; try again in 5 seconds.\n"),
            std::string::npos)
      << failed.out;
  EXPECT_NE(failed.out.find("Artist: Cddb Artist\n"), std::string::npos) << failed.out;

  HostileServer unknown({AnswerWhole(kNotFound)});
  // Unknown to MusicBrainz: the submission link is printed, yet cddb names the disc and the status
  // is 0, unlike the status 1 of a query limited to musicbrainz.
  test::ProgramResult fallback = Run("query", unknown.port(), Cddb(cddb.port()));
  ASSERT_EQ(fallback.status, 0) << fallback.out;
  EXPECT_NE(fallback.out.find("/cdtoc/attach?id="), std::string::npos) << fallback.out;
  EXPECT_NE(fallback.out.find("Artist: Cddb Artist\n"), std::string::npos) << fallback.out;
}

TEST_F(CliQueryMusicBrainzTest, AVariousArtistsReleaseNamesEachTracksArtist) {
  HostileServer server({AnswerWhole(Releases(Release("Harbour Songs", "Various Artists", "Song", true)))});
  test::ProgramResult query = Run("query", server.port(), "--source musicbrainz");
  ASSERT_EQ(query.status, 0) << query.out;
  // With a single candidate and no --choose, the query still stores the release in the database
  // file read here.
  const std::string db = test::ReadWholeFile(temp / "home/db/1c006e05.db");
  // The search starts at [ARTIST], so each per-track entry must come after that heading; the
  // album's Artist line may be anywhere in the file.
  const size_t artists = db.find("[ARTIST]");
  ASSERT_NE(artists, std::string::npos) << db;
  EXPECT_NE(db.find("01=Singer 1", artists), std::string::npos) << db;
  EXPECT_NE(db.find("05=Singer 5", artists), std::string::npos) << db;
  EXPECT_NE(db.find("Artist=Various Artists"), std::string::npos) << db;
}

}  // namespace
}  // namespace sonvarek

/*
 * Runs the command-line program as a child process against a loopback CDDB server that serves xmcd
 * entries from a temporary folder. Each test files entries with AddEntry before starting the
 * server, then runs commands through Run and checks the exit status and output. Run builds a shell
 * line with a private home folder and the sample CUE image. SetUp writes the home folder's
 * Settings.ini with the email address that submissions need, and tests rewrite that file to set a
 * server or to test a rejected address. What a query picks is kept in the home folder, so later
 * info and rip commands work from it.
 */
#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "jobs/id3_read_back.h"
#include "support/loopback_servers.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace sonvarek {
namespace {

namespace fs = std::filesystem;
using test::ShellQuoted;

// The sample disc's CUE sheet; CommandLine passes it to every command with --image.
const std::string kSampleCue = std::string(SONVAREK_SAMPLE_DISC_DIR) + "/sample-disc.cue";
// The id under which AddEntry files entries and the server stores submissions; it matches the
// DISCID line that Entry writes.
constexpr char kSampleFreedbId[] = "1d006e05";

// Builds an xmcd entry for the sample disc in which DTITLE is "artist / album" and each of the
// five TTITLE lines is the prefix plus the track's 1-based number, e.g. prefix "Jazz" gives "Jazz
// 1" to "Jazz 5". DGENRE is written only for a non-empty genre.
std::string Entry(const std::string& discTitle, const std::string& prefix, const std::string& genre = "") {
  std::string text = "# xmcd\n#\n# Track frame offsets:\n#  150\n#  1223\n#  1608\n#  2513\n#  6903\n#\n"
                     "# Disc length: 112 seconds\n#\n# Revision: 3\n#\nDISCID=1d006e05\nDTITLE=" + discTitle + "\nDYEAR=1994\n";
  if (!genre.empty()) text += "DGENRE=" + genre + "\n";
  for (int i = 0; i < 5; ++i) text += "TTITLE" + std::to_string(i) + "=" + prefix + " " + std::to_string(i + 1) + "\n";
  return text;
}

// Each test gets its own home, user and database folders, so stored query results and settings
// never leak between tests.
class CliCddbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temp / "home");
    test::WriteWholeFile(temp / "home/Settings.ini", "[CDDB]\nEmail=ann@mail.example\n");
  }
  // Files the entry under database/category/id; calling again with the same category overwrites
  // the earlier entry, which lets a test change an entry while the server is running.
  void AddEntry(const std::string& category, const std::string& text) {
    fs::create_directories(database / category);
    test::WriteWholeFile(database / (category + "/" + kSampleFreedbId), text);
  }
  // SONVAREK_CD_IMAGE is unset so the only disc is the one given by --image; HOME and TMPDIR point
  // inside temp so nothing outside it is read or written.
  std::string CommandLine(const std::string& command, const std::string& arguments) {
    // MusicBrainz off: these are the cddb server's tests.
    return "env -u SONVAREK_CD_IMAGE SONVAREK_MUSICBRAINZ_SERVER= HOME=" + ShellQuoted(temp / "user") + " TMPDIR=" + ShellQuoted(temp.Path()) + " " +
           SONVAREK_CLI + " --home " + ShellQuoted(temp / "home") + " " + command + " --image " +
           ShellQuoted(kSampleCue) + " " + arguments;
  }
  // With withErrors standard error joins the output; without it, out holds standard output alone,
  // for tests that compare the whole output exactly.
  test::ProgramResult Run(const std::string& command, const std::string& arguments = "", bool withErrors = true) {
    return test::RunProgram(CommandLine(command, arguments) + (withErrors ? " 2>&1" : " 2>/dev/null"));
  }
  static std::string Server(uint16_t port) { return "--server 127.0.0.1:" + std::to_string(port); }

  test::TempFolder temp;
  test::TempFolder database;
};

TEST_F(CliCddbTest, AQueryFillsTheDatabaseAndTheNextRipIsNamedFromIt) {
  AddEntry("rock", Entry("Portishead / Dummy", "Mysterons"));
  test::CddbServer server(database.Path());
  ASSERT_TRUE(server.up());
  test::ProgramResult query = Run("query", Server(server.port()), false);
  // The query is run again with errors kept only to show why it failed.
  ASSERT_EQ(query.status, 0) << Run("query", Server(server.port())).out;
  EXPECT_EQ(query.out,
            "Artist: Portishead\nAlbum: Dummy\nYear: 1994\nGenre: Rock\nComment: \n"
            "01  Mysterons 1\n02  Mysterons 2\n03  Mysterons 3\n04  Mysterons 4\n05  Mysterons 5\n");

  // The rip of track 2 takes its artist, album and title from what the query stored; the file gets
  // an upper-case .WAV extension.
  test::ProgramResult rip = Run("rip", "--tracks 2 --format wav --rule '<artist> - <album> - <title>' --output " +
                                           ShellQuoted(temp / "out"));
  ASSERT_EQ(rip.status, 0) << rip.out;
  EXPECT_TRUE(fs::exists(temp / "out/Portishead - Dummy - Mysterons 2.WAV")) << rip.out;
}

// The category "rock" is the genre table's "Rock": the ripped MP3 carries genre 17 in
// both tags. An entry's DGENRE that names a genre comes before its category.
TEST_F(CliCddbTest, TheGenreOfALookUpTagsTheRipInTheTablesSpelling) {
  AddEntry("rock", Entry("Portishead / Dummy", "Mysterons"));
  test::CddbServer server(database.Path());
  ASSERT_TRUE(server.up());
  test::ProgramResult query = Run("query", Server(server.port()));
  ASSERT_EQ(query.status, 0) << query.out;
  EXPECT_NE(query.out.find("Genre: Rock\n"), std::string::npos) << query.out;
  test::ProgramResult rip =
      Run("rip", "--tracks 1 --format mp3 --rule '<number>' --output " + ShellQuoted(temp / "out"));
  ASSERT_EQ(rip.status, 0) << rip.out;
  const std::string mp3 = temp / "out/01.MP3";
  const std::string bytes = test::ReadWholeFile(mp3);
  // An ID3v1 tag is the file's last 128 bytes, starting with "TAG"; its final byte holds the genre
  // number.
  ASSERT_GT(bytes.size(), 128u) << rip.out;
  EXPECT_EQ(bytes.substr(bytes.size() - 128, 3), "TAG");
  EXPECT_EQ(static_cast<uint8_t>(bytes[bytes.size() - 1]), 17);
  std::optional<test::Id3Text> genre = test::Id3v2ReadBack(mp3).Text(ID3FID_CONTENTTYPE);
  ASSERT_TRUE(genre.has_value());
  // The ID3v2 content type carries the number in parentheses followed by the name.
  EXPECT_EQ(genre->text, "(17)Rock");

  // The overwritten entry names "trip-hop" in DGENRE, which wins over the category and is shown in
  // the table's spelling "Trip-Hop".
  AddEntry("rock", Entry("Portishead / Dummy", "Mysterons", "trip-hop"));
  query = Run("query", Server(server.port()));
  ASSERT_EQ(query.status, 0) << query.out;
  EXPECT_NE(query.out.find("Genre: Trip-Hop\n"), std::string::npos) << query.out;
}

// The Server setting takes a port as --server does; a host that cannot be looked up is
// named. (A label over 63 characters is refused by the resolver itself, so the failing
// look-up asks no name server.)
TEST_F(CliCddbTest, TheServerSettingTakesAPortAndAnUnknownHostIsNamed) {
  AddEntry("rock", Entry("Portishead / Dummy", "Mysterons"));
  test::CddbServer server(database.Path());
  ASSERT_TRUE(server.up());
  // No --server option is given, so the port can only come from the setting.
  test::WriteWholeFile(temp / "home/Settings.ini",
                       "[CDDB]\nEmail=ann@mail.example\nServer=127.0.0.1:" + std::to_string(server.port()) + "\n");
  test::ProgramResult query = Run("query");
  ASSERT_EQ(query.status, 0) << query.out;
  EXPECT_NE(query.out.find("Artist: Portishead\n"), std::string::npos) << query.out;

  // The first label is 64 characters long, one over the limit, so the resolver fails by itself.
  const std::string unknown = std::string(64, 'x') + ".invalid";
  // The unknown host is tried once with --server and once, with an empty string, from the setting
  // alone.
  for (const std::string& how : {"--server " + unknown, std::string()}) {
    test::WriteWholeFile(temp / "home/Settings.ini", "[CDDB]\nEmail=ann@mail.example\nServer=" + unknown + ":8880\n");
    test::ProgramResult failed = Run("query", how);
    EXPECT_EQ(failed.status, 1) << how;
    EXPECT_NE(failed.out.find("cannot resolve " + unknown + "\n"), std::string::npos) << failed.out;
    // A failed look-up is reported by name and not as a socket error.
    EXPECT_EQ(failed.out.find("Socket error"), std::string::npos) << failed.out;
  }
}

// A server's texts may carry sequences that retitle or clear the terminal: they are kept
// as they came but shown escaped.
TEST_F(CliCddbTest, EscapeSequencesFromTheServerAreShownEscaped) {
  // The rock entry's title and track prefix carry terminal escape and bell bytes; the jazz entry
  // makes a second candidate so that the candidate list is printed too.
  AddEntry("rock", Entry("Evil\x1b]0;pwned\x07 / Clear\x1b[2J", "Red\x1b[31m"));
  AddEntry("jazz", Entry("Second / Two", "Jazz"));
  test::CddbServer server(database.Path());
  ASSERT_TRUE(server.up());
  // Candidates are listed jazz first, so choice 2 is the rock entry.
  test::ProgramResult query = Run("query", Server(server.port()) + " --choose 2");
  ASSERT_EQ(query.status, 0) << query.out;
  test::ProgramResult info = Run("info");
  ASSERT_EQ(info.status, 0) << info.out;
  for (const test::ProgramResult& result : {query, info}) {
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Artist: Evil\\x1b]0;pwned\\x07\nAlbum: Clear\\x1b[2J\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("01  Red\\x1b[31m 1\n"), std::string::npos) << result.out;
  }
  // The candidate line shows the same escaped text.
  EXPECT_NE(query.out.find("2  rock  Evil\\x1b]0;pwned\\x07 / Clear\\x1b[2J\n"), std::string::npos) << query.out;
}

TEST_F(CliCddbTest, CandidatesAreListedAndTheChosenOneKept) {
  AddEntry("rock", Entry("First / One", "Rock"));
  AddEntry("jazz", Entry("Second / Two", "Jazz"));
  test::CddbServer server(database.Path());
  ASSERT_TRUE(server.up());
  test::ProgramResult query = Run("query", Server(server.port()) + " --choose 2", false);
  ASSERT_EQ(query.status, 0);
  // The list numbers candidates from 1 in category order; choosing 2 keeps "First / One", as info
  // confirms afterwards.
  EXPECT_TRUE(query.out.starts_with("1  jazz  Second / Two\n2  rock  First / One\nArtist: First\n")) << query.out;
  EXPECT_NE(Run("info").out.find("01  Rock 1\n"), std::string::npos);

  test::ProgramResult beyond = Run("query", Server(server.port()) + " --choose 3");
  // A choice past the list is a usage error, status 64.
  EXPECT_EQ(beyond.status, 64);
  EXPECT_NE(beyond.out.find("there is no candidate 3 (2 found)"), std::string::npos) << beyond.out;
}

TEST_F(CliCddbTest, NoMatchAndFailuresEndWithStatusOne) {
  test::CddbServer server(database.Path());
  ASSERT_TRUE(server.up());
  test::ProgramResult none = Run("query", Server(server.port()));
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.out.find("Sorry! No matched disc was found!"), std::string::npos) << none.out;

  uint16_t closed = test::FreeLoopbackPort();
  test::ProgramResult refused = Run("query", Server(closed));
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("Socket error (code  = " + std::to_string(ECONNREFUSED) + ")."), std::string::npos)
      << refused.out;
  // A host with a space is refused as a usage error before any connection is made.
  EXPECT_EQ(Run("query", "--server 'bad host'").status, 64);
  EXPECT_FALSE(fs::exists(temp / "home/db/1c006e05.db"));
}

TEST_F(CliCddbTest, CtrlCEndsAnExchangeWithinASecond) {
  std::atomic<bool> connected{false};
  // The peer accepts a connection and never answers; it reads until the client closes, so the
  // exchange waits indefinitely.
  test::LoopbackPeer silent([&connected](int connection) {
    connected = true;
    char buffer[256];
    while (recv(connection, buffer, sizeof buffer, 0) > 0) {
    }
  });
  // The child runs the shell with exec, so the program takes over the shell's process and receives
  // SIGINT itself.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string line = CommandLine("query", Server(silent.port())) + " >/dev/null 2>&1";
    execl("/bin/sh", "sh", "-c", ("exec " + line).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Interrupted while the exchange waits on the server, however slow the machine is today.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Polls until the program has connected, so the signal arrives while the exchange is waiting on
  // the server.
  while (!connected && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(connected);
  auto interrupted = std::chrono::steady_clock::now();
  kill(child, SIGINT);
  int status = 0;
  waitpid(child, &status, 0);
  // Three seconds leaves a margin for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - interrupted, std::chrono::seconds(3));
  ASSERT_TRUE(WIFEXITED(status));
  // The program exits on its own with status 130, which is 128 plus SIGINT's number 2, instead of
  // being killed by the signal.
  EXPECT_EQ(WEXITSTATUS(status), 130);
}

TEST_F(CliCddbTest, ASubmissionIsCheckedSentAndFoundAgain) {
  test::CddbServer server(database.Path());
  ASSERT_TRUE(server.up());
  // Nothing is stored for the disc yet, so the submission stops at the missing artist.
  test::ProgramResult unnamed = Run("submit", Server(server.port()));
  EXPECT_EQ(unnamed.status, 1);
  EXPECT_NE(unnamed.out.find("Please input the CD's artist name."), std::string::npos) << unnamed.out;

  std::string titles;
  for (int n = 1; n <= 5; ++n) titles += " --title '" + std::to_string(n) + "=Þáttur " + std::to_string(n) + "'";
  // info stores the artist, album and five titles in the home folder for submit to read.
  ASSERT_EQ(Run("info", "--artist 'Sigur Rós' --album 'Takk...'" + titles).status, 0);
  test::ProgramResult noGenre = Run("submit", Server(server.port()));
  EXPECT_NE(noGenre.out.find("Please select the CD's genre."), std::string::npos) << noGenre.out;

  test::ProgramResult sent = Run("submit", Server(server.port()) + " --genre rock");
  ASSERT_EQ(sent.status, 0) << sent.out;
  EXPECT_NE(sent.out.find("Successfully Submitted."), std::string::npos);
  // The server keeps the submission as category-id-1.txt, and its text equals the home folder's
  // cddb.txt.
  EXPECT_TRUE(fs::exists(server.submissions() + "/rock-" + kSampleFreedbId + "-1.txt"));
  EXPECT_EQ(test::ReadWholeFile(temp / "home/cddb.txt"),
            test::ReadWholeFile(server.submissions() + "/rock-" + kSampleFreedbId + "-1.txt"));

  // Removing the home database makes the next query fetch the submitted entry from the server.
  fs::remove_all(temp / "home/db");
  test::ProgramResult query = Run("query", Server(server.port()), false);
  ASSERT_EQ(query.status, 0);
  EXPECT_NE(query.out.find("Artist: Sigur Rós\nAlbum: Takk...\n"), std::string::npos) << query.out;
  EXPECT_NE(query.out.find("05  Þáttur 5\n"), std::string::npos) << query.out;

  // This address is refused as a placeholder, and submit ends with status 1.
  test::WriteWholeFile(temp / "home/Settings.ini", "[CDDB]\nEmail=user@example.com\n");
  test::ProgramResult placeholder = Run("submit", Server(server.port()));
  EXPECT_EQ(placeholder.status, 1);
  EXPECT_NE(placeholder.out.find("Please input your email address"), std::string::npos);
}

}  // namespace
}  // namespace sonvarek

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <thread>

#include "cdrom/disc_reader.h"
#include "cdrom/scsi_driver_image.h"
#include "core/string_table.h"
#include "core/text_format.h"
#include "jobs/job_log.h"
#include "jobs/log_formats.h"
#include "support/child_process.h"
#include "support/hostile_server.h"
#include "support/image_fixture.h"
#include "support/log_line.h"
#include "support/run_program.h"
#include "support/small_disk.h"
#include "support/wav_fixture.h"

namespace sonvarek {
namespace {

namespace fs = std::filesystem;
using test::ShellQuoted;

const std::string kSampleCue = std::string(SONVAREK_SAMPLE_DISC_DIR) + "/sample-disc.cue";
const std::string kSampleBin = std::string(SONVAREK_SAMPLE_DISC_DIR) + "/sample-disc.bin";

// The sample disc's tracks as the drive reports them.
std::vector<TocTrack> SampleTracks() {
  Settings settings;
  CSCSIDriverImage driver(settings, {kSampleCue});
  EXPECT_NE(driver.Init(0), 0);
  DiscTOC toc;
  DiscRecord disc;
  return ReadDisc(driver, toc, disc).tracks;
}

class CliRipTest : public ::testing::Test {
 protected:
  test::ProgramResult Rip(const std::string& arguments, const std::string& environment = "",
                          const std::string& image = kSampleCue) {
    return test::RunProgram("env HOME=" + ShellQuoted(temp / "user") + " TMPDIR=" + ShellQuoted(temp / "tmp") + " " +
                            environment + " " + SONVAREK_CLI + " --home " + ShellQuoted(temp / "home") +
                            " rip --image " + ShellQuoted(image) + " --output " + ShellQuoted(temp / "out") +
                            " " + arguments + " 2>&1");
  }
  void SetUp() override {
    fs::create_directories(temp / "tmp");
    fs::create_directories(temp / "home");
  }
  std::string BinSlice(const TocTrack& track) const {
    return bin.substr(static_cast<size_t>(track.startSector) * 2352, static_cast<size_t>(track.Length()) * 2352);
  }
  size_t TemporaryFiles() const { return static_cast<size_t>(std::distance(fs::directory_iterator(temp / "tmp"), {})); }

  test::TempFolder temp;
  std::string bin = test::ReadWholeFile(kSampleBin);
  std::vector<TocTrack> tracks = SampleTracks();
};

TEST_F(CliRipTest, RipsEveryTrackToWavFilesHoldingExactlyItsSectors) {
  ASSERT_EQ(tracks.size(), 5u);
  test::ProgramResult result = Rip("--format wav --rule '<number>' --playlist " + ShellQuoted(temp / "list.m3u"));
  ASSERT_EQ(result.status, 0) << result.out;
  std::string playlist;
  for (const TocTrack& track : tracks) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d.WAV", track.number);
    std::string path = temp / "out/" + name;
    std::string file = test::ReadWholeFile(path);
    ASSERT_EQ(file.size(), 44 + static_cast<size_t>(track.Length()) * 2352) << path;
    WavHeader header = ParseWavHeader(*reinterpret_cast<const std::array<uint8_t, 44>*>(file.data()));
    EXPECT_EQ(header.dataSize, track.Length() * 2352);
    EXPECT_EQ(header.riffSize, track.Length() * 2352 + 36);
    EXPECT_TRUE(file.compare(44, std::string::npos, BinSlice(track)) == 0) << path;
    playlist += path + "\n";
  }
  EXPECT_EQ(test::ReadWholeFile(temp / "list.m3u"), playlist);
  EXPECT_NE(result.out.find("Extracting(05/05): Track 5"), std::string::npos) << result.out;
  EXPECT_EQ(TemporaryFiles(), 0u);
}

TEST_F(CliRipTest, TracksRuleAndTextsNameTheFiles) {
  test::ProgramResult result =
      Rip("--format wav --tracks 2,4-5 --rule '<artist>\\<album>\\<number>-<title>' --artist 'AC/DC' --album 'Live'"
          " --title '4=Back: In Black'");
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_TRUE(fs::exists(temp / "out/AC#DC/Live/02-Track 2.WAV"));
  EXPECT_TRUE(fs::exists(temp / "out/AC#DC/Live/04-Back& In Black.WAV"));
  EXPECT_TRUE(fs::exists(temp / "out/AC#DC/Live/05-Track 5.WAV"));
  // Two folders, three files, and the rip log and CUE sheet beside the files.
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(temp / "out"), {}), 7);
  EXPECT_TRUE(fs::exists(temp / "out/AC#DC/Live/Live.log"));
  EXPECT_TRUE(fs::exists(temp / "out/AC#DC/Live/Live.cue"));
}

// A relative --output is made absolute, so the play list and the file list name files
// that can be found from anywhere.
TEST_F(CliRipTest, ARelativeOutputFolderGivesFullPathsInThePlaylistAndTheFileList) {
  test::ProgramResult result = test::RunProgram(
      "cd " + ShellQuoted(temp.Path()) + " && env HOME=" + ShellQuoted(temp / "user") + " TMPDIR=" +
      ShellQuoted(temp / "tmp") + " " + SONVAREK_CLI + " --home home rip --image " + ShellQuoted(kSampleCue) +
      " --output ./rel/../out --format wav --tracks 1,3 --rule '<number>' --playlist list.m3u 2>&1");
  ASSERT_EQ(result.status, 0) << result.out;
  std::string first = temp / "out/01.WAV";
  std::string third = temp / "out/03.WAV";
  EXPECT_EQ(test::ReadWholeFile(temp / "list.m3u"), first + "\n" + third + "\n");
  EXPECT_NE(result.out.find("  " + first + "\n  " + third + "\n"), std::string::npos) << result.out;
}

TEST_F(CliRipTest, UnreadableSectorsEndWithTheErrorPaneOrAreSkipped) {
  const TocTrack& second = tracks[1];
  uint32_t bad = second.startSector + 30;  // in the second block of 26 sectors
  std::string environment = "SONVAREK_CD_BAD_SECTORS=" + std::to_string(bad);
  test::ProgramResult failed = Rip("--format wav --tracks 2", environment);
  EXPECT_EQ(failed.status, 1) << failed.out;
  EXPECT_NE(failed.out.find("MEDIUM ERROR"), std::string::npos) << failed.out;
  EXPECT_NE(failed.out.find("An error occurred during processing."), std::string::npos);

  test::WriteWholeFile(temp / "home/Settings.ini", "[Misc]\nBoolSkipError=1\n");
  test::ProgramResult skipped = Rip("--format wav --tracks 2 --rule '<number>'", environment);
  // The file stays, but a status of 0 would tell a script that nothing was wrong.
  ASSERT_EQ(skipped.status, 1) << skipped.out;
  EXPECT_NE(skipped.out.find(FormatText(text::kCliRipDoubtful, temp / "out/Unknown album.log")), std::string::npos)
      << skipped.out;
  EXPECT_NE(skipped.out.find("Extracting Track 2 done, with 1 unreadable sectors made silence!"), std::string::npos)
      << skipped.out;
  std::string file = test::ReadWholeFile(temp / "out/02.WAV");
  std::string expected = BinSlice(second);
  std::fill_n(expected.begin() + 30 * 2352, 2352, '\0');  // the one sector, not its block, is silence
  EXPECT_EQ(file.size(), 44 + expected.size());
  EXPECT_TRUE(file.compare(44, std::string::npos, expected) == 0);
}

TEST_F(CliRipTest, ABadRequestIsRefusedBeforeAnythingIsRipped) {
  test::WriteWholeFile(temp / "blocker", "a file where a folder should be");
  struct Case {
    std::string arguments;
    int status;
    std::string says;
    std::string settings = "";  // Settings.ini
  } cases[] = {
      {"--tracks 7", 64, "names no audio tracks"},
      {"--tracks 3-1", 64, "names no audio tracks"},
      {"--tracks 2x", 64, "names no audio tracks"},
      {"--rule 'no tokens'", 64, "Naming rule string must contain"},
      {"--format aac", 64, "usage: rip"},
      // Mistakes that are not in the command's words end with status 1; a folder that
      // cannot be made is named with the system's reason.
      {"--output " + ShellQuoted(temp / "blocker/out"), 1,
       "Cannot create directory  " + temp / "blocker/out" + ": Not a directory\n"},
      {"--output " + ShellQuoted(temp / std::string(300, 'n')), 1,
       "Cannot create directory  " + temp / std::string(300, 'n') + ": File name too long\n"},
      {"--format ogg --tracks 9", 64, "names no audio tracks", "[General]\nOutputFormat=2\n"},
  };
  for (const Case& c : cases) {
    test::WriteWholeFile(temp / "home/Settings.ini", c.settings);
    test::ProgramResult result = Rip(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments << ": " << result.out;
    EXPECT_NE(result.out.find(c.says), std::string::npos) << c.arguments << ": " << result.out;
    EXPECT_EQ(result.out.find("Extracting"), std::string::npos) << c.arguments << ": " << result.out;
    EXPECT_TRUE(!fs::exists(temp / "out") || fs::is_empty(temp / "out")) << c.arguments;
  }
  test::WriteWholeFile(temp / "home/Settings.ini", "");
  test::ProgramResult missing = test::RunProgram(std::string(SONVAREK_CLI) + " --home " + ShellQuoted(temp / "home") +
                                                 " rip --image " + ShellQuoted(temp / "none.cue") + " 2>&1");
  EXPECT_EQ(missing.status, 2) << missing.out;
  EXPECT_NE(missing.out.find("none.cue"), std::string::npos) << missing.out;
  EXPECT_FALSE(fs::exists(temp / "out") && !fs::is_empty(temp / "out"));

  // The Ogg setting gives way to --format for this run.
  test::WriteWholeFile(temp / "home/Settings.ini", "[General]\nOutputFormat=2\n");
  test::ProgramResult wav = Rip("--format wav --tracks 2 --rule '<number>'");
  EXPECT_EQ(wav.status, 0) << wav.out;
  EXPECT_TRUE(fs::exists(temp / "out/02.WAV"));
}

// Test and copy that never agree on a sector: the files and the play list stay, and the
// status and a line of their own say that the rip log lists suspicious positions.
TEST_F(CliRipTest, SuspiciousPositionsKeepTheFilesButExitWithOne) {
  const std::string flaky =
      "SONVAREK_ACCURATERIP_SERVER= SONVAREK_CD_FLAKY_SECTORS=" + std::to_string(tracks[1].startSector + 40);
  test::ProgramResult result =
      Rip("--format wav --tracks 1-2 --rule '<number>' --secure --playlist " + ShellQuoted(temp / "list.m3u"), flaky);
  EXPECT_EQ(result.status, 1) << result.out;
  const std::string log = temp / "out/Unknown album.log";
  EXPECT_NE(result.out.find("\nsonvarek: " + FormatText(text::kCliRipDoubtful, log) + "\n"), std::string::npos)
      << result.out;
  EXPECT_EQ(test::ReadWholeFile(temp / "list.m3u"), temp / "out/01.WAV\n" + temp / "out/02.WAV\n");
  EXPECT_NE(test::ReadWholeFile(log).find("\n    Suspicious position 0:00.40\n"), std::string::npos)
      << test::ReadWholeFile(log);
  EXPECT_NE(test::ReadWholeFile(log).find("\nErrors occurred\n"), std::string::npos);
}

// SIGTERM and SIGHUP cancel a rip as Ctrl+C does, here while the MP3 is written: the
// temporary WAV and the hidden staged file go, no part of a file stays, and the status
// is the one a shell gives for the signal.
TEST_F(CliRipTest, TerminationSignalsCancelTheRipAndLeaveNothingBehind) {
  const struct {
    int signal;
    int status;
  } cases[] = {{SIGTERM, 143}, {SIGHUP, 129}, {SIGINT, 130}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    test::ChildProcess rip({"env", "HOME=" + temp / "user", "TMPDIR=" + temp / "tmp", "SONVAREK_ACCURATERIP_SERVER=",
                            SONVAREK_CLI, "--home", temp / "home", "rip", "--image", kSampleCue, "--output",
                            temp / "out", "--format", "mp3", "--tracks", "1"});
    ASSERT_TRUE(rip.ReadUntil("  Encoding WAV to MP3 2", std::chrono::seconds(30))) << rip.Output();
    ASSERT_EQ(TemporaryFiles(), 1u);  // the track's WAV, while its MP3 is being written
    rip.Signal(c.signal);
    const int status = rip.Wait(std::chrono::seconds(30));
    ASSERT_TRUE(WIFEXITED(status)) << rip.Output();
    EXPECT_EQ(WEXITSTATUS(status), c.status) << rip.Output();
    EXPECT_NE(rip.Output().find(") User canceled the operation."), std::string::npos) << rip.Output();
    EXPECT_NE(rip.Output().find("\nAborted: 0 of 1 tracks done\n"), std::string::npos) << rip.Output();
    EXPECT_EQ(test::FileNames(temp / "out"), std::vector<std::string>{});
    EXPECT_EQ(TemporaryFiles(), 0u);
  }
}

// --secure takes no value: the options after it keep theirs. Test and copy is on for that
// run only, as its rip log says, and the settings file never learns of it.
TEST_F(CliRipTest, SecureTurnsTestAndCopyOnForThisRunOnly) {
  const std::string settings = "[Verify]\nAccurateRipServer=\n";
  const std::string log = temp / ("out/" + std::string(text::kRipLogDefaultStem) + ".log");
  auto secureLine = [](const std::string& value) {
    return "\n" + FormatText(text::kRipLogField, text::kRipLogSecureModeLabel, value) + "\n";
  };
  test::WriteWholeFile(temp / "home/Settings.ini", settings);
  for (const std::string arguments : {"--tracks 2 --secure --format wav --rule '<number>'",
                                      "--tracks 2 --format wav --rule '<number>' --secure"}) {
    test::ProgramResult result = Rip(arguments);
    ASSERT_EQ(result.status, 0) << arguments << ": " << result.out;
    std::string file = test::ReadWholeFile(temp / "out/02.WAV");
    ASSERT_EQ(file.size(), 44 + static_cast<size_t>(tracks[1].Length()) * 2352) << arguments;
    EXPECT_TRUE(file.compare(44, std::string::npos, BinSlice(tracks[1])) == 0) << arguments;
    EXPECT_NE(test::ReadWholeFile(log).find(secureLine(FormatText(text::kRipLogSecureRetries, 4))),
              std::string::npos) << arguments << ": " << test::ReadWholeFile(log);
    fs::remove_all(temp / "out");
  }
  EXPECT_EQ(test::ReadWholeFile(temp / "home/Settings.ini"), settings);

  ASSERT_EQ(Rip("--tracks 2 --format wav --rule '<number>'").status, 0);
  EXPECT_NE(test::ReadWholeFile(log).find(secureLine(text::kRipLogSecureOff)), std::string::npos)
      << test::ReadWholeFile(log);
}

// A replacement string with a separator once let a disc text lead above the folder.
TEST_F(CliRipTest, NoSettingOrDiscTextWritesOutsideTheOutputFolder) {
  test::WriteWholeFile(temp / "home/Settings.ini", "[Misc]\nReplaceStr01=/..\n");
  test::ProgramResult result = Rip("--format wav --tracks 2 --rule '<artist>\\<title>' --artist .. --title '2=*'");
  ASSERT_EQ(result.status, 0) << result.out;
  std::vector<std::string> made;
  for (const auto& entry : fs::recursive_directory_iterator(temp.Path())) {
    if (entry.is_regular_file() && entry.path().extension() == ".WAV") made.push_back(entry.path().string());
  }
  EXPECT_EQ(made, std::vector<std::string>{temp / "out/##/##.WAV"});
}

// The rip log and CUE sheet, and the AccurateRip look-up, each follow their own switch.
TEST_F(CliRipTest, TheRipLogAndTheLookUpFollowTheirSwitches) {
  for (bool on : {false, true}) {
    fs::remove_all(temp / "out");
    test::HostileServer server({test::AnswerWhole("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n")});
    const std::string flag = on ? "1" : "0";
    test::WriteWholeFile(temp / "home/Settings.ini", "[Verify]\nWriteLog=" + flag + "\nAccurateRipLookup=" + flag + "\n");
    test::ProgramResult result =
        Rip("--format wav --tracks 2 --rule '<number>' --album Album",
            "SONVAREK_ACCURATERIP_SERVER=http://127.0.0.1:" + std::to_string(server.port()) + "/ar/");
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_TRUE(fs::exists(temp / "out/02.WAV")) << on;
    EXPECT_EQ(fs::exists(temp / "out/Album.log"), on) << result.out;
    EXPECT_EQ(fs::exists(temp / "out/Album.cue"), on) << result.out;
    EXPECT_EQ(server.requests().empty(), !on) << result.out;
  }
}

// Names past 255 bytes once failed only after the track was read, and the rip log and
// play list after the whole rip.
TEST_F(CliRipTest, NamesPastTheFileSystemLimitAreCutAtACharacterAndSaid) {
  test::WriteWholeFile(temp / "home/Settings.ini", "[Verify]\nAccurateRipServer=\n");
  const std::string title(252, 't');
  std::string album;
  for (int i = 0; i < 126; ++i) album += "\xc3\xa9";
  const std::string playlist = temp / (std::string(300, 'p') + ".m3u");
  test::ProgramResult result = Rip("--format wav --tracks 2 --rule '<title>' --title " + ShellQuoted("2=" + title) +
                                   " --album " + ShellQuoted(album) + " --playlist " + ShellQuoted(playlist));
  ASSERT_EQ(result.status, 0) << result.out;
  const std::string track = temp / ("out/" + title.substr(0, 251) + ".WAV");
  const std::string stem = temp / ("out/" + album.substr(0, 250));
  const std::string cutPlaylist = temp / (std::string(251, 'p') + ".m3u");
  EXPECT_EQ(test::ReadWholeFile(track).size(), 44 + static_cast<size_t>(tracks[1].Length()) * 2352);
  EXPECT_EQ(test::ReadWholeFile(cutPlaylist), track + "\n");
  for (const std::string& path : {track, stem + ".log", stem + ".cue", cutPlaylist}) {
    EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_NE(result.out.find(test::AfterTimeStamp(FormatLogLine(logformat::kNameCut, path))), std::string::npos)
        << path << "\n" << result.out;
  }
}

// Disc texts with line breaks and escape sequences once named the rip log and CUE
// sheet as they stood and reached the terminal raw.
TEST_F(CliRipTest, ControlCharactersNeitherNameFilesNorReachTheTerminal) {
  test::WriteWholeFile(temp / "home/Settings.ini", "[Verify]\nAccurateRipServer=\n");
  test::ProgramResult result =
      Rip("--format wav --tracks 2 --rule '<number>' --album " + ShellQuoted("bad\nalbum") + " --title " +
          ShellQuoted("2=\x1b]0;pwned\x07\x1b[2Jred") + " --playlist " + ShellQuoted(temp / "list\n.m3u"));
  ASSERT_EQ(result.status, 0) << result.out;
  std::vector<std::string> made;
  for (const auto& entry : fs::recursive_directory_iterator(temp.Path())) {
    if (entry.path().filename().string().find_first_of("\n\x1b") != std::string::npos) made.push_back(entry.path().string());
  }
  EXPECT_EQ(made, std::vector<std::string>{}) << result.out;
  for (const char* name : {"out/bad album.log", "out/bad album.cue", "list .m3u"}) {
    EXPECT_TRUE(fs::exists(temp / name)) << name;
  }
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\\x1b]0;pwned\\x07\\x1b[2Jred"), std::string::npos) << result.out;
}

TEST_F(CliRipTest, TracksThatWouldShareAFileAreRefusedBeforeAnyIsRead) {
  test::ProgramResult result = Rip("--format wav --tracks 2,3 --rule '<artist>'");
  EXPECT_EQ(result.status, 1) << result.out;
  EXPECT_NE(result.out.find("would both be written to " + temp / "out/Artist.WAV"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("Extracting"), std::string::npos) << result.out;
  EXPECT_TRUE(fs::is_empty(temp / "out"));
}

// Every file under `folder` by its path, with its bytes and its inode (a replaced file
// gets a new one even when its bytes are the same).
std::map<std::string, std::pair<std::string, ino_t>> Snapshot(const std::string& folder) {
  std::map<std::string, std::pair<std::string, ino_t>> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    struct stat status {};
    EXPECT_EQ(::lstat(entry.path().c_str(), &status), 0);
    files[entry.path().string()] = {test::ReadWholeFile(entry.path()), status.st_ino};
  }
  return files;
}

// A rip into a folder holding an earlier one reads nothing and replaces nothing: it names
// the first file that exists and their count, and exits 1, unless told to overwrite.
TEST_F(CliRipTest, ARipIntoAFolderHoldingAnEarlierRipReplacesNothingWithoutOverwrite) {
  ASSERT_EQ(Rip("--format wav --rule '<number>'").status, 0);
  const auto earlier = Snapshot(temp / "out");
  const std::string out = temp / "out";
  ASSERT_EQ(earlier.size(), 7u);  // five tracks, the log and the CUE sheet
  fs::create_directories(temp / "second");
  const std::string secondDisc = test::WriteDiscImage(temp / "second", {300, 200});
  struct Case {
    const char* name;
    std::string arguments;
    std::string image;
    std::string refusal;
  } cases[] = {
      {"the same disc again", "--format wav --rule '<number>'", kSampleCue,
       "7 files already exist in " + out + ", the first " + out + "/01.WAV"},
      {"one track of it", "--format wav --rule '<number>' --tracks 2", kSampleCue,
       "3 files already exist in " + out + ", the first " + out + "/02.WAV"},
      {"another disc by the same rule", "--format wav --rule '<number>'", secondDisc,
       "4 files already exist in " + out + ", the first " + out + "/01.WAV"},
      {"a log of another rule", "--format wav --rule 'x<number>' --tracks 1", kSampleCue,
       "2 files already exist in " + out + ", the first " + out + "/Unknown album.log"},
  };
  for (const Case& c : cases) {
    test::ProgramResult result = Rip(c.arguments, "", c.image);
    EXPECT_EQ(result.status, 1) << c.name << ": " << result.out;
    EXPECT_NE(result.out.find("sonvarek: " + c.refusal + "; nothing was read or written (--overwrite replaces them)\n"),
              std::string::npos)
        << c.name << ": " << result.out;
    EXPECT_EQ(result.out.find("Extracting"), std::string::npos) << c.name << ": " << result.out;
    EXPECT_EQ(Snapshot(out), earlier) << c.name;
    EXPECT_EQ(TemporaryFiles(), 0u) << c.name;
  }

  // Told to, the second disc replaces the first one's files of its names, and only those.
  test::ProgramResult replaced = Rip("--format wav --rule '<number>' --overwrite", "", secondDisc);
  ASSERT_EQ(replaced.status, 0) << replaced.out;
  const auto after = Snapshot(out);
  EXPECT_EQ(test::ReadWholeFile(out + "/01.WAV").substr(44), test::AddressedSectors(0, 300));
  EXPECT_EQ(test::ReadWholeFile(out + "/02.WAV").substr(44), test::AddressedSectors(300, 500));
  for (const char* name : {"/03.WAV", "/04.WAV", "/05.WAV"}) EXPECT_EQ(after.at(out + name), earlier.at(out + name)) << name;
  EXPECT_NE(after.at(out + "/Unknown album.log"), earlier.at(out + "/Unknown album.log"));
}

// Two rips of one disc into one folder at once: every file is whole, whichever
// rip renamed it last.
TEST_F(CliRipTest, TwoRipsAtOnceIntoOneFolderGiveWholeFiles) {
  const std::string command = "env HOME=" + ShellQuoted(temp / "user") + " TMPDIR=" + ShellQuoted(temp / "tmp") + " " +
                              SONVAREK_CLI + " --home " + ShellQuoted(temp / "home") + " rip --image " +
                              ShellQuoted(kSampleCue) + " --output " + ShellQuoted(temp / "out") +
                              " --format wav --rule '<number>'";
  // Both are told to overwrite: otherwise the later one would refuse the earlier one's files.
  test::ProgramResult both =
      test::RunProgram("(" + command + " --overwrite >/dev/null 2>&1; echo first $?) & (" + command +
                       " --overwrite >/dev/null 2>&1; echo second $?) & wait");
  EXPECT_NE(both.out.find("first 0"), std::string::npos) << both.out;
  EXPECT_NE(both.out.find("second 0"), std::string::npos) << both.out;
  std::vector<std::string> expected;
  for (const TocTrack& track : tracks) {
    if (track.isData) continue;
    char name[16];
    std::snprintf(name, sizeof name, "%02d.WAV", track.number);
    expected.push_back(name);
    std::string file = test::ReadWholeFile(temp / "out" + "/" + name);
    ASSERT_EQ(file.size(), 44 + BinSlice(track).size()) << name;
    EXPECT_TRUE(file.substr(44) == BinSlice(track)) << name;
  }
  expected.insert(expected.end(), {"Unknown album.cue", "Unknown album.log"});
  EXPECT_EQ(test::FileNames(temp / "out"), expected);
  EXPECT_EQ(TemporaryFiles(), 0u);
}

// A rip never writes over a file it reads: an image named after its album, ripped into
// its own folder, would lose its CUE sheet to the rip's; a track named like the image's
// BIN file would replace the samples still to be read; a play list would be appended to
// the sheet. Each is refused before a track is read, and the image stays as it was.
TEST_F(CliRipTest, NoOutputOfARipIsAFileOfTheImageItReads) {
  struct Case {
    const char* name;
    const char* binName;
    std::string arguments;
    std::string told;
  };
  const std::string folder = temp / "Harbour";
  const std::string sheet = folder + "/Harbour.cue";
  const Case cases[] = {
      {"the album's CUE sheet", "disc.bin", "--album Harbour --rule '<number>'",
       sheet + " is an input of this run and would be written over!"},
      {"a track named like the BIN file", "01.WAV", "--album Other --rule '<number>'",
       folder + "/01.WAV is an input of this run and would be written over!"},
      {"the play list", "disc.bin", "--album Other --rule '<number>' --playlist " + ShellQuoted(sheet),
       "sonvarek: --playlist " + sheet + " is a file of the disc image being ripped; nothing was ripped"},
  };
  for (const Case& c : cases) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    test::WriteWholeFile(sheet, std::string("FILE \"") + c.binName +
                                    "\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
                                    "    INDEX 01 00:00:40\n");
    test::WriteWholeFile(folder + "/" + c.binName, test::AddressedSectors(0, 70));
    const std::vector<std::string> names = test::FileNames(folder);
    const std::string sheetBefore = test::ReadWholeFile(sheet);

    test::ProgramResult result = test::RunProgram(
        "env HOME=" + ShellQuoted(temp / "user") + " TMPDIR=" + ShellQuoted(temp / "tmp") +
        " SONVAREK_ACCURATERIP_SERVER= " + SONVAREK_CLI + " --home " + ShellQuoted(temp / "home") + " rip --image " +
        ShellQuoted(sheet) + " --output " + ShellQuoted(folder) + " --format wav " + c.arguments + " 2>&1");
    EXPECT_EQ(result.status, 1) << c.name << "\n" << result.out;
    EXPECT_NE(result.out.find(c.told), std::string::npos) << c.name << "\n" << result.out;
    EXPECT_EQ(result.out.find("Extracting"), std::string::npos) << c.name << "\n" << result.out;
    EXPECT_TRUE(test::ReadWholeFile(sheet) == sheetBefore) << c.name;
    EXPECT_TRUE(test::ReadWholeFile(folder + "/" + c.binName) == test::AddressedSectors(0, 70)) << c.name;
    EXPECT_EQ(test::FileNames(folder), names) << c.name;
  }
}

// A rip that finds another rip writing into its output folder waits for that rip to
// end before it reads a track, so two discs ripped at once never mix their files.
TEST_F(CliRipTest, ARipWaitsForTheRipWritingIntoItsFolderToEnd) {
  // The first rip holds the folder while its look-up reads an answer that trickles in
  // for minutes, until it is interrupted.
  test::HostileServer slow({test::AnswerByteByByte("HTTP/1.0 200 OK\r\n\r\n" + std::string(1000, 'x'),
                                                   std::chrono::milliseconds(200))});
  const std::string server = FormatText("http://127.0.0.1:%d/", static_cast<int>(slow.port()));
  auto rip = [&](const std::string& cue, const std::string& album, const std::string& accurateRip) {
    return std::vector<std::string>{"env", "HOME=" + temp / "user", "TMPDIR=" + temp / "tmp",
                                    "SONVAREK_ACCURATERIP_SERVER=" + accurateRip, SONVAREK_CLI, "--home",
                                    temp / "home", "rip", "--image", cue, "--output", temp / "out", "--format", "wav",
                                    "--tracks", "1", "--rule", "<album> <number>", "--album", album};
  };
  test::ChildProcess first(rip(kSampleCue, "First", server));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (slow.requests().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_FALSE(slow.requests().empty()) << "the first rip never reached its look-up";

  fs::create_directories(temp / "other");
  test::ChildProcess second(rip(test::WriteDiscImage(temp / "other", {40, 30}), "Second", ""));
  ASSERT_TRUE(second.ReadUntil("Another rip is writing into " + temp / "out", std::chrono::seconds(60)))
      << second.Output();
  EXPECT_EQ(second.Output().find("Extracting"), std::string::npos) << second.Output();
  EXPECT_EQ(test::FileNames(temp / "out"), std::vector<std::string>{"First 01.WAV"});

  // Its files are all committed: the interrupt only cuts the look-up short.
  first.Signal(SIGINT);
  const int firstStatus = first.Wait(std::chrono::seconds(60));
  EXPECT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0) << first.Output();
  const int secondStatus = second.Wait(std::chrono::seconds(60));
  EXPECT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 0) << second.Output();
  EXPECT_EQ(test::FileNames(temp / "out"),
            (std::vector<std::string>{"First 01.WAV", "First.cue", "First.log", "Second 01.WAV", "Second.cue",
                                      "Second.log"}));
}

}  // namespace
}  // namespace sonvarek

namespace sonvarek {
namespace {

// The number of stereo samples mpg123 decodes from a file; -1 when it fails.
long DecodedSamples(const std::string& path) {
  test::ProgramResult decoded = test::RunProgram("mpg123 -q -s " + ShellQuoted(path) + " 2>/dev/null | wc -c");
  if (decoded.status != 0) return -1;
  return std::stol(decoded.out) / 4;
}

TEST_F(CliRipTest, RipsToValidTaggedMp3FilesAndLeavesNoTemporaryFile) {
  test::ProgramResult result = Rip("--format mp3 --tracks 2,3 --rule '<number>' --artist 'Ελληνικά' --album 'Disc'");
  ASSERT_EQ(result.status, 0) << result.out;
  for (int index : {1, 2}) {
    const TocTrack& track = tracks[static_cast<size_t>(index)];
    std::string path = temp / ("out/0" + std::to_string(track.number) + ".MP3");
    std::string file = test::ReadWholeFile(path);
    ASSERT_GT(file.size(), 1000u) << path;
    EXPECT_EQ(file.substr(0, 3), "ID3");                      // the ID3v2 tag comes first
    EXPECT_EQ(file.substr(file.size() - 128, 3), "TAG");      // the ID3v1 tag last
    EXPECT_EQ(file.substr(file.size() - 125, 7), "Track " + std::to_string(track.number));
    // Every frame decodes: the samples cover the track, plus at most the encoder's delay and padding.
    long samples = DecodedSamples(path);
    long expected = static_cast<long>(track.Length()) * 588;
    EXPECT_GE(samples, expected) << path;
    EXPECT_LE(samples, expected + 3 * 1152) << path;
  }
  EXPECT_EQ(TemporaryFiles(), 0u);
  EXPECT_NE(result.out.find("Encoding(02/02): Track 3"), std::string::npos) << result.out;
}

// Debian's vorbiscomment and oggdec read the files back.
TEST_F(CliRipTest, RipsToOggFilesWithTheDiscTextsAndLeavesNoTemporaryFile) {
  const std::string comments = "[Ogg Vorbis]\nTitle=1\nArtist=1\nAlbum=1\nTrackNo=1\n";
  struct Case {
    std::string format;
    std::string settings;
  };
  for (const Case& c : {Case{"--format ogg", comments}, Case{"", comments + "[General]\nOutputFormat=2\n"}}) {
    fs::remove_all(temp / "out");
    test::WriteWholeFile(temp / "home/Settings.ini", c.settings);
    test::ProgramResult result = Rip(c.format + " --tracks 2 --rule '<number>' --artist 'Björk' --album 'Homogenic'");
    ASSERT_EQ(result.status, 0) << c.format << ": " << result.out;
    EXPECT_EQ(test::FileNames(temp / "out"), (std::vector<std::string>{"02.ogg", "Homogenic.cue", "Homogenic.log"}))
        << c.format;
    const std::string path = temp / "out/02.ogg";
    // -R: the comments as stored (UTF-8), whatever the locale.
    test::ProgramResult tags = test::RunProgram("LANG=C vorbiscomment -R -l " + ShellQuoted(path) + " 2>&1");
    EXPECT_EQ(tags.out, "TITLE=Track 2\nARTIST=Björk\nALBUM=Homogenic\nTRACKNUMBER=02\n") << c.format;
    test::ProgramResult decoded = test::RunProgram("oggdec -Q -R -o - " + ShellQuoted(path) + " | wc -c");
    EXPECT_EQ(std::stol(decoded.out), static_cast<long>(tracks[1].Length()) * 2352) << c.format;
    EXPECT_EQ(TemporaryFiles(), 0u) << c.format;
    EXPECT_NE(result.out.find("Encoding(01/01): Track 2"), std::string::npos) << result.out;
  }
}

// Debian's flac decodes each track to exactly the disc's samples (the bytes a WAV rip
// holds, as above); metaflac reads the texts back.
TEST_F(CliRipTest, RipsToFlacFilesThatDecodeToExactlyTheDiscsSamples) {
  test::ProgramResult result =
      Rip("--format flac --rule '<number>' --artist 'Ελληνικά' --album 'Björk' --title '2=Jóga' --title '3=Caf\xe9'");
  ASSERT_EQ(result.status, 0) << result.out;
  for (const TocTrack& track : tracks) {
    const std::string path = temp / ("out/0" + std::to_string(track.number) + ".flac");
    const std::string raw = temp / "track.raw";
    test::ProgramResult decoded = test::RunProgram("flac -d -s -f --force-raw-format --endian=little --sign=signed -o " +
                                                   ShellQuoted(raw) + " " + ShellQuoted(path) + " 2>&1");
    ASSERT_EQ(decoded.status, 0) << path << ": " << decoded.out;
    EXPECT_TRUE(test::ReadWholeFile(raw) == BinSlice(track)) << path;
  }
  test::ProgramResult tags = test::RunProgram("metaflac --export-tags-to=- " + ShellQuoted(temp / "out/02.flac"));
  EXPECT_EQ(tags.out, "TITLE=Jóga\nARTIST=Ελληνικά\nALBUM=Björk\nTRACKNUMBER=2\nTRACKTOTAL=5\n"
                      "ENCODER=Sonvarek Maker " SONVAREK_VERSION "\n");
  // A title typed in ISO-8859-1 is written as UTF-8.
  test::ProgramResult title = test::RunProgram("metaflac --show-tag=TITLE " + ShellQuoted(temp / "out/03.flac"));
  EXPECT_EQ(title.out, "TITLE=Café\n");
  EXPECT_EQ(TemporaryFiles(), 0u);
  EXPECT_NE(result.out.find("Encoding(05/05): Track 5"), std::string::npos) << result.out;
}

// The Opus setting or --format opus; opusdec gives back the track's length at its rate.
TEST_F(CliRipTest, RipsToOpusFilesOfTheTracksLengthWithTheDiscTexts) {
  struct Case {
    std::string format;
    std::string settings;
  };
  for (const Case& c : {Case{"--format opus", "[Opus]\nBitrate=96\n"}, Case{"", "[General]\nOutputFormat=4\n"}}) {
    fs::remove_all(temp / "out");
    test::WriteWholeFile(temp / "home/Settings.ini", c.settings);
    test::ProgramResult result = Rip(c.format + " --tracks 2 --rule '<number>' --artist 'Björk' --album 'Homogenic'");
    ASSERT_EQ(result.status, 0) << c.format << ": " << result.out;
    EXPECT_EQ(test::FileNames(temp / "out"), (std::vector<std::string>{"02.opus", "Homogenic.cue", "Homogenic.log"}))
        << c.format;
    const std::string path = temp / "out/02.opus";
    test::ProgramResult decoded =
        test::RunProgram("opusdec --quiet --rate 44100 " + ShellQuoted(path) + " - 2>/dev/null | wc -c");
    EXPECT_NEAR(std::stol(decoded.out) / 4, static_cast<long>(tracks[1].Length()) * 588, 2) << c.format;
    test::ProgramResult info = test::RunProgram("opusinfo " + ShellQuoted(path) + " 2>&1");
    EXPECT_NE(info.out.find("\tARTIST=Björk\n\tALBUM=Homogenic\n\tTRACKNUMBER=2\n\tTRACKTOTAL=5\n"),
              std::string::npos)
        << info.out;
    EXPECT_EQ(TemporaryFiles(), 0u) << c.format;
  }
}

TEST_F(CliRipTest, NormalizingScalesAClippedTrackByItsPeak) {
  // Track 5 reaches −32768, so its factor at 100 % is 32767/32768.
  test::WriteWholeFile(temp / "home/Settings.ini", "[Misc]\nNormalize=1\nNormalizeRatio=100\n");
  test::ProgramResult result = Rip("--format wav --tracks 5 --rule '<number>'");
  ASSERT_EQ(result.status, 0) << result.out;
  std::string source = BinSlice(tracks[4]);
  std::vector<int16_t> ripped = test::ReadWavSamples(temp / "out/05.WAV");
  ASSERT_EQ(ripped.size() * 2, source.size());
  size_t differing = 0;
  bool sawLowest = false;
  for (size_t i = 0; i < ripped.size(); ++i) {
    auto sample = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint8_t>(source[2 * i]) |
                                                             (static_cast<uint8_t>(source[2 * i + 1]) << 8)));
    sawLowest = sawLowest || sample == -32768;
    auto scaled = static_cast<int16_t>(static_cast<int64_t>(std::trunc(sample * (32767.0 / 32768.0) + 0.5)));
    differing += ripped[i] != scaled;
  }
  EXPECT_TRUE(sawLowest);
  EXPECT_EQ(differing, 0u);
  EXPECT_NE(result.out.find("Normalizing(01/01): " + temp / "out/05.WAV"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace sonvarek

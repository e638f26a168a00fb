/*
 * Checks the per-disc cache that SaveDiscCache writes and LoadDiscCache reads back, one
 * profile-style file per disc in the db subfolder of the program folder. Each test builds a
 * DiscRecord, either with FilledRecord for full text or with fields set by hand, and saves it for
 * chosen track rows. It then either reads the raw file or loads the file into a cleared record
 * through Loaded, which also requires the load to succeed with no notices. RecordingNotice
 * collects every message either call reports, so tests count and compare them. Later tests cover
 * line breaks in values, an unusable folder, a full disk and a save killed part way through.
 */
#include "freedb/disc_cache.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "freedb/disc_id.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"
#include "support/toc_fixture.h"

namespace sonvarek {
namespace {

using test::FrameDisc;
using test::TocOf;

// Three audio tracks and a lead-out, in frames; every test using this TOC finds its file as
// db/1602f003.db.
const DiscTOC kThreeTracks = TocOf(FrameDisc{{150, 23440, 40510}, 56606}, false);
// Track rows: row r is written under key r+1 and holds entries[r+1], so these rows save all three
// tracks.
const std::vector<int> kAllRows = {0, 1, 2};

// A record as a refresh leaves it, then texts in every field.
DiscRecord FilledRecord(const std::string& mark) {
  DiscRecord disc;
  // Cleared first so that fields the test leaves alone hold the same reset values a load starts
  // from.
  ClearDiscRecord(disc);
  // Entry 0 is the disc and entries 1 to 3 are the tracks, so three tracks give 4.
  disc.entryCount = 4;
  disc.hasRevision = true;
  disc.revision = 7;
  TagSet& d = disc.entries[0];
  // Non-ASCII bytes in several fields show that text passes through the file byte for byte.
  d = TagSet{"All Tracks", "Ærtist " + mark, "Album ß " + mark, "1999", "cömment", "rock", "Rock", 0,
             "Composer", "Orig", "(c) 日本", "https://example.invalid/", "Encoder"};
  for (int n = 1; n <= 3; ++n) {
    TagSet& t = disc.entries[static_cast<size_t>(n)];
    std::string number = std::to_string(n);
    // The mark goes into titles so that records from two saves can be told apart entry by entry.
    t = TagSet{"Títle " + number + " " + mark, "Artist " + number, "Album", "2001", "Comment " + number, "misc",
               "Pop", 13, "C" + number, "O" + number, "R" + number, "U" + number, "E" + number};
  }
  return disc;
}

// Loads into a freshly cleared record and fails the calling test if the load returns false or
// raises a notice. The preload is applied before the file's keys, so it only supplies values the
// file lacks.
DiscRecord Loaded(const std::string& programFolder, const DiscTOC& toc, const DiscPreload& preload = {}) {
  DiscRecord disc;
  ClearDiscRecord(disc);
  RecordingNotice notice;
  EXPECT_TRUE(LoadDiscCache(programFolder, toc, disc, notice, preload));
  EXPECT_TRUE(notice.texts.empty());
  return disc;
}

TEST(DiscCache, TextsComeBackWhole) {
  test::TempFolder home;
  DiscRecord saved = FilledRecord("one");
  RecordingNotice notice;
  ASSERT_TRUE(SaveDiscCache(home.Path(), kThreeTracks, saved, kAllRows, notice));
  EXPECT_TRUE(std::filesystem::exists(home / "db/1602f003.db"));  // named by the cache id

  DiscRecord loaded = Loaded(home.Path(), kThreeTracks);
  EXPECT_EQ(loaded.entryCount, 4);
  EXPECT_TRUE(loaded.hasRevision);
  EXPECT_EQ(loaded.revision, 7);
  TagSet disc = saved.entries[0];
  EXPECT_EQ(loaded.entries[0], disc);  // the disc's Title and GenreIndex are not stored: as reset
  for (size_t n = 1; n <= 3; ++n) EXPECT_EQ(loaded.entries[n], saved.entries[n]) << n;
}

TEST(DiscCache, TheFileHoldsItsSectionsAndKeysInOrderAndCase) {
  test::TempFolder home;
  DiscRecord disc;
  ClearDiscRecord(disc);
  // Two tracks here, so this TOC gets its own file name, e02f002.db.
  disc.entryCount = 3;
  disc.entries[0].Artist = "A";
  disc.entries[0].GenreName = "Rock";
  disc.entries[1].Title = "One";
  disc.entries[2].Title = "Two";
  disc.entries[2].GenreIndex = 17;
  RecordingNotice notice;
  // Rows {1, 0} show that each section writes its track keys in the order the rows are given: 02
  // first, then 01.
  ASSERT_TRUE(SaveDiscCache(home.Path(), TocOf(FrameDisc{{150, 23440}, 56606}, false), disc, std::vector<int>{1, 0},
                            notice));
  std::string text = test::ReadWholeFile(home / "db/e02f002.db");
  // Track sections come first, then [DISC]. GENRE holds the numeric GenreIndex, unset fields still
  // get empty keys, and the disc's GenreName goes under GENRENAME.
  std::string expected =
      "[TRACKS]\n02=Two\n01=One\n\n[ARTIST]\n02=\n01=\n\n[ALBUM]\n02=\n01=\n\n[YEAR]\n02=\n01=\n\n"
      "[GENRE]\n02=17\n01=0\n\n[COMMENT]\n02=\n01=\n\n[COMPOSER]\n02=\n01=\n\n[COPYRIGHT]\n02=\n01=\n\n"
      "[ENCODEDBY]\n02=\n01=\n\n[ORIGARTIST]\n02=\n01=\n\n[URL]\n02=\n01=\n\n[GENREID]\n02=\n01=\n\n"
      "[GENRENAME]\n02=\n01=\n\n"
      "[DISC]\nRevision=0\nbRevision=0\nArtist=A\nAlbum=\nyear=\nGenreID=\nComment=\nCOMPOSER=\nCOPYRIGHT=\n"
      "ENCODEDBY=\nORIGARTIST=\nURL=\nGENRENAME=Rock\n";
  EXPECT_EQ(text, expected);
}

TEST(DiscCache, ReadingFollowsTheProfileRules) {
  test::TempFolder home;
  std::filesystem::create_directories(home / "db");
  // At 300 bytes the value is longer than the 254-byte read buffer, so the load must cut it.
  std::string longValue(300, 'x');
  // Lower-case section and key names, a missing track key (02), an empty one (03) and genre values
  // that are not plain numbers each exercise one reading rule.
  test::WriteWholeFile(home / "db/1602f003.db",
                       "[disc]\nGenreName=Jazz\nYEAR=1970\nartist=" + longValue + "\nComment=\n"
                       "[tracks]\n01=First\n03=\n[genre]\n01=abc\n02=12x\n");
  // Stands in for values imported from elsewhere; the file's keys override them where present.
  auto preload = [](DiscRecord& disc) {
    disc.entries[0].Album = "From cdplayer.ini";
    disc.entries[0].Comment = "From cdplayer.ini";
    disc.entries[2].Title = "Imported";
  };
  DiscRecord disc = Loaded(home.Path(), kThreeTracks, preload);
  EXPECT_EQ(disc.entries[0].GenreName, "Jazz");  // GENRENAME and GenreName are one key
  EXPECT_EQ(disc.entries[0].Year, "1970");
  EXPECT_EQ(disc.entries[0].Artist, std::string(253, 'x'));  // 254-byte buffer
  EXPECT_EQ(disc.entries[0].Album, "From cdplayer.ini");     // no key: the imported value stays
  EXPECT_EQ(disc.entries[0].Comment, "");                    // an empty value empties it
  // Title is not a [DISC] key, so entry 0 keeps the title the clear gives it.
  EXPECT_EQ(disc.entries[0].Title, "All Tracks");
  EXPECT_EQ(disc.entries[1].Title, "First");
  EXPECT_EQ(disc.entries[2].Title, "Imported");
  EXPECT_EQ(disc.entries[3].Title, "");  // present but empty: the caller titles it
  // "abc" reads as 0 and "12x" as 12: only leading digits count.
  EXPECT_EQ(disc.entries[1].GenreIndex, 0);
  EXPECT_EQ(disc.entries[2].GenreIndex, 12);
  // The file has no Revision key, so hasRevision stays false.
  EXPECT_FALSE(disc.hasRevision);
}

TEST(DiscCache, ADiscSeenForTheFirstTimeIsTitledByItsTrackNumbers) {
  test::TempFolder home;
  FrameDisc fromThree{{150, 23440, 40510}, 56606};
  fromThree.firstTrack = 3;
  // The folder does not exist yet and ends in a slash; the load creates db with all its parents
  // and still reports no notice.
  DiscRecord disc = Loaded(home.Path() + "new/folder/", TocOf(fromThree, false));
  EXPECT_TRUE(std::filesystem::is_directory(home / "new/folder/db"));  // made with its parents
  EXPECT_EQ(disc.entryCount, 4);
  // Tracks numbered from 3 put Track 3 in entry 1 through Track 5 in entry 3.
  EXPECT_EQ(disc.entries[1].Title, "Track 3");
  EXPECT_EQ(disc.entries[3].Title, "Track 5");
  EXPECT_EQ(disc.revision, 0);
  EXPECT_FALSE(disc.hasRevision);
}

TEST(DiscCache, KeysOfTracksNoLongerListedStayAndLineBreaksCannotForgeKeys) {
  test::TempFolder home;
  RecordingNotice notice;
  ASSERT_TRUE(SaveDiscCache(home.Path(), kThreeTracks, FilledRecord("old"), kAllRows, notice));
  DiscRecord edited = FilledRecord("new");
  // Read back raw, these line breaks would start a new section and key; they come back as spaces
  // instead.
  edited.entries[1].Title = "Evil\n[DISC]\nArtist=forged";
  // Only row 0 is saved this time. The disc section is still rewritten, since the new artist
  // loads, while the keys for tracks 2 and 3 keep their first-save text.
  ASSERT_TRUE(SaveDiscCache(home.Path(), kThreeTracks, edited, std::vector<int>{0}, notice));

  DiscRecord disc = Loaded(home.Path(), kThreeTracks);
  EXPECT_EQ(disc.entries[1].Title, "Evil [DISC] Artist=forged");
  EXPECT_EQ(disc.entries[0].Artist, "Ærtist new");
  EXPECT_EQ(disc.entries[2].Title, "Títle 2 old");
  EXPECT_EQ(disc.entries[3].Title, "Títle 3 old");
}

TEST(DiscCache, FailuresAreToldAndLoseNothing) {
  test::TempFolder home;
  // A plain file where the program folder should be makes opening its db folder fail, for the load
  // and the save alike.
  test::WriteWholeFile(home / "file", "not a folder");
  DiscRecord disc = FilledRecord("kept");
  DiscRecord before = disc;
  RecordingNotice notice;
  EXPECT_FALSE(LoadDiscCache(home / "file/", kThreeTracks, disc, notice));
  EXPECT_FALSE(SaveDiscCache(home / "file/", kThreeTracks, disc, kAllRows, notice));
  ASSERT_EQ(notice.texts.size(), 2u);
  EXPECT_EQ(notice.texts[0], "Cannot open directory " + home / "file/" + "db.");
  // The failed load leaves the record's entries as they were.
  EXPECT_EQ(disc.entries, before.entries);

  // A full disk: the save is told and the file saved before stays whole.
  test::SmallDisk disk(8 * 1024);
  // On the 8 KiB disk this first save fits, while the three 4000-byte comments below do not.
  ASSERT_TRUE(SaveDiscCache(disk.Path(), kThreeTracks, before, kAllRows, notice));
  std::string old = test::ReadWholeFile(disk / "db/1602f003.db");
  DiscRecord large = before;
  for (size_t n = 1; n <= 3; ++n) large.entries[n].Comment = std::string(4000, 'c');
  {
    test::FullDiskScope full(disk);
    EXPECT_FALSE(SaveDiscCache(disk.Path(), kThreeTracks, large, kAllRows, notice));
  }
  ASSERT_EQ(notice.texts.size(), 3u);
  EXPECT_TRUE(notice.texts[2].starts_with("The disc information could not be saved to " + disk / "db/1602f003.db"))
      << notice.texts[2];
  // The failed save leaves the earlier file byte for byte.
  EXPECT_EQ(test::ReadWholeFile(disk / "db/1602f003.db"), old);
  // No staged file is left; the lock's companion stays for the next writer.
  EXPECT_EQ(test::FileNames(disk / "db"), (std::vector<std::string>{".1602f003.db.lock", "1602f003.db"}));
}

// A process killed at any moment of a save leaves the previous or the new file whole.
TEST(DiscCache, KillingASaveLeavesThePreviousOrTheNewFile) {
  test::TempFolder home;
  RecordingNotice notice;
  // 200-byte marks make each save long enough for kills to land inside its writing.
  DiscRecord first = FilledRecord(std::string(200, 'a'));
  DiscRecord second = FilledRecord(std::string(200, 'b'));
  std::string path = home / "db/1602f003.db";
  ASSERT_TRUE(SaveDiscCache(home.Path(), kThreeTracks, first, kAllRows, notice));
  std::string firstText = test::ReadWholeFile(path);
  ASSERT_TRUE(SaveDiscCache(home.Path(), kThreeTracks, second, kAllRows, notice));
  std::string secondText = test::ReadWholeFile(path);

  // Each round waits longer before the kill, from 1 ms growing by 0.7 ms, so kills fall at
  // different points of the save loop.
  for (int round = 0; round < 20; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child alternates the two saves forever and never returns; only SIGKILL ends it.
    if (child == 0) {
      RecordingNotice quiet;
      for (;;) {
        SaveDiscCache(home.Path(), kThreeTracks, first, kAllRows, quiet);
        SaveDiscCache(home.Path(), kThreeTracks, second, kAllRows, quiet);
      }
    }
    usleep(static_cast<useconds_t>(1000 + round * 700));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    std::string text = test::ReadWholeFile(path);
    EXPECT_TRUE(text == firstText || text == secondText) << "round " << round << ": " << text.size() << " bytes";
  }
}

}  // namespace
}  // namespace sonvarek

/*
 * Tests the disc and genre records. It covers the fixed genre table and its exact and
 * case-insensitive look-ups, and clearing and titling a DiscRecord whose entry 0 stands for the
 * whole disc. It also covers spreading disc info over the track entries, turning a track or a file
 * into a ConversionJob, and the length and size texts of a sector range.
 */
#include "core/records.h"

#include <gtest/gtest.h>

namespace sonvarek {
namespace {

TEST(Genres, TheTableIsTheId3v1ListWithItsOwnSpellings) {
  auto genres = GenreTable();
  // 127 entries, the last one empty, with spellings such as "Psychadelic" kept as the table has
  // them.
  ASSERT_EQ(genres.size(), 127u);
  EXPECT_EQ(genres[0], "Blues");
  EXPECT_EQ(genres[17], "Rock");
  EXPECT_EQ(genres[67], "Psychadelic");
  EXPECT_EQ(genres[85], "Bebob");
  EXPECT_EQ(genres[123], "Acapella");
  EXPECT_EQ(genres[125], "Dance Hall");
  EXPECT_EQ(genres[126], "");
}

TEST(Genres, NamesAreFoundExactlyOrBecomeOther) {
  struct Case {
    const char* name;
    int32_t index;
  } cases[] = {{"Rock", 17}, {"rock", 12}, {"", 12}, {"Blues", 0}, {"Dance Hall", 125}, {"Rock ", 12}, {"Other", 12}};
  // The look-up is exact and case-sensitive. Anything not found, the empty name and trailing
  // blanks included, gives 12, the same index "Other" has.
  for (const Case& c : cases) EXPECT_EQ(GenreIndexFromName(c.name), c.index) << '"' << c.name << '"';
}

// Names from outside take the table's spelling, so that the exact look-up finds them;
// only whole names match, and a name the table lacks is kept as it came.
TEST(Genres, NamesFromOutsideTakeTheTablesSpelling) {
  struct Case {
    const char* name;
    const char* spelled;
    int32_t index;
  } cases[] = {{"rock", "Rock", 17},          {"ROCK", "Rock", 17},           {"Rock", "Rock", 17},
               {"classical", "Classical", 32}, {"newage", "newage", 12},      {"new age", "New Age", 10},
               {"r&b", "R&B", 14},             {"dance hall", "Dance Hall", 125}, {"roc", "roc", 12},
               {"rock ", "rock ", 12},         {"", "", 12},                   {"Rock & Roll", "Rock & Roll", 78}};
  for (const Case& c : cases) {
    // An outside name is matched whole and without case. "newage", "roc" and "rock " find nothing,
    // come back unchanged, and so fall to 12.
    std::string spelled = GenreNameFromOutside(c.name);
    EXPECT_EQ(spelled, c.spelled) << '"' << c.name << '"';
    EXPECT_EQ(GenreIndexFromName(spelled), c.index) << '"' << c.name << '"';
  }
  EXPECT_EQ(GenreTableEntry("hip-hop"), "Hip-Hop");
  EXPECT_EQ(GenreTableEntry("soundtracks"), std::nullopt);
}

DiscRecord DiscWithTracks(int count) {
  DiscRecord disc;
  ClearDiscRecord(disc);
  // Entry 0 is the whole disc, so n tracks need n + 1 entries. Track t spans sectors t*1000 to
  // t*1000+900, and clearing zeroes these ranges.
  disc.entryCount = count + 1;
  for (int track = 1; track <= count; ++track) disc.tracks[track] = {track * 1000u, track * 1000u + 900u};
  return disc;
}

TEST(DiscRecord, ClearingLeavesOnlyAllTracks) {
  DiscRecord disc = DiscWithTracks(3);
  disc.entries[2].Comment = "old";
  disc.entries[2].GenreIndex = 5;
  ClearDiscRecord(disc);
  EXPECT_EQ(disc.entryCount, 1);
  EXPECT_EQ(disc.entries[0].Title, "All Tracks");
  EXPECT_EQ(disc.entries[2], TagSet());
  EXPECT_EQ(disc.tracks[2].endSector, 0u);
}

TEST(DiscRecord, NinetyNineTracksUseEveryEntryAndGetDefaultTitles) {
  DiscRecord disc = DiscWithTracks(99);
  disc.entries[5].Title = "Known";
  TitleUntitledTracks(disc);
  EXPECT_EQ(disc.entries[0].Title, "All Tracks");
  EXPECT_EQ(disc.entries[1].Title, "Track 1");
  EXPECT_EQ(disc.entries[5].Title, "Known");
  // Entries 1 to 99 get "Track n" unless they already have a title, so the record holds at least
  // 100 entries.
  EXPECT_EQ(disc.entries[99].Title, "Track 99");
}

TEST(DiscRecord, DiscInfoReachesEveryTrackButNotTheirTitles) {
  DiscRecord disc = DiscWithTracks(2);
  disc.entries[1].Title = "One";
  SetDiscInfo(disc, "Artist", "Album", "Rock");
  EXPECT_EQ(disc.entries[0].Title, "Album");
  EXPECT_EQ(disc.entries[0].Album, "Album");
  EXPECT_EQ(disc.entries[0].Artist, "Artist");
  EXPECT_EQ(disc.entries[2].Artist, "Artist");
  EXPECT_EQ(disc.entries[2].GenreName, "Rock");
  EXPECT_EQ(disc.entries[1].Title, "One");
  // Only entries below entryCount, 3 here, receive the disc info. Entry 0 takes the album as its
  // title.
  EXPECT_EQ(disc.entries[3].Artist, "");  // beyond the disc
  SetRevision(disc, true, 7);
  EXPECT_TRUE(disc.hasRevision);
  EXPECT_EQ(disc.revision, 7);
}

TEST(ConversionJob, ATrackJobIsACopyOfTheTrack) {
  DiscRecord disc = DiscWithTracks(3);
  disc.entries[1].Artist = "Band";
  disc.entries[1].GenreIndex = 17;
  ConversionJob job = MakeTrackJob(disc, 1, "Shown Title");
  // Track 1 gives trackIndex 0. The tags are a copy, so later edits of the disc leave the job as
  // it was.
  EXPECT_EQ(job.trackIndex, 0);
  EXPECT_EQ(job.startSector, 1000u);
  EXPECT_EQ(job.endSector, 1900u);
  EXPECT_EQ(job.sourceName, "Shown Title");
  EXPECT_EQ(job.tags, disc.entries[1]);
  disc.entries[1].Artist = "Edited later";
  EXPECT_EQ(job.tags.Artist, "Band");

  ConversionJob file = MakeFileJob("/music/a.wav");
  EXPECT_EQ(file.trackIndex, -1);
  EXPECT_EQ(file.sourceName, "/music/a.wav");
  EXPECT_EQ(file.tags, TagSet());
}

TEST(TrackTexts, LengthAndSizeAreShownAsTheTrackListDoes) {
  struct Case {
    uint32_t start, end;
    const char* length;
    const char* size;
  } cases[] = {
      {0, 17850, "03:58", "40.04"},
      {150, 150, "00:00", "0.00"},
      {0, 74, "00:00", "0.17"},
      {0, 75 * 3600, "60:00", "605.62"},
  };
  // Sectors are CD frames, 75 a second and 2352 bytes each. For example, 17850 sectors are 238 s,
  // "03:58", and 41,983,200 bytes, 40.04 MiB. Minutes do not wrap into hours, and 74 sectors,
  // under a second, show "00:00".
  for (const Case& c : cases) {
    EXPECT_EQ(TrackLengthText(c.start, c.end), c.length);
    EXPECT_EQ(TrackSizeText(c.start, c.end), c.size);
  }
}

}  // namespace
}  // namespace sonvarek

/*
 * Checks TrackList, the table of a disc's tracks that FromDisc builds from a DiscRecord and a
 * DiscReading: its rows' texts and check boxes, the highlight, moves, recasing commands and
 * clipboard text. FourTrackDisc builds the fixture that every test shares, and the tests read the
 * list back through Rows, CheckedTracks and Highlighted. Rows are addressed by list position,
 * while the record's entries are addressed by track number. After a move the tests therefore check
 * that title edits land on the row's own track entry and that moves leave the record untouched.
 */
#include "session/track_list.h"

#include <gtest/gtest.h>

#include <functional>

namespace sonvarek {
namespace {

// Four audio tracks as ReadDisc leaves them: entry n is track n, spans and titles set.
struct Disc {
  // The record and the reading must agree: record.tracks and record.entries are indexed by track
  // number, and reading.tracks holds one TocTrack per track in disc order.
  DiscRecord record;
  DiscReading reading;
};

Disc FourTrackDisc() {
  // Lengths are in sectors at 75 per second: 17850 is 238 s, shown as 03:58, and 13333 is 177.77
  // s, shown as 02:57, so seconds are cut rather than rounded.
  const uint32_t lengths[] = {17850, 7500, 13333, 22537};
  const char* titles[] = {"the (long) road [live]", "Second", "third", "FOURTH"};
  Disc disc;
  ClearDiscRecord(disc.record);
  disc.reading.tocRead = true;
  // Track 1 starts at sector 150 and each track starts where the one before ends: 150, 18000,
  // 25500, 38833, with the last ending at 61370.
  uint32_t start = 150;
  for (int number = 1; number <= 4; ++number) {
    TocTrack track;
    track.number = number;
    track.startSector = start;
    track.endSector = start + lengths[number - 1];
    disc.reading.tracks.push_back(track);
    disc.record.tracks[number] = {track.startSector, track.endSector};
    disc.record.entries[number].Title = titles[number - 1];
    start = track.endSector;
  }
  // Entry 0 plus one entry per track.
  disc.record.entryCount = 5;
  return disc;
}

// Maps list positions back to track numbers, so the result of a move reads as an order such as 4 1
// 2 3.
std::vector<int> ListOrder(const TrackList& list) {
  std::vector<int> order;
  for (const TrackRow& row : list.Rows()) order.push_back(row.track);
  return order;
}

TEST(TrackList, RowsNameTheirTracksWithTitleLengthAndSize) {
  Disc disc = FourTrackDisc();
  // The last argument decides whether the audio rows start checked; false leaves them all
  // unchecked.
  TrackList list = TrackList::FromDisc(disc.record, disc.reading, true);
  ASSERT_EQ(list.Rows().size(), 4u);
  EXPECT_EQ(list.Rows()[0], (TrackRow{1, "the (long) road [live]", "03:58", "40.04", true, false}));
  // 22537 sectors of 2352 bytes are 53,007,024 bytes, which is 50.55 in units of 1,048,576; track
  // 1's 40.04 comes out the same way.
  EXPECT_EQ(list.Rows()[3], (TrackRow{4, "FOURTH", "05:00", "50.55", true, false}));
  EXPECT_EQ(list.CheckedTracks(), (std::vector<int>{1, 2, 3, 4}));
  // A freshly built list highlights row 0.
  EXPECT_EQ(list.Highlighted(), 0u);

  EXPECT_TRUE(TrackList::FromDisc(disc.record, disc.reading, false).CheckedTracks().empty());
}

TEST(TrackList, SelectionCommandsSetOrFlipEveryCheckBox) {
  Disc disc = FourTrackDisc();
  TrackList list = TrackList::FromDisc(disc.record, disc.reading, false);
  // SetChecked takes a row index, so 1 and 3 are tracks 2 and 4; index 4 is past the four rows and
  // fails.
  EXPECT_TRUE(list.SetChecked(1, true));
  EXPECT_TRUE(list.SetChecked(3, true));
  EXPECT_FALSE(list.SetChecked(4, true));
  EXPECT_EQ(list.CheckedTracks(), (std::vector<int>{2, 4}));
  list.InvertSelection();
  EXPECT_EQ(list.CheckedTracks(), (std::vector<int>{1, 3}));
  list.SelectAll();
  EXPECT_EQ(list.CheckedTracks(), (std::vector<int>{1, 2, 3, 4}));
  list.SelectNone();
  EXPECT_TRUE(list.CheckedTracks().empty());
  // InvertSelection flips each box, so with none checked it checks all four.
  list.InvertSelection();
  EXPECT_EQ(list.CheckedTracks(), (std::vector<int>{1, 2, 3, 4}));
}

// A data track is shown (the disc has it) but no command can put it into a rip.
TEST(TrackList, DataTrackIsListedButNeverChecked) {
  Disc disc = FourTrackDisc();
  // The fourth field marks the track as data; it lies well after track 4 ends at 61370.
  TocTrack data{5, 70000, 90000, true, "", ""};
  disc.reading.tracks.push_back(data);
  disc.record.entries[5].Title = "Track 5";
  disc.record.entryCount = 6;

  TrackList list = TrackList::FromDisc(disc.record, disc.reading, true);
  ASSERT_EQ(list.Rows().size(), 5u);
  EXPECT_TRUE(list.Rows()[4].isData);
  EXPECT_EQ(list.Rows()[4].title, "Track 5");
  EXPECT_EQ(list.CheckedTracks(), (std::vector<int>{1, 2, 3, 4}));
  // Index 4 is the data row, so checking it is refused.
  EXPECT_FALSE(list.SetChecked(4, true));
  // None of the bulk commands checks the data row, whatever order they run in.
  list.SelectNone();
  list.InvertSelection();
  list.SelectAll();
  EXPECT_EQ(list.CheckedTracks(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_FALSE(list.Rows()[4].checked);
}

TEST(TitleCase, MapsAsciiAndLatin1LettersAndKeepsOtherCharactersWhole) {
  struct Case {
    const char* text;
    const char* upper;
    const char* lower;
    const char* capitalized;
  } cases[] = {
      {"the (long) road [live]", "THE (LONG) ROAD [LIVE]", "the (long) road [live]", "The (Long) Road [Live]"},
      {"ROCK {ME}<AMADEUS>", "ROCK {ME}<AMADEUS>", "rock {me}<amadeus>", "Rock {Me}<Amadeus>"},
      // Only a blank and the four opening brackets start a word.
      {"rock-n-roll/x.y  z\tq", "ROCK-N-ROLL/X.Y  Z\tQ", "rock-n-roll/x.y  z\tq", "Rock-n-roll/x.y  Z\tq"},
      {"", "", "", ""},
      {"été à ÉCOLE", "ÉTÉ À ÉCOLE", "été à école", "Été À École"},
      // × ÷ are no letters; ß and ÿ have no single-byte-pair partner and stay.
      {"×÷ßÿ", "×÷ßÿ", "×÷ßÿ", "×÷ßÿ"},
      // Other multi-byte characters, and a malformed byte, pass through untouched.
      {"日本 ǆ x\xC3", "日本 ǆ X\xC3", "日本 ǆ x\xC3", "日本 ǆ X\xC3"},
      {"\xC3" "a", "\xC3" "A", "\xC3" "a", "\xC3" "a"},
  };
  // Each case goes through all three functions, so multi-byte and malformed sequences must come
  // back whole from each of them.
  for (const Case& c : cases) {
    EXPECT_EQ(UpperCaseText(c.text), c.upper) << c.text;
    EXPECT_EQ(LowerCaseText(c.text), c.lower) << c.text;
    EXPECT_EQ(CapitalizedText(c.text), c.capitalized) << c.text;
  }
}

// After a move, row n names another track: the commands must write that track's entry.
TEST(TrackList, CaseCommandsRecaseRowsAndTheirTracksEntries) {
  Disc disc = FourTrackDisc();
  TrackList list = TrackList::FromDisc(disc.record, disc.reading, true);
  // Highlighting row 3 and then moving it first puts track 4 on row 0.
  list.Highlight(3);
  list.MoveFirst();  // list order 4 1 2 3

  // Each call also asserts that every row's title equals its own track's entry, which catches a
  // command that writes entries by row index.
  auto titles = [&] {
    std::vector<std::string> rows, entries;
    for (const TrackRow& row : list.Rows()) {
      rows.push_back(row.title);
      entries.push_back(disc.record.entries[row.track].Title);
    }
    EXPECT_EQ(rows, entries);
    return rows;
  };
  list.UpperCase(disc.record);
  EXPECT_EQ(titles(), (std::vector<std::string>{"FOURTH", "THE (LONG) ROAD [LIVE]", "SECOND", "THIRD"}));
  list.LowerCase(disc.record);
  EXPECT_EQ(titles(), (std::vector<std::string>{"fourth", "the (long) road [live]", "second", "third"}));
  list.Capitalize(disc.record);
  EXPECT_EQ(titles(), (std::vector<std::string>{"Fourth", "The (Long) Road [Live]", "Second", "Third"}));
  // Entries outside the listed tracks are not recased.
  EXPECT_EQ(disc.record.entries[0].Title, "All Tracks");
  EXPECT_EQ(disc.record.entries[5].Title, "");
}

TEST(TrackList, EditedTitleReachesTheRowsTrackEntry) {
  Disc disc = FourTrackDisc();
  TrackList list = TrackList::FromDisc(disc.record, disc.reading, true);
  list.Highlight(0);
  // Row 0 now holds track 2, so SetTitle(0, ...) must write entries[2] and leave entries[1] alone.
  list.MoveLast();  // list order 2 3 4 1
  EXPECT_TRUE(list.SetTitle(0, "Zweiter", disc.record));
  EXPECT_EQ(list.Rows()[0].title, "Zweiter");
  EXPECT_EQ(disc.record.entries[2].Title, "Zweiter");
  EXPECT_EQ(disc.record.entries[1].Title, "the (long) road [live]");
  // Index 4 is past the four rows.
  EXPECT_FALSE(list.SetTitle(4, "none", disc.record));
}

TEST(TrackList, MovesTakeTheHighlightedRowAlong) {
  using Move = TrackListResult (TrackList::*)();
  struct Case {
    const char* name;
    Move move;
    size_t from;
    TrackListResult result;
    std::vector<int> order;
    size_t highlighted;
  } cases[] = {
      {"first of first", &TrackList::MoveFirst, 0, TrackListResult::Unchanged, {1, 2, 3, 4}, 0},
      {"first of middle", &TrackList::MoveFirst, 2, TrackListResult::Done, {3, 1, 2, 4}, 0},
      {"first of last", &TrackList::MoveFirst, 3, TrackListResult::Done, {4, 1, 2, 3}, 0},
      {"up of first", &TrackList::MoveUp, 0, TrackListResult::Unchanged, {1, 2, 3, 4}, 0},
      {"up of middle", &TrackList::MoveUp, 2, TrackListResult::Done, {1, 3, 2, 4}, 1},
      {"up of last", &TrackList::MoveUp, 3, TrackListResult::Done, {1, 2, 4, 3}, 2},
      {"down of first", &TrackList::MoveDown, 0, TrackListResult::Done, {2, 1, 3, 4}, 1},
      {"down of middle", &TrackList::MoveDown, 1, TrackListResult::Done, {1, 3, 2, 4}, 2},
      {"down of last", &TrackList::MoveDown, 3, TrackListResult::Unchanged, {1, 2, 3, 4}, 3},
      {"last of first", &TrackList::MoveLast, 0, TrackListResult::Done, {2, 3, 4, 1}, 3},
      {"last of middle", &TrackList::MoveLast, 1, TrackListResult::Done, {1, 3, 4, 2}, 3},
      {"last of last", &TrackList::MoveLast, 3, TrackListResult::Unchanged, {1, 2, 3, 4}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Disc disc = FourTrackDisc();
    const DiscRecord before = disc.record;
    TrackList list = TrackList::FromDisc(disc.record, disc.reading, false);
    // Rows 0 and 2 (tracks 1 and 3) are checked, so the test can see that the boxes move with
    // their tracks.
    list.SetChecked(0, true);
    list.SetChecked(2, true);
    const std::vector<TrackRow> rowsBefore = list.Rows();
    list.Highlight(c.from);

    // Unchanged is returned when the row is already at the end it is moving toward; the highlight
    // follows the moved row in every case.
    EXPECT_EQ((list.*c.move)(), c.result);
    EXPECT_EQ(ListOrder(list), c.order);
    EXPECT_EQ(list.Highlighted(), c.highlighted);
    // Each row moved whole: texts and check box stay with its track.
    for (const TrackRow& row : list.Rows()) EXPECT_EQ(row, rowsBefore[static_cast<size_t>(row.track - 1)]);
    std::vector<int> checked;
    // CheckedTracks reports tracks in list order: for the order 3 1 2 4 it gives 3, 1.
    for (int track : c.order) {
      if (track == 1 || track == 3) checked.push_back(track);
    }
    EXPECT_EQ(list.CheckedTracks(), checked);
    // Moves reorder only the list; the titles and sector spans in the record stay as they were.
    EXPECT_EQ(disc.record.entries, before.entries);
    EXPECT_EQ(disc.record.tracks[2].startSector, before.tracks[2].startSector);
  }
}

TEST(TrackList, MovesWithoutHighlightAskForOneAndChangeNothing) {
  Disc disc = FourTrackDisc();
  TrackList list = TrackList::FromDisc(disc.record, disc.reading, true);
  list.Highlight(1);
  list.Highlight(4);  // past the end: clears it
  EXPECT_EQ(list.Highlighted(), std::nullopt);
  const std::vector<TrackRow> before = list.Rows();
  // Every move needs a highlighted row, and without one it leaves the rows as they were.
  for (auto move : {&TrackList::MoveFirst, &TrackList::MoveUp, &TrackList::MoveDown, &TrackList::MoveLast}) {
    EXPECT_EQ((list.*move)(), TrackListResult::NeedsHighlight);
  }
  EXPECT_EQ(list.Rows(), before);

  // A default list has no rows, so nothing can be highlighted and its clipboard text is empty.
  TrackList empty;
  empty.Highlight(0);
  EXPECT_EQ(empty.Highlighted(), std::nullopt);
  EXPECT_EQ(empty.MoveLast(), TrackListResult::NeedsHighlight);
  EXPECT_EQ(empty.ClipboardText(), "");
}

TEST(TrackList, ClipboardTextFollowsTheListOrder) {
  Disc disc = FourTrackDisc();
  TrackList list = TrackList::FromDisc(disc.record, disc.reading, false);
  list.Highlight(1);
  // Row 1 (track 2) moves down, which gives the order 1 3 2 4.
  list.MoveDown();
  // One line per row in list order: the title, two tabs, the mm:ss length and CRLF; the size
  // column is left out.
  EXPECT_EQ(list.ClipboardText(),
            "the (long) road [live]\t\t03:58\r\n"
            "third\t\t02:57\r\n"
            "Second\t\t01:40\r\n"
            "FOURTH\t\t05:00\r\n");
}

}  // namespace
}  // namespace sonvarek

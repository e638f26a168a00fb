/*
 * Checks how the track list, lead-out, sector addresses and disc-change test are derived from a
 * raw READ TOC reply. MakeToc builds that reply: a 4-byte header with a big-endian data length and
 * the first and last track numbers, then one 8-byte descriptor per entry. Each descriptor holds
 * 0x10 ORed with the control bits, the track number, and a big-endian 4-byte address. Tracks end
 * at the next descriptor's address, and the last track ends at the 0xAA lead-out.
 */
#include "core/disc_toc.h"

#include <gtest/gtest.h>
#include <vector>

namespace sonvarek {
namespace {

struct Entry {
  uint8_t track;
  uint32_t address;
  // ORed into the low bits beside 0x10; 0x04 marks a data track in the tests below.
  uint8_t control = 0;
};

DiscTOC MakeToc(uint8_t first, uint8_t last, const std::vector<Entry>& entries) {
  DiscTOC toc;
  // Counts the two bytes after the length field plus 8 per descriptor: 13 descriptors give 106.
  uint16_t length = static_cast<uint16_t>(2 + 8 * entries.size());
  toc.bytes[0] = static_cast<uint8_t>(length >> 8);
  toc.bytes[1] = static_cast<uint8_t>(length);
  toc.bytes[2] = first;
  toc.bytes[3] = last;
  for (size_t k = 0; k < entries.size(); ++k) {
    uint8_t* d = toc.bytes.data() + 4 + 8 * k;
    d[1] = static_cast<uint8_t>(0x10 | entries[k].control);
    d[2] = entries[k].track;
    for (int b = 0; b < 4; ++b) d[4 + b] = static_cast<uint8_t>(entries[k].address >> (24 - 8 * b));
  }
  return toc;
}

TEST(DiscToc, TwelveTracksEndAtTheNextStartAndTheLastAtTheLeadOut) {
  std::vector<Entry> entries;
  // Tracks after the first start 33 sectors past a multiple of 20000, for example track 2 at
  // 20033.
  for (uint8_t t = 1; t <= 12; ++t) entries.push_back({t, (t - 1) * 20000u + (t > 1 ? 33u : 0u)});
  entries.push_back({0xAA, 250000});
  std::vector<TocTrack> tracks = TracksFromToc(MakeToc(1, 12, entries));
  ASSERT_EQ(tracks.size(), 12u);
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(tracks[i].number, static_cast<int>(i + 1));
    EXPECT_EQ(tracks[i].startSector, entries[i].address);
    EXPECT_EQ(tracks[i].endSector, entries[i + 1].address);
  }
  EXPECT_EQ(tracks[11].endSector, 250000u);
  EXPECT_EQ(LeadOutSector(MakeToc(1, 12, entries)), 250000u);
}

TEST(DiscToc, LengthAndSizeTextsAndTheDataTrack) {
  DiscTOC toc = MakeToc(1, 2, {{1, 150}, {2, 150 + 17850, 0x04}, {0xAA, 150 + 17850 + 75}});
  std::vector<TocTrack> tracks = TracksFromToc(toc);
  ASSERT_EQ(tracks.size(), 2u);
  // 17850 sectors at 75 per second is 238 s, or 03:58. 17850 × 2352 bytes is 41983200 bytes, which
  // is 40.04 MiB. The data track's 75 sectors give 00:01.
  EXPECT_EQ(tracks[0].Length(), 17850u);
  EXPECT_EQ(tracks[0].lengthText, "03:58");
  EXPECT_EQ(tracks[0].sizeText, "40.04");
  EXPECT_FALSE(tracks[0].isData);
  EXPECT_TRUE(tracks[1].isData);  // listed like any other track
  EXPECT_EQ(tracks[1].lengthText, "00:01");
}

TEST(DiscToc, AHeaderThatDescribesNoDiscListsNoTracks) {
  struct Case {
    uint8_t first, last;
  } cases[] = {{0, 0}, {0, 3}, {5, 4}, {1, 100}, {1, 255}};
  for (const Case& c : cases) {
    DiscTOC toc = MakeToc(c.first, c.last, {{1, 0}, {0xAA, 100}});
    EXPECT_TRUE(TracksFromToc(toc).empty()) << int(c.first) << "-" << int(c.last);
    EXPECT_EQ(LeadOutSector(toc), 0u);
  }
  // 99 tracks use descriptors 0..99, the most that fit in 804 bytes.
  std::vector<Entry> full;
  // 99 tracks plus the lead-out make 100 descriptors: 4 + 800 = 804 bytes.
  for (uint8_t t = 1; t <= 99; ++t) full.push_back({t, t * 100u});
  full.push_back({0xAA, 10000});
  EXPECT_EQ(TracksFromToc(MakeToc(1, 99, full)).size(), 99u);
  EXPECT_EQ(TracksFromToc(MakeToc(1, 99, full)).back().endSector, 10000u);
}

// Such a track's length would wrap to nearly 2^32 sectors; the TOC takes the road of
// a failed read instead. A track of no sectors ends where it starts and stays listed.
TEST(DiscToc, ATrackThatEndsBeforeItStartsMakesTheTocListNoTracks) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    size_t tracks;
  } cases[] = {
      {"lead-out before the last track", {{1, 0}, {2, 5000}, {0xAA, 4000}}, 0},
      {"second track before the first", {{1, 3000}, {2, 2000}, {0xAA, 9000}}, 0},
      {"a track of no sectors", {{1, 0}, {2, 2000}, {0xAA, 2000}}, 2},
  };
  for (const Case& c : cases) {
    DiscTOC toc = MakeToc(1, 2, c.entries);
    const std::vector<TocTrack> tracks = TracksFromToc(toc);
    EXPECT_EQ(tracks.size(), c.tracks) << c.name;
    EXPECT_EQ(toc.TrackCount(), static_cast<int>(c.tracks)) << c.name;
    for (const TocTrack& track : tracks) EXPECT_LE(track.startSector, track.endSector) << c.name;
    EXPECT_EQ(LeadOutSector(toc), c.tracks == 0 ? 0u : 2000u) << c.name;
  }
}

TEST(DiscToc, MinuteSecondFrameAddressesLeaveOutTheLeadIn) {
  // In minute/second/frame form, 00:02:00 gives 150 − 150 = 0, and 03:26:05 gives 206 × 75 + 5 −
  // 150 = 15305. Without that form, the raw 32-bit address is returned.
  DiscTOC toc = MakeToc(1, 1, {{1, 0x00000200}, {0xAA, 0x00031A05}});  // 00:02:00 and 03:26:05
  EXPECT_EQ(toc.SectorOf(0, true), 0u);
  EXPECT_EQ(toc.SectorOf(1, true), (3u * 60 + 26) * 75 + 5 - 150);
  EXPECT_EQ(toc.SectorOf(1, false), 0x00031A05u);
}

TEST(DiscToc, AnyDifferentByteIsAnotherDisc) {
  DiscTOC kept = MakeToc(1, 1, {{1, 0}, {0xAA, 1000}});
  DiscTOC same = kept;
  // Every byte of the two buffers is compared, not just the decoded tracks.
  EXPECT_FALSE(TocChanged(kept, same));
  same.bytes[803] = 1;  // beyond the descriptors in use: still compared
  EXPECT_TRUE(TocChanged(kept, same));
  EXPECT_TRUE(TocChanged(kept, MakeToc(1, 1, {{1, 0}, {0xAA, 1001}})));
}

}  // namespace
}  // namespace sonvarek

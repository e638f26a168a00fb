#include "freedb/musicbrainz_disc_id.h"

#include <gtest/gtest.h>

#include "support/toc_fixture.h"

namespace sonvarek {
namespace {

using test::FrameDisc;
using test::TocOf;

// A disc from logical block addresses, with a trailing data track when `dataStart` is set.
FrameDisc DiscOfSectors(const std::vector<uint32_t>& starts, uint32_t leadOut, std::optional<uint32_t> dataStart = {}) {
  std::vector<uint32_t> frames;
  for (uint32_t start : starts) frames.push_back(start + 150);
  if (dataStart) frames.push_back(*dataStart + 150);
  FrameDisc disc{frames, leadOut + 150};
  disc.data.assign(frames.size(), false);
  if (dataStart) disc.data.back() = true;
  return disc;
}

struct PublishedDisc {
  const char* what;
  FrameDisc disc;
  const char* id;
};

// Ids the service knows these discs by: the examples of its disc id documentation (an
// audio CD and an enhanced CD), and real discs kept as test data by other disc-id
// projects (libdiscid's test/test_put.c, ARver's tests, the test TOCs of a Rust ripper).
const std::vector<PublishedDisc>& PublishedDiscs() {
  static const std::vector<PublishedDisc> discs = {
      {"documented audio CD", DiscOfSectors({0, 15213, 32164, 46442, 63264, 80339}, 95312),
       "49HHV7Eb8UKF3aQiNmu1GR8vKTY-"},
      {"documented enhanced CD", DiscOfSectors({0, 13959, 33436, 52927, 65631, 77742, 99024}, 188333, 125824),
       "BPnh1KU.hea1C.KMYWLGZkHJr0w-"},
      {"12 tracks", DiscOfSectors({0, 22593, 41700, 58133, 71920, 91198, 104468, 115188, 131988, 143758, 159678, 174415},
                                  191880),
       "y6Br7t4P.bldLe_6Im2d9Z42IU4-"},
      {"14 tracks and data",
       DiscOfSectors({0, 13915, 25592, 40835, 55855, 71530, 85325, 99560, 115782, 129627, 144212, 156000, 170495, 190165},
                     241060, 218477),
       "2.tP0oankaC3cIx_zujEkKvXTv0-"},
      {"22 tracks", FrameDisc{{150, 9700, 25887, 39297, 53795, 63735, 77517, 94877, 107270, 123552, 135522, 148422,
                               161197, 174790, 192022, 205545, 218010, 228700, 239590, 255470, 266932, 288750},
                              303602},
       "xUp1F2NkfP8s8jaeFn_Av3jNEI4-"},
      {"one track", FrameDisc{{150}, 279187}, "8yz4363CdyKqNa45C30lZWon5jE-"},
      {"one track from 182", FrameDisc{{182}, 144145}, "0VQH.wupXuvBanCl73_bqdIK7zQ-"},
      {"first track late",
       FrameDisc{{12525, 27290, 42222, 54730, 55255, 76192, 82217, 101970, 137540, 155317, 170575, 194090, 212602,
                  238770},
                 252210},
       "DXMhnAITXIb0ieYp7OECBgjr1gs-"},
  };
  return discs;
}

TEST(MusicBrainzDiscId, PublishedDiscsGiveTheirIds) {
  for (const PublishedDisc& published : PublishedDiscs()) {
    SCOPED_TRACE(published.what);
    std::optional<MusicBrainzToc> toc = MusicBrainzTocOf(TocOf(published.disc, false));
    ASSERT_TRUE(toc);
    EXPECT_EQ(MusicBrainzDiscId(*toc), published.id);
  }
}

TEST(MusicBrainzDiscId, TrailingDataTracksAreLeftOutAndTheLeadOutMovesBackByTheSessionGap) {
  const FrameDisc enhanced = DiscOfSectors({0, 13959, 33436, 52927, 65631, 77742, 99024}, 188333, 125824);
  std::optional<MusicBrainzToc> toc = MusicBrainzTocOf(TocOf(enhanced, false));
  ASSERT_TRUE(toc);
  EXPECT_EQ(MusicBrainzTocText(*toc), "1+7+114574+150+14109+33586+53077+65781+77892+99174");
  EXPECT_EQ(MusicBrainzSubmissionUrl("https://musicbrainz.org", *toc),
            "https://musicbrainz.org/cdtoc/attach?id=BPnh1KU.hea1C.KMYWLGZkHJr0w-&tracks=7"
            "&toc=1+7+114574+150+14109+33586+53077+65781+77892+99174");

  // An image with the data track right after the audio has no gap to take back: the
  // audio ends where the data begins, as on the same disc without the data track.
  std::optional<MusicBrainzToc> noGap = MusicBrainzTocOf(TocOf(DiscOfSectors({0, 1073}, 8560, 8260), false));
  std::optional<MusicBrainzToc> audioOnly = MusicBrainzTocOf(TocOf(DiscOfSectors({0, 1073}, 8260), false));
  ASSERT_TRUE(noGap && audioOnly);
  EXPECT_EQ(*noGap, *audioOnly);
  EXPECT_EQ(noGap->leadOut, 8410u);

  // A data track first (mixed mode) stays: only data at the end is another session.
  FrameDisc mixed{{150, 66728, 76502}, 85963};
  mixed.data = {true, false, false};
  std::optional<MusicBrainzToc> mixedToc = MusicBrainzTocOf(TocOf(mixed, false));
  ASSERT_TRUE(mixedToc);
  EXPECT_EQ(MusicBrainzTocText(*mixedToc), "1+3+85963+150+66728+76502");
}

TEST(MusicBrainzDiscId, TrackNumbersNameTheSlotsAndDiscsWithoutAudioHaveNoId) {
  // A disc whose tracks start at 3 fills slots 3.. and leaves 1 and 2 empty, so it is
  // another disc than the same offsets numbered from 1.
  FrameDisc fromThree{{150, 23440, 40510}, 56606};
  fromThree.firstTrack = 3;
  std::optional<MusicBrainzToc> three = MusicBrainzTocOf(TocOf(fromThree, false));
  std::optional<MusicBrainzToc> one = MusicBrainzTocOf(TocOf(FrameDisc{{150, 23440, 40510}, 56606}, false));
  ASSERT_TRUE(three && one);
  EXPECT_EQ(MusicBrainzTocText(*three), "3+5+56606+150+23440+40510");
  EXPECT_NE(MusicBrainzDiscId(*three), MusicBrainzDiscId(*one));
  EXPECT_EQ(MusicBrainzDiscId(*three).size(), 28u);

  FrameDisc dataOnly{{150}, 30000};
  dataOnly.data = {true};
  EXPECT_FALSE(MusicBrainzTocOf(TocOf(dataOnly, false)));
  EXPECT_FALSE(MusicBrainzTocOf(DiscTOC{}));
}

}  // namespace
}  // namespace sonvarek

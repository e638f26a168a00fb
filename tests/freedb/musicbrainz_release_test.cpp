#include "freedb/musicbrainz_release.h"

#include <gtest/gtest.h>

#include "support/musicbrainz_replies.h"

namespace sonvarek {
namespace {

using namespace test::musicbrainz;

TEST(MusicBrainzReleases, AnExactReplyGivesEveryFieldOfTheReleaseAndItsTracks) {
  auto releases = ParseMusicBrainzReleases(ExactReply(), kDiscId, 2);
  ASSERT_TRUE(releases);
  ASSERT_EQ(releases->size(), 1u);
  const MusicBrainzRelease& release = releases->front();
  EXPECT_EQ(release.releaseId, kReleaseId);
  EXPECT_EQ(release.releaseGroupId, "0c1a2b3c-0000-4000-8000-00000000000a");
  EXPECT_EQ(release.title, "Nørth Sea");
  EXPECT_EQ(release.artist, "Ann Example & The Band");
  EXPECT_EQ(release.artistIds, (std::vector<std::string>{kAnnId, kBandId}));
  EXPECT_EQ(release.date, "1997-09-22");
  EXPECT_EQ(release.country, "GB");
  EXPECT_EQ(release.label, "Example Records");
  EXPECT_EQ(release.catalogueNumber, "EX 101");
  EXPECT_EQ(release.barcode, "5012345678900");
  EXPECT_EQ(release.discNumber, 1);
  EXPECT_EQ(release.discCount, 1);
  EXPECT_EQ(release.trackCount, 2);
  EXPECT_TRUE(release.hasFrontCover);
  ASSERT_EQ(release.tracks.size(), 2u);
  EXPECT_EQ(release.tracks[0], (MusicBrainzTrack{"Harbour", "Ann Example & The Band", {kAnnId, kBandId},
                                                 "4a000000-0000-4000-8000-000000000001",
                                                 "7a000000-0000-4000-8000-000000000001"}));
  // A track without its own title or credit takes the recording's.
  EXPECT_EQ(release.tracks[1].title, "Lighthouse");
  EXPECT_EQ(release.tracks[1].artist, "Ann Example");
}

TEST(MusicBrainzReleases, TheMediumIsTheOneListingTheDiscElseTheOneOfItsTrackCount) {
  // Disc 2 of a various-artists set: the second medium lists the disc; each track has
  // its own artist.
  auto various = ParseMusicBrainzReleases(VariousArtistsDiscTwoReply(), kDiscId, 2);
  ASSERT_TRUE(various && various->size() == 1);
  const MusicBrainzRelease& set = various->front();
  EXPECT_EQ(set.artist, "Various Artists");
  EXPECT_EQ(set.discNumber, 2);
  EXPECT_EQ(set.discCount, 2);
  EXPECT_EQ(set.trackCount, 2);
  ASSERT_EQ(set.tracks.size(), 2u);
  EXPECT_EQ(set.tracks[0].title, "Second Disc Opener");
  EXPECT_EQ(set.tracks[0].artist, "Cora");
  EXPECT_EQ(set.tracks[1].artist, "Dev feat. Eli");
  EXPECT_EQ(set.tracks[1].artistIds.size(), 2u);
  EXPECT_FALSE(set.hasFrontCover);

  // A fuzzy reply lists other discs: the medium of the same track count is taken, and
  // the releases keep the service's order.
  auto fuzzy = ParseMusicBrainzReleases(TwoReleasesReply(), "not-listed", 2);
  ASSERT_TRUE(fuzzy);
  ASSERT_EQ(fuzzy->size(), 2u);
  EXPECT_EQ((*fuzzy)[0].title, "Nørth Sea");
  EXPECT_EQ((*fuzzy)[1].title, "North Sea (Remaster)");
  EXPECT_EQ((*fuzzy)[1].discNumber, 2);  // its first medium has 5 tracks
  EXPECT_EQ((*fuzzy)[1].tracks.size(), 2u);
}

TEST(MusicBrainzReleases, GarbageIsNoReplyAndWrongTypesCountAsAbsent) {
  const std::string deep(size_t{1} << 19, '[');
  const std::string balanced = std::string(100000, '[') + std::string(100000, ']');
  for (const std::string& bad : {std::string(""), std::string("<html>Service Unavailable</html>"),
                                 std::string("{\"error\":\"Not Found\"}"), std::string("{\"releases\":{}}"),
                                 std::string("{\"releases\":[") , deep, balanced, std::string("\xff\xfe{}")}) {
    EXPECT_FALSE(ParseMusicBrainzReleases(bad, kDiscId, 2)) << bad.substr(0, 40);
  }
  auto none = ParseMusicBrainzReleases("{\"releases\":[]}", kDiscId, 2);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  // Titles of the wrong type are empty, a release without media is left out, and a
  // release that is no object at all is one without media.
  auto odd = ParseMusicBrainzReleases(
      R"({"releases":[{"title":7,"artist-credit":"x","media":[{"position":"1","tracks":[{"title":null}]}]},
                      {"title":"No media"}, 42, null]})",
      kDiscId, 1);
  ASSERT_TRUE(odd);
  ASSERT_EQ(odd->size(), 1u);
  EXPECT_EQ(odd->front().title, "");
  EXPECT_EQ(odd->front().artist, "");
  EXPECT_EQ(odd->front().discNumber, 1);
  EXPECT_EQ(odd->front().trackCount, 1);
}

}  // namespace
}  // namespace sonvarek

/*
 * Checks which Vorbis comments VorbisCommentsOf builds from a conversion job's tags and extra
 * comments, which of them it leaves out, and in which order.
 */
#include "jobs/vorbis_comments.h"

#include <gtest/gtest.h>

namespace sonvarek {
namespace {

// Every case expects this encoder entry, its value built from the version macro; it comes last for
// a track and first for a file job with extras.
const VorbisComment kEncoder{"ENCODER", "Sonvarek Maker " SONVAREK_VERSION};

TEST(VorbisComments, EmptyTextsUnnamedTracksAndUnwritableNamesAreLeftOut) {
  ConversionJob track;
  track.trackIndex = 0;
  // Given as one Latin-1 byte, expected back as the two UTF-8 bytes c3 a9.
  track.tags.Title = "Caf\xe9";  // ISO-8859-1
  track.tags.GenreName = "Rock";
  ConversionJob withExtras = MakeFileJob("/music/a.wav");
  // An empty name, an '=' in the name, an empty value or a DEL character in the name drops the
  // comment; the two others keep their order.
  withExtras.extraComments = {{"MUSICBRAINZ_TRACKID", "0b1c"}, {"", "no name"},   {"A=B", "equals"},
                              {"ISRC", ""},                    {"T\x7f", "del"}, {"DISCNUMBER", "2"}};
  struct Case {
    const char* name;
    ConversionJob job;
    std::vector<VorbisComment> comments;
  } cases[] = {
      {"a track of a disc whose count is not known", track,
       {{"TITLE", "Caf\xc3\xa9"}, {"GENRE", "Rock"}, {"TRACKNUMBER", "1"}, kEncoder}},
      {"a file job", MakeFileJob("/music/a.wav"), {kEncoder}},
      {"extra comments", withExtras, {kEncoder, {"MUSICBRAINZ_TRACKID", "0b1c"}, {"DISCNUMBER", "2"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(VorbisCommentsOf(c.job), c.comments) << c.name;
}

}  // namespace
}  // namespace sonvarek

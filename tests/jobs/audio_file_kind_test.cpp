/*
 * Checks how an audio file's decoder is chosen from its first bytes: SniffAudioFileKind on heads
 * held in memory, with and without an ID3v2 tag before them, and AudioFileKindOf on files in a
 * temporary folder. Anything not recognised as FLAC or Ogg goes to the MPEG kind, including short,
 * empty, missing or unreadable input.
 */
#include "jobs/audio_file_kind.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_folder.h"

namespace sonvarek {
namespace {

// An Ogg page header with a segment table of `segments` entries, then `packet`.
std::string OggStart(size_t segments, const std::string& packet) {
  // The capture pattern, version 0 and header type 2 (start of stream), then 20 zero bytes up to
  // the segment count, make the 27-byte page header; each segment entry is 16.
  std::string page("OggS\0\x02", 6);
  page += std::string(20, '\0');
  page += static_cast<char>(segments);
  return page + std::string(segments, '\x10') + packet;
}

TEST(AudioFileKind, TheFirstBytesTellTheDecoder) {
  struct Case {
    const char* name;
    std::string head;
    bool afterId3v2Tag;
    AudioFileKind kind;
  };
  // A packet shorter than any known start, as "Opus" after three entries, stays OggOther; an Ogg
  // stream after an ID3v2 tag is taken as MPEG, while FLAC after one is still FLAC.
  const Case cases[] = {
      {"flac", "fLaC\x00\x00\x00\x22", false, AudioFileKind::Flac},
      {"flac_after_id3v2", "fLaC", true, AudioFileKind::Flac},
      {"vorbis", OggStart(1, "\x01vorbis"), false, AudioFileKind::OggVorbis},
      {"opus_after_long_table", OggStart(255, "OpusHead"), false, AudioFileKind::Opus},
      {"ogg_flac", OggStart(1, "\x7F" "FLAC"), false, AudioFileKind::OggFlac},
      {"ogg_other", OggStart(1, "Speex   "), false, AudioFileKind::OggOther},
      {"ogg_packet_cut_off", OggStart(3, "Opus"), false, AudioFileKind::OggOther},
      {"ogg_page_cut_off", std::string("OggS\0\x02", 6), false, AudioFileKind::OggOther},
      {"ogg_after_id3v2", OggStart(1, "\x01vorbis"), true, AudioFileKind::Mpeg},
      {"mpeg", "\xFF\xFB\x90\x64", false, AudioFileKind::Mpeg},
      {"short", "fLa", false, AudioFileKind::Mpeg},
      {"empty", "", false, AudioFileKind::Mpeg},
  };
  for (const Case& c : cases) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.head.data());
    EXPECT_EQ(SniffAudioFileKind(bytes, c.head.size(), c.afterId3v2Tag), c.kind) << c.name;
  }
}

// A file is read for its kind past a leading ID3v2 tag however long; one that cannot be
// read goes to the MPEG decoder, which says why.
TEST(AudioFileKind, AFileIsSniffedPastItsId3v2Tag) {
  test::TempFolder temp;
  // The tag size is synchsafe, seven bits a byte: 0x10 in the third size byte is 16 × 128 = 2048,
  // so the body starts 10 + 2048 bytes in.
  const std::string tag = std::string("ID3\x04\x00\x00\x00\x00\x10\x00", 10) + std::string(2048, '\0');
  test::WriteWholeFile(temp / "tagged", tag + "fLaC");
  test::WriteWholeFile(temp / "tagged_ogg", tag + OggStart(1, "OpusHead"));
  EXPECT_EQ(AudioFileKindOf(temp / "tagged"), AudioFileKind::Flac);
  EXPECT_EQ(AudioFileKindOf(temp / "tagged_ogg"), AudioFileKind::Mpeg);
  // A missing path and a folder both read as MPEG.
  EXPECT_EQ(AudioFileKindOf(temp / "missing"), AudioFileKind::Mpeg);
  EXPECT_EQ(AudioFileKindOf(temp.Path()), AudioFileKind::Mpeg);
}

}  // namespace
}  // namespace sonvarek

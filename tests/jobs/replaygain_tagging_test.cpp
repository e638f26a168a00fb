/*
 * Tests WriteReplayGainTags against real files in each tagged format from the support library. An
 * Encoded fixture makes one WAV signal and encodes it, with a title tag, into a temporary folder.
 * Tag reads are filtered down to the ReplayGain and R128 fields, so other tags are checked
 * separately. The tests cover writing both families and rewriting without album values, following
 * a symbolic link while keeping permissions, and leaving untaggable or missing paths unchanged
 * with a non-empty error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>

#include "jobs/replaygain_tagging.h"
#include "support/loudness_reference.h"
#include "support/tagged_audio.h"
#include "support/temp_folder.h"

namespace sonvarek {
namespace {

namespace fs = std::filesystem;
using Tags = std::map<std::string, std::string>;

// The expected values fit a -18 reference for REPLAYGAIN fields and -23 for R128 fields in 1/256
// dB steps. Track -14.6 gives -18 + 14.6 = -3.40 dB and (-23 + 14.6) × 256 = -2150.4, written
// -2150.
const ReplayGainTags kWithAlbum{{-14.6, 0.9225714}, Loudness{-16.25, 0.99}};
// Track-only loudness -20 gives +2.00 dB and an R128 value of (-23 + 20) × 256 = -768; peaks are
// written with six decimals.
const ReplayGainTags kTrackOnly{{-20.0, 0.5}, std::nullopt};

struct Encoded {
  test::TempFolder folder;
  // Initialised after folder, since members initialise in declaration order.
  std::string wav = folder / "in.wav";
  Encoded() { EXPECT_TRUE(test::MakeSignal(test::kTestSignals[0], wav)); }
  std::string Make(const test::TaggedFormat& format, const std::string& name) {
    const std::string path = folder / (name + "." + format.extension);
    EXPECT_TRUE(test::EncodeTagged(format, wav, path, "Old Title")) << path;
    return path;
  }
};

// The ReplayGain fields that a family's reader sees, and the other family's absent.
Tags GainTags(const Tags& all) {
  Tags gains;
  for (const auto& [name, value] : all) {
    // rfind from position 0 only tests for a prefix.
    if (name.rfind("REPLAYGAIN_", 0) == 0 || name.rfind("R128_", 0) == 0) gains[name] = value;
  }
  return gains;
}

TEST(ReplayGainTagging, EachFormatGetsItsFamilyAndKeepsItsAudioAndOtherTags) {
  Encoded files;
  for (const auto& format : test::kTaggedFormats) {
    const std::string path = files.Make(format, "song");
    const std::string audio = test::AudioMd5(path);
    const std::string before = test::ReadWholeFile(path);
    // Opus files get the R128 family; every other format gets REPLAYGAIN fields.
    const bool opus = std::string(format.extension) == "opus";

    ASSERT_EQ(WriteReplayGainTags(path, kWithAlbum), "") << path;
    Tags tags = test::ReadTags(path);
    EXPECT_EQ(tags["TITLE"], "Old Title") << path;
    const Tags expected = opus ? Tags{{"R128_TRACK_GAIN", "-2150"}, {"R128_ALBUM_GAIN", "-1728"}}
                               : Tags{{"REPLAYGAIN_TRACK_GAIN", "-3.40 dB"},
                                      {"REPLAYGAIN_TRACK_PEAK", "0.922571"},
                                      {"REPLAYGAIN_ALBUM_GAIN", "-1.75 dB"},
                                      {"REPLAYGAIN_ALBUM_PEAK", "0.990000"}};
    EXPECT_EQ(GainTags(tags), expected) << path;
    // Only metadata changes, so the decoded audio's hash stays the same.
    EXPECT_EQ(test::AudioMd5(path), audio) << path;
    if (opus) {
      // The Opus header's output gain stays at 0 dB, so the gain lives only in the tags.
      EXPECT_NE(test::RunProgram("opusinfo " + test::ShellQuoted(path)).out.find("Playback gain: 0 dB"),
                std::string::npos);
    }
    if (std::string(format.extension) == "mp3") {
      const std::string after = test::ReadWholeFile(path);
      // An ID3v1 tag is the file's fixed last 128 bytes and must survive the rewrite.
      EXPECT_EQ(after.substr(after.size() - 128), before.substr(before.size() - 128)) << "the ID3v1 tag";
    }

    // A later run without album values leaves none of the earlier ones behind.
    ASSERT_EQ(WriteReplayGainTags(path, kTrackOnly), "") << path;
    const Tags trackOnly = opus ? Tags{{"R128_TRACK_GAIN", "-768"}}
                                : Tags{{"REPLAYGAIN_TRACK_GAIN", "2.00 dB"}, {"REPLAYGAIN_TRACK_PEAK", "0.500000"}};
    EXPECT_EQ(GainTags(test::ReadTags(path)), trackOnly) << path;
    EXPECT_EQ(test::AudioMd5(path), audio) << path;
  }
}

TEST(ReplayGainTagging, ALinkKeepsLeadingToTheRewrittenFileWithItsPermissions) {
  Encoded files;
  const std::string target = files.Make(test::kTaggedFormats[0], "target");
  // Mode 0640 is owner read-write plus group read, checked again after the rewrite.
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  const std::string link = files.folder / "link.flac";
  fs::create_symlink(target, link);

  // Tagging through the link must rewrite the target and leave the link a link.
  ASSERT_EQ(WriteReplayGainTags(link, kTrackOnly), "");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(test::ReadTags(target)["REPLAYGAIN_TRACK_GAIN"], "2.00 dB");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(ReplayGainTagging, AFileItCannotTagStaysAsItWasWithNothingLeftBeside) {
  test::TempFolder folder;
  const std::string text = folder / "notes.mp3";
  test::WriteWholeFile(text, "not audio at all\n");
  const std::string vorbisless = folder / "other.ogg";
  // Bytes that begin with the Ogg page marker but hold no codec stream.
  test::WriteWholeFile(vorbisless, std::string("OggS\0\2", 6) + std::string(60, '\0'));

  for (const std::string& path : {text, vorbisless}) {
    const std::string before = test::ReadWholeFile(path);
    EXPECT_NE(WriteReplayGainTags(path, kWithAlbum), "") << path;
    EXPECT_EQ(test::ReadWholeFile(path), before) << path;
  }
  // A missing file and a folder both report an error too.
  EXPECT_NE(WriteReplayGainTags(folder / "missing.flac", kWithAlbum), "");
  EXPECT_NE(WriteReplayGainTags(folder.Path(), kWithAlbum), "");
  // Only the two files written above remain, so a failed write leaves no temporary file beside
  // them.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace sonvarek

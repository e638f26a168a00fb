#pragma once

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "jobs/mp3_test_batch.h"
#include "support/small_disk.h"
#include "support/wav_fixture.h"

namespace sonvarek::test {

// What the step tests of the FLAC and Opus encoders share: WAV files of any layout, the
// output folder their batches write into, a disc's track with texts of every kind and
// the refusal of a layout the encoder does not take.
class EncodingStepTest : public ::testing::Test {
 protected:
  std::string Wav(const std::string& name, const std::string& data, uint16_t channels = 2, uint32_t rate = 44100,
                  uint16_t bits = 16) {
    std::string path = temp / name;
    WritePcmWav(path, data, channels, rate, bits);
    return path;
  }
  std::string Out() const { return temp / "out/"; }

  // Track 5 of 10, ripped to `format` from the temporary WAV file `wav`: an artist in
  // ISO-8859-1 (from an old disc cache), a Greek comment, extra comments of which two
  // cannot be written, and a PNG of one pixel as the front cover.
  std::unique_ptr<Mp3TestBatch> TaggedRip(OutputFormat format, const std::string& wav) {
    ConversionJob job;
    job.sourceName = "Jóga";
    job.trackIndex = 4;
    job.trackTotal = 10;
    job.tags.Title = "Jóga";
    job.tags.Artist = "Bj\xf6rk";
    job.tags.Album = "Homogenic";
    job.tags.Year = "1997";
    job.tags.GenreName = "Alternative";
    job.tags.Comment = "Ελληνικά";
    job.extraComments = {{"ALBUMARTIST", "Björk"}, {"BAD=NAME", "dropped"}, {"ISRC", ""}, {"DISCNUMBER", "1"}};
    job.frontCover = std::make_shared<FrontCover>(FrontCover{"image/png", kOnePixelPng});
    auto run = std::make_unique<Mp3TestBatch>(temp, std::move(job));
    run->batch.kind = BatchKind::CdRip;
    run->batch.outputFormat = format;
    run->batch.temporaryPath = wav;
    return run;
  }
  // The comments of TaggedRip, as NAME=value in their order.
  static std::vector<std::string> TaggedComments() {
    return {"TITLE=Jóga",   "ARTIST=Björk", "ALBUM=Homogenic", "DATE=1997", "GENRE=Alternative",
            "TRACKNUMBER=5", "TRACKTOTAL=10", "COMMENT=Ελληνικά", "ENCODER=Sonvarek Maker " SONVAREK_VERSION,
            "ALBUMARTIST=Björk", "DISCNUMBER=1"};
  }

  // `step` refuses `wav` with the format line, makes nothing and leaves the earlier
  // output `outputName` as it was.
  void ExpectRefused(int (*step)(ConversionBatch&), const std::string& wav, const std::string& outputName) {
    Mp3TestBatch run(temp, MakeFileJob(wav));
    WriteWholeFile(Out() + outputName, "encoded last year");
    EXPECT_EQ(step(run.batch), 0) << wav;
    EXPECT_EQ(run.Log(), std::vector<std::string>{" Error: Can't support this wave format of file " + wav + "!"});
    EXPECT_EQ(ReadWholeFile(Out() + outputName), "encoded last year");
    EXPECT_EQ(FileNames(Out()), std::vector<std::string>{outputName});
  }

  // The library reads a PNG's type and size from it.
  inline static const std::string kOnePixelPng{
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01"
      "\x08\x00\x00\x00\x00\x3a\x7e\x9b\x55\x00\x00\x00\x0a\x49\x44\x41\x54\x78\x9c\x63\x60\x00\x00\x00"
      "\x02\x00\x01\x48\xaf\xa4\x71\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
      67};

  TempFolder temp;
};

}  // namespace sonvarek::test

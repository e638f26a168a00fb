/*
 * Tests building and running CD rip batches from the sample disc image. The fixture reads the
 * disc's TOC and entries and gives track 2 a title that differs from the default "Track n" names.
 * It also points the output and temporary folders into a temp folder. MakeRipBatch turns the
 * selected track numbers into jobs, and RunBatch extracts and encodes them. RunBatch reports
 * phases to a progress window and log lines to the main window; Log() returns those lines with
 * their time stamps stripped for comparison.
 */
#include "cdrom/rip_batch.h"

#include <filesystem>
#include <map>
#include <gtest/gtest.h>

#include "cdrom/disc_reader.h"
#include "cdrom/scsi_driver_image.h"
#include "jobs/batch_window_model.h"
#include "jobs/batch_worker.h"
#include "jobs/mp3_encoder_library.h"
#include "platform/recording_message_sink.h"
#include "support/log_line.h"
#include "support/temp_folder.h"

namespace sonvarek {
namespace {

namespace fs = std::filesystem;

class RipBatchTest : public ::testing::Test {
 protected:
  RipBatchTest() {
    std::string cue = std::string(SONVAREK_SAMPLE_DISC_DIR) + "/sample-disc.cue";
    driver = std::make_unique<CSCSIDriverImage>(driverSettings, std::vector<std::string>{cue});
    // Init returns non-zero when the image loads.
    EXPECT_NE(driver->Init(0), 0);
    ReadDisc(*driver, toc, disc);
    // Entries are indexed by track number, so this renames track 2.
    disc.entries[2].Title = "Shown Two";
    fs::create_directories(temp / "out");
    fs::create_directories(temp / "tmp");
    settings.effectiveOutputFolder = temp / "out/";
    settings.OutputFolder = temp / "out";
    settings.temporaryFolder = temp / "tmp/";
    settings.EncoderThreads = 1;
  }
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    // Only LogLine messages sent to the main window are kept, each with its time stamp stripped.
    for (const WindowMessage& m : main.MessagesWithId(Message::LogLine)) lines.push_back(test::AfterTimeStamp(m.text));
    return lines;
  }
  // The run should leave no files in the temporary folder, whether it succeeds or is canceled.
  bool TemporaryFolderEmpty() const { return fs::is_empty(temp / "tmp"); }

  test::TempFolder temp;
  Settings driverSettings;
  std::unique_ptr<CSCSIDriverImage> driver;
  DiscTOC toc;
  DiscRecord disc;
  Settings settings;
  RecordingMessageSink main;
};

TEST_F(RipBatchTest, OneJobPerCheckedTrackInListOrderAndTheDriveStopped) {
  // An empty selection makes no batch.
  EXPECT_EQ(MakeRipBatch(disc, {}, settings, std::make_shared<RipContext>(*driver)), nullptr);
  // Audio is started here so the check after the loop can see that making batches stopped it.
  ASSERT_NE(driver->PlayAudio(disc.tracks[1].startSector, disc.tracks[1].endSector), 0);

  for (int32_t format : {0, 1, 2}) {
    settings.OutputFormat = format;
    auto batch = MakeRipBatch(disc, {2, 4}, settings, std::make_shared<RipContext>(*driver));
    ASSERT_NE(batch, nullptr);
    // Only format 1 works without a temporary file.
    EXPECT_EQ(batch->noTemporaryFile(), format == 1);
    EXPECT_FALSE(batch->fromFiles());
    ASSERT_NE(batch->rip, nullptr);
    EXPECT_EQ(&static_cast<RipContext&>(*batch->rip).drive(), driver.get());
    ASSERT_EQ(batch->jobs.size(), 2u);
    // Selection numbers index disc.tracks and disc.entries directly, while a job's trackIndex is
    // one less. So selection 2 gives trackIndex 1 and the renamed title.
    EXPECT_EQ(batch->jobs[0].trackIndex, 1);
    EXPECT_EQ(batch->jobs[0].sourceName, "Shown Two");
    EXPECT_EQ(batch->jobs[0].startSector, disc.tracks[2].startSector);
    EXPECT_EQ(batch->jobs[1].endSector, disc.tracks[4].endSector);
    EXPECT_EQ(batch->jobs[1].tags, disc.entries[4]);
  }
  int32_t relative = 0, absolute = 0, status = 0;
  driver->GetPlayPosition(relative, absolute, status);
  EXPECT_NE(status, kAudioPlaying);
}

TEST_F(RipBatchTest, ACancelDuringAnMp3RipStartsNoEncodingAndLeavesNoTemporaryFile) {
  settings.OutputFormat = 0;
  auto batch = MakeRipBatch(disc, {1, 2}, settings, std::make_shared<RipContext>(*driver));
  ASSERT_NE(batch, nullptr);
  BatchWindowModel model(BatchKind::CdRip, 2);
  RecordingMessageSink window([&](const WindowMessage& m) {
    model.Handle(m);
    // The cancel is set on the first extraction progress above zero, so track 1 is partway through
    // extraction when it arrives.
    if (m.id == Message::ExtractProgress && m.wParam > 0) batch->cancelEvent->Set();
  });
  batch->progressWindow = &window;
  batch->mainWindow = &main;
  Mp3EncoderLibrary library;  // never loaded: an encoding that started would fail loudly
  batch->kind = BatchKind::CdRip;
  RunBatch(*batch, ProgramSteps(&library));

  // A canceled run still ends on the success pane.
  EXPECT_EQ(model.pane(), BatchPane::Success);
  EXPECT_TRUE(window.MessagesWithId(Message::EncodePhase).empty());
  EXPECT_EQ(Log(), (std::vector<std::string>{" Extracting Track 1 ...", " User canceled the operation."}));
  EXPECT_TRUE(TemporaryFolderEmpty());
  EXPECT_TRUE(fs::is_empty(temp / "out"));
}

TEST_F(RipBatchTest, AnOggRipExtractsThenEncodesEachTrackAndLeavesNoTemporaryFile) {
  settings.OutputFormat = 2;
  auto batch = MakeRipBatch(disc, {2, 3}, settings, std::make_shared<RipContext>(*driver));
  BatchWindowModel model(BatchKind::CdRip, 2);
  RecordingMessageSink window([&](const WindowMessage& m) { model.Handle(m); });
  batch->progressWindow = &window;
  batch->mainWindow = &main;
  Mp3EncoderLibrary library;  // never loaded: an MP3 encoding that started would fail loudly
  batch->kind = BatchKind::CdRip;
  RunBatch(*batch, ProgramSteps(&library));
  EXPECT_EQ(model.pane(), BatchPane::Success);
  // Each track is extracted and then encoded before the next one starts. The renamed track is
  // logged by its title and track 3 by its default name.
  EXPECT_EQ(Log(), (std::vector<std::string>{" Extracting Shown Two ...", " Extracting Shown Two OK!",
                                             " Encoding Shown Two ...", " Encoding Shown Two OK!",
                                             " Extracting Track 3 ...", " Extracting Track 3 OK!",
                                             " Encoding Track 3 ...", " Encoding Track 3 OK!"}));
  for (const WindowMessage& phase : window.MessagesWithId(Message::EncodePhase)) EXPECT_EQ(phase.wParam, 1);
  for (const char* name : {"02-Shown Two.ogg", "03-Track 3.ogg"}) {
    // Ogg files begin with the "OggS" capture pattern.
    EXPECT_EQ(test::ReadWholeFile(temp / "out/" + name).substr(0, 4), "OggS") << name;
  }
  EXPECT_TRUE(TemporaryFolderEmpty());
}

// Two encoders beside the drive's one reader make the files one worker makes, byte for
// byte, and the rip report learns of every track; the drive is read in track order.
TEST_F(RipBatchTest, ARipWithTwoEncodersMakesTheFilesOfARipWithOne) {
  settings.OutputFormat = 3;  // FLAC: its files hold no random stream serial
  // With lookup and log writing off, the folder is expected to hold exactly the five track files,
  // as the size check below requires.
  settings.AccurateRipLookup = 0;
  settings.WriteLog = 0;
  std::map<std::string, std::string> made[2];
  for (int32_t encoders : {1, 2}) {
    settings.EncoderThreads = encoders;
    // Each encoder count writes to its own folder, out1/ or out2/, so the two runs' files can be
    // compared.
    settings.effectiveOutputFolder = temp / ("out" + std::to_string(encoders) + "/");
    auto rip = std::make_shared<RipContext>(*driver);
    auto batch = MakeRipBatch(disc, {1, 2, 3, 4, 5}, settings, rip);
    ASSERT_NE(batch, nullptr);
    AttachRipReport(*rip, *batch, disc, toc);
    RecordingMessageSink window;
    batch->progressWindow = &window;
    batch->mainWindow = &main;
    Mp3EncoderLibrary library;
    RunBatch(*batch, ProgramSteps(&library));
    ASSERT_EQ(window.MessagesWithId(Message::BatchSucceeded).size(), 1u);
    std::vector<std::string> read;
    for (const WindowMessage& m : window.MessagesWithId(Message::JobPhase)) {
      // The order of JobStarts phases is the order in which the drive was read, and it must be
      // track order for either encoder count.
      if (m.wParam == Wire(JobPhaseCode::JobStarts)) read.push_back(m.text);
    }
    EXPECT_EQ(read, (std::vector<std::string>{"Track 1", "Shown Two", "Track 3", "Track 4", "Track 5"}));
    // Every track in the report must have an output path, which shows the report learned of each
    // written file.
    for (const RipTrackReport& track : rip->report()->tracks) EXPECT_FALSE(track.outputPath.empty());
    for (const auto& entry : fs::directory_iterator(settings.effectiveOutputFolder)) {
      made[encoders - 1][entry.path().filename().string()] = test::ReadWholeFile(entry.path().string());
    }
  }
  EXPECT_EQ(made[0].size(), 5u);
  // Both runs must produce the same file names with the same bytes.
  EXPECT_TRUE(made[0] == made[1]);
  EXPECT_TRUE(TemporaryFolderEmpty());
}

}  // namespace
}  // namespace sonvarek

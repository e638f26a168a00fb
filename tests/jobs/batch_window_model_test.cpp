#include "jobs/batch_window_model.h"

#include <gtest/gtest.h>

#include "jobs/progress_display.h"

namespace sonvarek {
namespace {

TEST(ProgressDisplay, ElapsedEstimatedAndPercent) {
  struct Case {
    int64_t thousandths, ms;
    const char* elapsed;
    const char* estimated;  // nullptr: not shown
    int bar;
    const char* percent;
  } cases[] = {
      {1000, 83000, "01:23", "01:23", 100, "100.0%"},
      {0, 5000, "00:05", nullptr, 0, "0.0%"},
      {500, 30000, "00:30", "01:00", 50, "50.0%"},
      {1, 999, "00:00", "16:39", 0, "0.1%"},
      {333, 3725999, "62:05", "186:29", 33, "33.3%"},
  };
  for (const Case& c : cases) {
    ProgressText progress = FormatProgress(c.thousandths, c.ms);
    EXPECT_EQ(progress.elapsed, c.elapsed);
    EXPECT_EQ(progress.estimated.has_value(), c.estimated != nullptr);
    if (c.estimated) {
      EXPECT_EQ(*progress.estimated, c.estimated);
    }
    EXPECT_EQ(progress.barPercent, c.bar);
    EXPECT_EQ(progress.percentText, c.percent);
  }
}

TEST(BatchWindowModel, InitialisationPicksThePaneAndTheStartMessage) {
  struct Case {
    BatchKind kind;
    BatchPane pane;
    const char* encodeGroup;
    int64_t wParam, lParam;
  } cases[] = {
      {BatchKind::CdRip, BatchPane::ExtractProgress, "Encoding WAV to MP3", 0, 4},
      {BatchKind::EncodeMp3, BatchPane::EncodeProgress, "Encoding WAV to MP3", 1, 4},
      {BatchKind::EncodeOgg, BatchPane::EncodeProgress, "Encoding WAV to MP3", 1, 3},
      {BatchKind::Decode, BatchPane::EncodeProgress, "Decoding MP3 to WAV", 1, 1},
      {BatchKind::Normalize, BatchPane::EncodeProgress, "Normalize WAV Files", 1, 2},
  };
  for (const Case& c : cases) {
    BatchWindowModel model(c.kind, 2);
    WindowMessage start = model.Initialise();
    EXPECT_EQ(start.id, Message::StartWorker);
    EXPECT_EQ(start.wParam, c.wParam);
    EXPECT_EQ(start.lParam, c.lParam);
    EXPECT_EQ(model.pane(), c.pane);
    EXPECT_EQ(model.encodePane().groupText, c.encodeGroup);
    EXPECT_EQ(model.buttonText(), "&Abort");
  }
}

TEST(BatchWindowModel, PhaseMessagesSetTitlesPanesAndGroups) {
  BatchWindowModel rip(BatchKind::CdRip, 4);
  rip.Handle({Message::JobPhase, 0, 0, "One"});
  EXPECT_EQ(rip.title(), "Extracting(01/04): One");
  EXPECT_EQ(rip.pane(), BatchPane::ExtractProgress);
  rip.Handle({Message::JobPhase, 1, 0, "Temporary Wave File"});
  EXPECT_EQ(rip.title(), "Normalizing(01/04): Temporary Wave File");
  EXPECT_EQ(rip.extractPane().groupText, "Normalizing WAV");
  rip.Handle({Message::EncodePhase, 1, 0, "One"});
  EXPECT_EQ(rip.title(), "Encoding(01/04): One");
  EXPECT_EQ(rip.encodePane().groupText, "Encoding WAV to Ogg");
  EXPECT_EQ(rip.pane(), BatchPane::EncodeProgress);
  rip.Handle({Message::JobPhase, 0, 0, "Two"});
  EXPECT_EQ(rip.title(), "Extracting(02/04): Two");
  EXPECT_EQ(rip.extractPane().groupText, "Extracting CDDA");

  BatchWindowModel decode(BatchKind::Decode, 12);
  decode.Handle({Message::JobPhase, 0, 0, "/a.mp3"});
  EXPECT_EQ(decode.title(), "Encoding(01/12): /a.mp3");
  decode.Handle({Message::DecodePhase, 0, 0, "/a.mp3"});
  EXPECT_EQ(decode.title(), "Decoding(01/12): /a.mp3");
  EXPECT_EQ(decode.encodePane().groupText, "Decoding MP3 to WAV");
  // Each file says which decoder it went to.
  for (auto [code, group] : {std::pair{DecoderCode::Flac, "Decoding FLAC to WAV"},
                             std::pair{DecoderCode::OggVorbis, "Decoding Ogg Vorbis to WAV"},
                             std::pair{DecoderCode::Opus, "Decoding Opus to WAV"},
                             std::pair{DecoderCode::Mp3, "Decoding MP3 to WAV"}}) {
    decode.Handle({Message::DecodePhase, Wire(code), 0, "/a.mp3"});
    EXPECT_EQ(decode.encodePane().groupText, group);
  }
  decode.Handle({Message::JobPhase, 2, 0, "/a.WAV"});
  EXPECT_EQ(decode.extractPane().groupText, "Seeking Volume Peak");
  EXPECT_EQ(decode.pane(), BatchPane::ExtractProgress);
}

TEST(BatchWindowModel, ProgressGoesToItsPaneAndAZeroKeepsTheEstimate) {
  BatchWindowModel model(BatchKind::CdRip, 1);
  model.Handle({Message::ExtractProgress, 500, 10000, {}});
  model.Handle({Message::ExtractProgress, 0, 12000, {}});
  EXPECT_EQ(model.extractPane().elapsed, "00:12");
  EXPECT_EQ(model.extractPane().estimated, "00:20");
  EXPECT_EQ(model.extractPane().percentText, "0.0%");
  model.Handle({Message::EncodeProgress, 1000, 83000, {}});
  EXPECT_EQ(model.encodePane().elapsed, "01:23");
  EXPECT_EQ(model.encodePane().estimated, "01:23");
  EXPECT_EQ(model.encodePane().percentText, "100.0%");
  EXPECT_EQ(model.extractPane().elapsed, "00:12");
}

TEST(BatchWindowModel, EndPanesAndTheButton) {
  ConversionBatch batch;
  batch.jobs.resize(2);
  batch.jobs[0].outputPath = "/out/a.MP3";
  batch.jobs[0].outputFolder = "/out/";
  batch.jobs[1].outputPath = "/other/b.MP3";
  batch.jobs[1].outputFolder = "/other/";
  batch.settings.bOpenOutputFolder = 0;

  BatchWindowModel success(BatchKind::EncodeMp3, 2);
  success.Handle({Message::BatchSucceeded, 0, 0, {}, MakeBatchEnd(batch)});
  EXPECT_EQ(success.pane(), BatchPane::Success);
  EXPECT_EQ(success.title(), "Finished");
  EXPECT_EQ(success.buttonText(), "Close");
  EXPECT_EQ(success.successFiles(), (std::vector<std::string>{"/out/a.MP3", "/other/b.MP3"}));
  EXPECT_EQ(success.successFolder(), "/other/");
  EXPECT_EQ(success.folderToOpen(), "");

  BatchWindowModel failure(BatchKind::EncodeMp3, 2);
  failure.Handle({Message::JobPhase, 0, 0, "x"});
  auto failed = std::make_shared<BatchEnd>();
  failed->failure = "Error: a and b would both be written to /out/c.MP3!";
  failure.Handle({Message::BatchFailed, 0, 0, {}, failed});
  EXPECT_EQ(failure.pane(), BatchPane::Error);
  EXPECT_EQ(failure.buttonText(), "Close");
  EXPECT_EQ(failure.title(), "Encoding(01/02): x");
  EXPECT_EQ(failure.failureReason(), failed->failure);
}

// A clock the test moves by hand.
struct ManualClock {
  int64_t now = 0;
  MillisecondClock Clock() {
    return [this] { return now; };
  }
};

// The whole batch's share: the jobs before count whole, the current one by its phases,
// each an equal part; the time left waits until there is enough to estimate from.
TEST(BatchWindowModel, TheWholeBatchLineCountsJobsAndTheirPhases) {
  ManualClock clock;
  BatchWindowModel rip(BatchKind::CdRip, 2, 2, clock.Clock());  // extract, then encode
  rip.Initialise();
  struct Step {
    int64_t atMs;
    WindowMessage message;
    const char* percent;
    const char* timeLeft;
  } steps[] = {
      {0, {Message::JobPhase, 0, 0, "One"}, "0.0%", ""},
      {1000, {Message::ExtractProgress, 500, 1000, {}}, "12.5%", ""},             // too early to say
      {4000, {Message::ExtractProgress, 1000, 4000, {}}, "25.0%", "00:12"},        // 4 s for a quarter
      {4000, {Message::EncodePhase, 0, 0, "One"}, "25.0%", "00:12"},
      {6000, {Message::EncodeProgress, 500, 2000, {}}, "37.5%", "00:10"},
      {7000, {Message::JobPhase, 0, 0, "Two"}, "50.0%", "00:07"},
      {8000, {Message::ExtractProgress, 1000, 1000, {}}, "75.0%", "00:03"},        // rounded up
      {8000, {Message::EncodePhase, 0, 0, "Two"}, "75.0%", "00:03"},
      {9000, {Message::EncodeProgress, 1000, 1000, {}}, "100.0%", ""},
  };
  for (const Step& step : steps) {
    clock.now = step.atMs;
    rip.Handle(step.message);
    EXPECT_EQ(rip.batchLine().percentText, step.percent) << step.atMs;
    EXPECT_EQ(rip.batchLine().timeLeft, step.timeLeft) << step.atMs;
  }
  EXPECT_EQ(rip.batchLine().barPercent, 100);

  // A long batch that has done too little says nothing, however long it ran.
  BatchWindowModel slow(BatchKind::EncodeMp3, 100, 1, clock.Clock());
  slow.Initialise();
  slow.Handle({Message::JobPhase, 0, 0, "a.wav"});
  EXPECT_EQ(slow.batchLine().percentText, "0.0%");  // a file job's phase is announced apart
  slow.Handle({Message::EncodePhase, 0, 0, "a.wav"});
  clock.now += 600000;
  slow.Handle({Message::EncodeProgress, 1000, 600000, {}});
  EXPECT_EQ(slow.batchLine().percentText, "1.0%");
  EXPECT_EQ(slow.batchLine().timeLeft, "");
  slow.Handle({Message::JobPhase, 0, 0, "b.wav"});
  slow.Handle({Message::EncodePhase, 0, 0, "b.wav"});
  slow.Handle({Message::EncodeProgress, 1000, 600000, {}});
  EXPECT_EQ(slow.batchLine().timeLeft, "490:00");  // 10 min a file, 98 to go
}

// The normalizer's two passes are the two halves of a file's job.
TEST(BatchWindowModel, ANormalizeJobIsItsPeakAndItsScaling) {
  ManualClock clock;
  BatchWindowModel model(BatchKind::Normalize, 3, 2, clock.Clock());
  model.Initialise();
  model.Handle({Message::JobPhase, 0, 0, "/a.wav"});
  model.Handle({Message::JobPhase, 2, 0, "/a.wav"});
  model.Handle({Message::ExtractProgress, 1000, 10, {}});
  EXPECT_EQ(model.batchLine().percentText, "16.6%");
  model.Handle({Message::JobPhase, 1, 0, "/a.wav"});
  model.Handle({Message::ExtractProgress, 1000, 10, {}});
  EXPECT_EQ(model.batchLine().percentText, "33.3%");
}

// "&Abort" keeps the window until the worker's end, which brings the summary in the
// noun of the batch; a second press, Escape or an ended batch close at once.
TEST(BatchWindowModel, AnAbortEndsWithASummaryOfWhatWasDone) {
  struct Case {
    BatchKind kind;
    size_t done;
    int total;
    const char* summary;
  } cases[] = {
      {BatchKind::CdRip, 2, 5, "Aborted: 2 of 5 tracks done"},
      {BatchKind::EncodeOgg, 0, 1, "Aborted: 0 of 1 files done"},
      {BatchKind::Decode, 3, 4, "Aborted: 3 of 4 files done"},
  };
  for (const Case& c : cases) {
    BatchWindowModel model(c.kind, c.total);
    model.Initialise();
    model.Handle({Message::JobPhase, 0, 0, "x"});
    EXPECT_EQ(model.PressButton().id, Message::CancelBatch);
    EXPECT_FALSE(model.closed());
    EXPECT_TRUE(model.aborting());
    EXPECT_EQ(model.buttonText(), "Close");
    EXPECT_EQ(model.title(), "Aborting ...");
    model.Handle({Message::ExtractProgress, 700, 1000, {}});  // the worker has not seen it yet
    EXPECT_EQ(model.title(), "Aborting ...");

    auto end = std::make_shared<BatchEnd>();
    end->cancelled = true;
    end->jobsDone = c.done;
    end->folderToOpen = "/out";
    model.Handle({Message::BatchSucceeded, 0, 0, {}, end});
    EXPECT_FALSE(model.aborting());
    EXPECT_EQ(model.summary(), c.summary);
    EXPECT_EQ(model.folderToOpen(), "");  // not asked for by whoever stopped it
    EXPECT_EQ(model.pane(), BatchPane::Success);
    model.PressButton();
    EXPECT_TRUE(model.closed());
  }

  BatchWindowModel twice(BatchKind::CdRip, 2);
  twice.PressButton();
  twice.PressButton();
  EXPECT_TRUE(twice.closed());
  BatchWindowModel escaped(BatchKind::CdRip, 2);
  EXPECT_EQ(escaped.Close().id, Message::CancelBatch);
  EXPECT_TRUE(escaped.closed());
  BatchWindowModel done(BatchKind::CdRip, 1);
  done.Handle({Message::BatchSucceeded, 0, 0, {}, std::make_shared<BatchEnd>()});
  done.PressButton();
  EXPECT_TRUE(done.closed());
  EXPECT_EQ(done.summary(), "");
}

}  // namespace
}  // namespace sonvarek

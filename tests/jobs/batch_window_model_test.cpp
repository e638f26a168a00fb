/*
 * Tests the batch progress window's state without a window: FormatProgress for one pane's text,
 * and BatchWindowModel fed the worker's messages through Handle, the button through PressButton
 * and Escape through Close. The model keeps an extract and an encode pane and chooses the pane,
 * title and group text from phase messages. It adds a whole-batch line whose time left comes from
 * the clock given to its constructor, and keeps one line per running job when jobs run side by
 * side. Each test sends messages in the order a worker would and checks what the model then shows;
 * ManualClock, Of and Play set the time, the job and the per-step checks.
 */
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
  // FormatProgress takes the share done in thousandths and the elapsed milliseconds. Its estimate
  // is the whole run's time, elapsed × 1000 / share: 500 at 30000 ms gives 60000 ms, shown as
  // 01:00, and 1 at 999 ms gives 999000 ms, shown as 16:39. Minutes are not carried into hours, so
  // 3725999 ms shows as 62:05. A zero share gives no estimate, and the bar is the whole percent,
  // 333 giving 33, while the text keeps one decimal.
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

// Every kind begins with StartWorker and the Abort button, and only a rip opens on the extract
// pane. An Ogg encode still shows the MP3 group text until an encode phase names the encoder.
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
  // JobPhase with wParam 0 starts the next job's extraction; the title numbers the jobs begun so
  // far in two digits, over the total given to the constructor.
  rip.Handle({Message::JobPhase, 0, 0, "One"});
  EXPECT_EQ(rip.title(), "Extracting(01/04): One");
  EXPECT_EQ(rip.pane(), BatchPane::ExtractProgress);
  // wParam 1 is the same track's normalizing: the number stays 01, and only the extract pane's
  // group and the title's verb change.
  rip.Handle({Message::JobPhase, 1, 0, "Temporary Wave File"});
  EXPECT_EQ(rip.title(), "Normalizing(01/04): Temporary Wave File");
  EXPECT_EQ(rip.extractPane().groupText, "Normalizing WAV");
  // An encode phase switches to the encode pane; its wParam 1 names Ogg as the encoder.
  rip.Handle({Message::EncodePhase, 1, 0, "One"});
  EXPECT_EQ(rip.title(), "Encoding(01/04): One");
  EXPECT_EQ(rip.encodePane().groupText, "Encoding WAV to Ogg");
  EXPECT_EQ(rip.pane(), BatchPane::EncodeProgress);
  // The next JobPhase 0 counts a second job and sets the extract group back to extracting.
  rip.Handle({Message::JobPhase, 0, 0, "Two"});
  EXPECT_EQ(rip.title(), "Extracting(02/04): Two");
  EXPECT_EQ(rip.extractPane().groupText, "Extracting CDDA");

  BatchWindowModel decode(BatchKind::Decode, 12);
  // A decode job is titled Encoding when it starts; only its DecodePhase says Decoding.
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
    // wParam carries the decoder's wire code, and the group text follows the latest one.
    decode.Handle({Message::DecodePhase, Wire(code), 0, "/a.mp3"});
    EXPECT_EQ(decode.encodePane().groupText, group);
  }
  // wParam 2 is the peak search, shown on the extract pane.
  decode.Handle({Message::JobPhase, 2, 0, "/a.WAV"});
  EXPECT_EQ(decode.extractPane().groupText, "Seeking Volume Peak");
  EXPECT_EQ(decode.pane(), BatchPane::ExtractProgress);
}

TEST(BatchWindowModel, ProgressGoesToItsPaneAndAZeroKeepsTheEstimate) {
  BatchWindowModel model(BatchKind::CdRip, 1);
  model.Handle({Message::ExtractProgress, 500, 10000, {}});
  // A zero share keeps the estimate made from 500 thousandths at 10000 ms, a 20 s total, while
  // elapsed moves to 00:12 and the percent to 0.0%.
  model.Handle({Message::ExtractProgress, 0, 12000, {}});
  EXPECT_EQ(model.extractPane().elapsed, "00:12");
  EXPECT_EQ(model.extractPane().estimated, "00:20");
  EXPECT_EQ(model.extractPane().percentText, "0.0%");
  // Encode progress fills only the encode pane; the extract pane keeps its values.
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
  // Success lists every job's output path in job order. The folder shown is the last job's, and
  // nothing is to be opened, since bOpenOutputFolder is 0.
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
  // Failure shows the Error pane with the worker's reason, and the title stays as the last phase
  // set it.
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
    // The lambda holds this, so the ManualClock must outlive every model given its clock.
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
  // The clock is set before each message so the model reads the step's time. Time left is elapsed
  // scaled by what remains: 25% at 4 s leaves 12 s, 37.5% at 6 s leaves 10 s, 50% at 7 s leaves 7
  // s, and 75% at 8 s leaves 2.67 s, shown as 00:03. None is shown at 12.5% after 1 s or at 100%.
  for (const Step& step : steps) {
    clock.now = step.atMs;
    rip.Handle(step.message);
    EXPECT_EQ(rip.batchLine().percentText, step.percent) << step.atMs;
    EXPECT_EQ(rip.batchLine().timeLeft, step.timeLeft) << step.atMs;
  }
  EXPECT_EQ(rip.batchLine().barPercent, 100);
  EXPECT_TRUE(rip.runningJobs().empty());  // one job at a time has no job lines

  // A long batch that has done too little says nothing, however long it ran.
  BatchWindowModel slow(BatchKind::EncodeMp3, 100, 1, clock.Clock());
  // With one phase per job over a hundred jobs, each finished file is 1%.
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
  // The clock is not moved for the second file, so 2% is done at 600 s: 300 s a percent times the
  // 98% left is 29400 s, shown as 490:00.
  EXPECT_EQ(slow.batchLine().timeLeft, "490:00");  // 10 min a file, 98 to go
}

// A message about job `job` of a batch that runs jobs side by side.
WindowMessage Of(int job, WindowMessage message) {
  // Sets which job the message is about; messages built without Of keep the WindowMessage's own
  // job value.
  message.job = job;
  return message;
}

// "01 Encoding WAV to MP3 50.0% a.wav | 03 Extracting CDDA 0.0% c.wav"
std::string JobLines(const BatchWindowModel& model) {
  std::string lines;
  for (const RunningJobLine& line : model.runningJobs()) {
    if (!lines.empty()) lines += " | ";
    // Job numbers below 10 get a leading zero, so 1 to 99 take two digits, as in the title.
    lines += (line.number < 10 ? "0" : "") + std::to_string(line.number) + " " + line.groupText + " " +
             line.percentText + " " + line.name;
  }
  return lines;
}

// The pane and what it shows: "encode Encoding WAV to MP3 50.0%".
std::string PaneText(const BatchWindowModel& model) {
  // Any pane other than ExtractProgress, Success and Error included, reads as the encode pane.
  const bool extract = model.pane() == BatchPane::ExtractProgress;
  const ProgressPane& pane = extract ? model.extractPane() : model.encodePane();
  return (extract ? "extract " : "encode ") + pane.groupText + " " + pane.percentText;
}

struct JobStep {
  int64_t atMs;
  WindowMessage message;
  const char* title;
  const char* lines;
  const char* pane;
  const char* percent;
  const char* timeLeft;  // nullptr: not checked
};

void Play(BatchWindowModel& model, ManualClock& clock, const std::vector<JobStep>& steps) {
  for (size_t i = 0; i < steps.size(); ++i) {
    const JobStep& step = steps[i];
    // The clock moves before Handle so the model stamps the step's time, and each failure names
    // its step.
    clock.now = step.atMs;
    model.Handle(step.message);
    EXPECT_EQ(model.title(), step.title) << "step " << i;
    EXPECT_EQ(JobLines(model), step.lines) << "step " << i;
    EXPECT_EQ(PaneText(model), step.pane) << "step " << i;
    EXPECT_EQ(model.batchLine().percentText, step.percent) << "step " << i;
    if (step.timeLeft != nullptr) {
      EXPECT_EQ(model.batchLine().timeLeft, step.timeLeft) << "step " << i;
    }
  }
}

// These are the wire values the side-by-side steps send: an encoder code and job phase codes in
// wParam, and an end code in lParam.
constexpr int64_t kMp3 = Wire(EncoderCode::Mp3);
constexpr int64_t kStarts = Wire(JobPhaseCode::JobStarts);
constexpr int64_t kEnds = Wire(JobPhaseCode::JobEnds);
constexpr int64_t kNormalizing = Wire(JobPhaseCode::Normalizing);
constexpr int64_t kDone = Wire(JobEndCode::Done);

// The drive reads track after track while encoders work on the tracks read before; a
// track may end before an earlier one. Each track is its extraction and its encoding;
// the whole batch counts the ended tracks whole and the others by their phases, and
// never goes back, not even when a job's progress does.
TEST(BatchWindowModel, ARipWithTracksSideBySideShowsEachTrackAndTheWholeBatch) {
  ManualClock clock;
  BatchWindowModel rip(BatchKind::CdRip, 3, 2, clock.Clock());
  rip.Initialise();
  // Three jobs of two phases make each phase a sixth, and the percent text is cut rather than
  // rounded: one sixth shows 16.6%, five sixths 83.3%. At 3000 ms, track one's finished extraction
  // and track two's half extraction give 1/6 + 1/12 = 25.0%, so 9 s are left. Track one's half
  // encoding adds another twelfth, 33.3%, which stays when its progress drops back to 0. The title
  // follows the job that started last, the pane follows the lowest-numbered running job, and a
  // job's end removes its line.
  const std::vector<JobStep> steps = {
      {0, Of(0, {Message::JobPhase, kStarts, 0, "One"}), "Extracting(01/03): One", "01 Extracting CDDA 0.0% One",
       "extract Extracting CDDA 0.0%", "0.0%", ""},
      {2000, Of(0, {Message::ExtractProgress, 1000, 2000, {}}), "Extracting(01/03): One",
       "01 Extracting CDDA 100.0% One", "extract Extracting CDDA 100.0%", "16.6%", ""},  // too early to say
      {2000, Of(0, {Message::EncodePhase, kMp3, 0, "One"}), "Encoding(01/03): One", "01 Encoding WAV to MP3 0.0% One",
       "encode Encoding WAV to MP3 0.0%", "16.6%", ""},
      {2000, Of(1, {Message::JobPhase, kStarts, 0, "Two"}), "Extracting(02/03): Two",
       "01 Encoding WAV to MP3 0.0% One | 02 Extracting CDDA 0.0% Two", "encode Encoding WAV to MP3 0.0%", "16.6%",
       ""},
      {3000, Of(1, {Message::ExtractProgress, 500, 1000, {}}), "Extracting(02/03): Two",
       "01 Encoding WAV to MP3 0.0% One | 02 Extracting CDDA 50.0% Two", "encode Encoding WAV to MP3 0.0%", "25.0%",
       "00:09"},
      {3000, Of(0, {Message::EncodeProgress, 500, 1000, {}}), "Extracting(02/03): Two",
       "01 Encoding WAV to MP3 50.0% One | 02 Extracting CDDA 50.0% Two", "encode Encoding WAV to MP3 50.0%",
       "33.3%", "00:07"},
      {3000, Of(0, {Message::EncodeProgress, 0, 1000, {}}), "Extracting(02/03): Two",
       "01 Encoding WAV to MP3 0.0% One | 02 Extracting CDDA 50.0% Two", "encode Encoding WAV to MP3 0.0%", "33.3%",
       "00:07"},
      {4000, Of(1, {Message::ExtractProgress, 1000, 2000, {}}), "Extracting(02/03): Two",
       "01 Encoding WAV to MP3 0.0% One | 02 Extracting CDDA 100.0% Two", "encode Encoding WAV to MP3 0.0%", "33.3%",
       "00:09"},
      // The drive goes on while track two waits for an encoder.
      {4000, Of(2, {Message::JobPhase, kStarts, 0, "Three"}), "Extracting(03/03): Three",
       "01 Encoding WAV to MP3 0.0% One | 02 Extracting CDDA 100.0% Two | 03 Extracting CDDA 0.0% Three",
       "encode Encoding WAV to MP3 0.0%", "33.3%", "00:09"},
      {5000, Of(1, {Message::EncodePhase, kMp3, 0, "Two"}), "Extracting(03/03): Three",
       "01 Encoding WAV to MP3 0.0% One | 02 Encoding WAV to MP3 0.0% Two | 03 Extracting CDDA 0.0% Three",
       "encode Encoding WAV to MP3 0.0%", "33.3%", nullptr},
      {6000, Of(1, {Message::EncodeProgress, 1000, 1000, {}}), "Extracting(03/03): Three",
       "01 Encoding WAV to MP3 0.0% One | 02 Encoding WAV to MP3 100.0% Two | 03 Extracting CDDA 0.0% Three",
       "encode Encoding WAV to MP3 0.0%", "50.0%", "00:06"},
      {6000, Of(1, {Message::JobPhase, kEnds, kDone, "Two"}), "Extracting(03/03): Three",
       "01 Encoding WAV to MP3 0.0% One | 03 Extracting CDDA 0.0% Three", "encode Encoding WAV to MP3 0.0%", "50.0%",
       "00:06"},
      {7000, Of(0, {Message::EncodeProgress, 1000, 4000, {}}), "Extracting(03/03): Three",
       "01 Encoding WAV to MP3 100.0% One | 03 Extracting CDDA 0.0% Three", "encode Encoding WAV to MP3 100.0%",
       "66.6%", "00:04"},
      // The pane goes on to the lowest-numbered job still running.
      {7000, Of(0, {Message::JobPhase, kEnds, kDone, "One"}), "Extracting(03/03): Three",
       "03 Extracting CDDA 0.0% Three", "extract Extracting CDDA 0.0%", "66.6%", nullptr},
      {8000, Of(2, {Message::ExtractProgress, 1000, 4000, {}}), "Extracting(03/03): Three",
       "03 Extracting CDDA 100.0% Three", "extract Extracting CDDA 100.0%", "83.3%", nullptr},
      {8000, Of(2, {Message::EncodePhase, kMp3, 0, "Three"}), "Encoding(03/03): Three",
       "03 Encoding WAV to MP3 0.0% Three", "encode Encoding WAV to MP3 0.0%", "83.3%", nullptr},
      {9000, Of(2, {Message::JobPhase, kEnds, kDone, "Three"}), "Encoding(03/03): Three", "",
       "encode Encoding WAV to MP3 0.0%", "100.0%", ""},
  };
  Play(rip, clock, steps);
  // The batch's end clears the running lines and shows Success.
  rip.Handle({Message::BatchSucceeded, 0, 0, {}, std::make_shared<BatchEnd>()});
  EXPECT_EQ(rip.pane(), BatchPane::Success);
  EXPECT_EQ(rip.title(), "Finished");
  EXPECT_TRUE(rip.runningJobs().empty());
}

// Files decoded and normalized side by side: the title follows the job that started
// last through its phases, a failing job counts as ended, and a job may end before
// one that started earlier.
TEST(BatchWindowModel, AFileBatchWithJobsSideBySideCountsAFailedJobAsEnded) {
  ManualClock clock;
  BatchWindowModel decode(BatchKind::Decode, 3, 2, clock.Clock());
  decode.Initialise();
  const int64_t flac = Wire(DecoderCode::Flac), ogg = Wire(DecoderCode::OggVorbis), mp3 = Wire(DecoderCode::Mp3);
  // Each job is a decode and a normalize, a sixth each, and a job shows the MP3 group until its
  // DecodePhase names the decoder. Job two fails at 60% of its decode, 1/6 + 0.6/6 = 26.6%, and
  // then counts whole, 1/6 + 2/6 = 50.0%. Job three's end adds nothing, since its phases are
  // already counted, and job one's half-done normalizing brings the batch to 11/12, shown as
  // 91.6%. Job one's normalizing sits on the extract pane, which stays with job one as the
  // lowest-numbered running job.
  const std::vector<JobStep> steps = {
      {0, Of(0, {Message::JobPhase, kStarts, 0, "/a.flac"}), "Encoding(01/03): /a.flac",
       "01 Decoding MP3 to WAV 0.0% /a.flac", "encode Decoding MP3 to WAV 0.0%", "0.0%", nullptr},
      {0, Of(0, {Message::DecodePhase, flac, 0, "/a.flac"}), "Decoding(01/03): /a.flac",
       "01 Decoding FLAC to WAV 0.0% /a.flac", "encode Decoding FLAC to WAV 0.0%", "0.0%", nullptr},
      {0, Of(1, {Message::JobPhase, kStarts, 0, "/b.ogg"}), "Encoding(02/03): /b.ogg",
       "01 Decoding FLAC to WAV 0.0% /a.flac | 02 Decoding MP3 to WAV 0.0% /b.ogg", "encode Decoding FLAC to WAV 0.0%",
       "0.0%", nullptr},
      {0, Of(1, {Message::DecodePhase, ogg, 0, "/b.ogg"}), "Decoding(02/03): /b.ogg",
       "01 Decoding FLAC to WAV 0.0% /a.flac | 02 Decoding Ogg Vorbis to WAV 0.0% /b.ogg",
       "encode Decoding FLAC to WAV 0.0%", "0.0%", nullptr},
      {0, Of(0, {Message::EncodeProgress, 1000, 10, {}}), "Decoding(02/03): /b.ogg",
       "01 Decoding FLAC to WAV 100.0% /a.flac | 02 Decoding Ogg Vorbis to WAV 0.0% /b.ogg",
       "encode Decoding FLAC to WAV 100.0%", "16.6%", nullptr},
      // Only the job that started last retitles the window.
      {0, Of(0, {Message::JobPhase, kNormalizing, 0, "/a.WAV"}), "Decoding(02/03): /b.ogg",
       "01 Normalizing WAV 0.0% /a.flac | 02 Decoding Ogg Vorbis to WAV 0.0% /b.ogg", "extract Normalizing WAV 0.0%",
       "16.6%", nullptr},
      {0, Of(1, {Message::EncodeProgress, 600, 10, {}}), "Decoding(02/03): /b.ogg",
       "01 Normalizing WAV 0.0% /a.flac | 02 Decoding Ogg Vorbis to WAV 60.0% /b.ogg", "extract Normalizing WAV 0.0%",
       "26.6%", nullptr},
      {0, Of(1, {Message::JobPhase, kEnds, Wire(JobEndCode::Failed), "/b.ogg"}), "Decoding(02/03): /b.ogg",
       "01 Normalizing WAV 0.0% /a.flac", "extract Normalizing WAV 0.0%", "50.0%", nullptr},
      {0, Of(2, {Message::JobPhase, kStarts, 0, "/c.mp3"}), "Encoding(03/03): /c.mp3",
       "01 Normalizing WAV 0.0% /a.flac | 03 Decoding MP3 to WAV 0.0% /c.mp3", "extract Normalizing WAV 0.0%", "50.0%",
       nullptr},
      {0, Of(2, {Message::DecodePhase, mp3, 0, "/c.mp3"}), "Decoding(03/03): /c.mp3",
       "01 Normalizing WAV 0.0% /a.flac | 03 Decoding MP3 to WAV 0.0% /c.mp3", "extract Normalizing WAV 0.0%", "50.0%",
       nullptr},
      {0, Of(2, {Message::EncodeProgress, 1000, 10, {}}), "Decoding(03/03): /c.mp3",
       "01 Normalizing WAV 0.0% /a.flac | 03 Decoding MP3 to WAV 100.0% /c.mp3", "extract Normalizing WAV 0.0%",
       "66.6%", nullptr},
      {0, Of(2, {Message::JobPhase, kNormalizing, 0, "/c.WAV"}), "Normalizing(03/03): /c.WAV",
       "01 Normalizing WAV 0.0% /a.flac | 03 Normalizing WAV 0.0% /c.mp3", "extract Normalizing WAV 0.0%", "66.6%",
       nullptr},
      {0, Of(2, {Message::ExtractProgress, 1000, 10, {}}), "Normalizing(03/03): /c.WAV",
       "01 Normalizing WAV 0.0% /a.flac | 03 Normalizing WAV 100.0% /c.mp3", "extract Normalizing WAV 0.0%", "83.3%",
       nullptr},
      {0, Of(2, {Message::JobPhase, kEnds, kDone, "/c.mp3"}), "Normalizing(03/03): /c.WAV",
       "01 Normalizing WAV 0.0% /a.flac", "extract Normalizing WAV 0.0%", "83.3%", nullptr},
      {0, Of(0, {Message::ExtractProgress, 500, 10, {}}), "Normalizing(03/03): /c.WAV",
       "01 Normalizing WAV 50.0% /a.flac", "extract Normalizing WAV 50.0%", "91.6%", nullptr},
      {0, Of(0, {Message::JobPhase, kEnds, kDone, "/a.flac"}), "Normalizing(03/03): /c.WAV", "",
       "extract Normalizing WAV 50.0%", "100.0%", nullptr},
  };
  Play(decode, clock, steps);
  auto failed = std::make_shared<BatchEnd>();
  failed->failure = "Error: /b.ogg is no Ogg Vorbis file!";
  // The failure reason comes from BatchEnd even after every job's line has ended.
  decode.Handle({Message::BatchFailed, 0, 0, {}, failed});
  EXPECT_EQ(decode.pane(), BatchPane::Error);
  EXPECT_EQ(decode.failureReason(), failed->failure);
}

// Jobs stopped by an abort end as cancelled; the summary counts the jobs the worker
// says were done, which need not be the first ones. A job counts once however often
// its end is said, and messages about a job that is not running change nothing.
TEST(BatchWindowModel, AnAbortedBatchWithJobsSideBySide) {
  ManualClock clock;
  BatchWindowModel model(BatchKind::EncodeMp3, 4, 1, clock.Clock());
  model.Initialise();
  // Four jobs of one phase each make every job 25%.
  for (int job : {0, 1}) model.Handle(Of(job, {Message::JobPhase, kStarts, 0, "f" + std::to_string(job)}));
  model.Handle(Of(1, {Message::JobPhase, kEnds, kDone, "f1"}));
  model.Handle(Of(1, {Message::JobPhase, kEnds, kDone, "f1"}));
  model.Handle(Of(1, {Message::EncodeProgress, 900, 10, {}}));
  model.Handle(Of(3, {Message::EncodePhase, kMp3, 0, "f3"}));
  EXPECT_EQ(JobLines(model), "01 Encoding WAV to MP3 0.0% f0");
  EXPECT_EQ(model.batchLine().percentText, "25.0%");
  // The title still shows f1, the job that started last, because its end does not retitle the
  // window.
  EXPECT_EQ(model.title(), "Encoding(02/04): f1");

  model.PressButton();
  // Once the button is pressed, the title stays Aborting whatever the worker sends.
  model.Handle(Of(2, {Message::JobPhase, kStarts, 0, "f2"}));  // sent before the worker saw the abort
  EXPECT_EQ(model.title(), "Aborting ...");
  model.Handle(Of(0, {Message::JobPhase, kEnds, Wire(JobEndCode::Cancelled), "f0"}));
  model.Handle(Of(2, {Message::JobPhase, kEnds, Wire(JobEndCode::Cancelled), "f2"}));
  auto end = std::make_shared<BatchEnd>();
  end->cancelled = true;
  end->jobsDone = 1;
  // The summary takes jobsDone from the worker's BatchEnd, not from the jobs counted as ended
  // here: 1 of 4, counted as files for an encode batch.
  model.Handle({Message::BatchSucceeded, 0, 0, {}, end});
  EXPECT_EQ(model.summary(), "Aborted: 1 of 4 files done");
  EXPECT_TRUE(model.runningJobs().empty());
  model.Handle(Of(3, {Message::JobPhase, kStarts, 0, "f3"}));  // too late to show
  EXPECT_TRUE(model.runningJobs().empty());
  EXPECT_EQ(model.pane(), BatchPane::Success);
}

// The normalizer's two passes are the two halves of a file's job.
TEST(BatchWindowModel, ANormalizeJobIsItsPeakAndItsScaling) {
  ManualClock clock;
  // Three jobs of two phases: the fully done peak pass (wParam 2) is one sixth, 16.6%, and the
  // scaling pass (wParam 1) is another, 33.3%. These messages carry no job set by Of.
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
  // Rips count tracks, and the other kinds count files.
  for (const Case& c : cases) {
    BatchWindowModel model(c.kind, c.total);
    model.Initialise();
    model.Handle({Message::JobPhase, 0, 0, "x"});
    // The first press sends CancelBatch to the worker but keeps the window open, now with Close as
    // its button.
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
    // A cancelled end clears the aborting state and brings the summary; the folder to open is
    // dropped even though the end names one.
    model.Handle({Message::BatchSucceeded, 0, 0, {}, end});
    EXPECT_FALSE(model.aborting());
    EXPECT_EQ(model.summary(), c.summary);
    EXPECT_EQ(model.folderToOpen(), "");  // not asked for by whoever stopped it
    EXPECT_EQ(model.pane(), BatchPane::Success);
    // Once the batch has ended, one press closes.
    model.PressButton();
    EXPECT_TRUE(model.closed());
  }

  BatchWindowModel twice(BatchKind::CdRip, 2);
  // A second press closes without waiting for the worker's end.
  twice.PressButton();
  twice.PressButton();
  EXPECT_TRUE(twice.closed());
  BatchWindowModel escaped(BatchKind::CdRip, 2);
  // Close, the Escape path, sends the cancel and closes at once.
  EXPECT_EQ(escaped.Close().id, Message::CancelBatch);
  EXPECT_TRUE(escaped.closed());
  BatchWindowModel done(BatchKind::CdRip, 1);
  done.Handle({Message::BatchSucceeded, 0, 0, {}, std::make_shared<BatchEnd>()});
  done.PressButton();
  EXPECT_TRUE(done.closed());
  // An end that was not cancelled leaves the summary empty.
  EXPECT_EQ(done.summary(), "");
}

}  // namespace
}  // namespace sonvarek

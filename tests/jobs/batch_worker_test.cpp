/*
 * Tests for the batch worker. Each test builds a ConversionBatch, runs it through RunBatch or a
 * BatchRunner with a StepTable, and checks what reached the windows. The StepTable is either the
 * program's own steps or those steps with some of them replaced by lambdas. Windows records both
 * windows and feeds every progress message to a BatchWindowModel, so tests can check the pane, the
 * titles and the summary a user would see. FileBatch, RipBatch and TrackJob build batches that
 * write into a temporary output folder. CountingSteps shows whether any step ran at all.
 */
#include "jobs/batch_worker.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "jobs/batch_window_model.h"
#include "jobs/output_clash.h"
#include "platform/message_queue.h"
#include "platform/recording_message_sink.h"
#include "support/log_line.h"
#include "support/small_disk.h"
#include "support/wav_fixture.h"

namespace sonvarek {
namespace {

using namespace std::chrono_literals;

// The windows of a batch: every message is recorded and fed to the batch window's model
// while the worker waits, as the real windows handle it.
class Windows {
 public:
  // The progress sink's callback updates the model and then appends the model's title once per
  // message. Repeats are therefore recorded, and DistinctTitles collapses them later.
  Windows(BatchKind kind, int total)
      : model(kind, total), progress([this](const WindowMessage& m) {
          // The lock keeps each model update paired with the title it produced. The test reads
          // model and titles while the callback may still be running.
          std::lock_guard lock(mutex);
          model.Handle(m);
          titles.push_back(model.title());
        }) {}

  // The returned lines still carry their time stamps, which is why the tests strip them with
  // AfterTimeStamp.
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    for (const WindowMessage& m : main.MessagesWithId(Message::LogLine)) lines.push_back(m.text);
    return lines;
  }
  // Only runs of equal neighbours collapse. For example, A, A, B, A gives A, B, A, so a title that
  // returns later is listed again.
  std::vector<std::string> DistinctTitles() const {
    std::vector<std::string> distinct;
    for (const std::string& title : titles) {
      if (distinct.empty() || distinct.back() != title) distinct.push_back(title);
    }
    return distinct;
  }

  test::TempFolder output;  // the batch's output folder
  std::mutex mutex;
  BatchWindowModel model;
  std::vector<std::string> titles;
  // Members are built in declaration order, so mutex, model and titles already exist before this
  // sink's callback can use them.
  RecordingMessageSink progress;
  RecordingMessageSink main;
};

// An empty file list gives a batch with no jobs. RipBatch relies on that before it puts its own
// jobs in place.
std::unique_ptr<ConversionBatch> FileBatch(Windows& windows, const std::vector<std::string>& files) {
  auto batch = std::make_unique<ConversionBatch>();
  batch->progressWindow = &windows.progress;
  batch->mainWindow = &windows.main;
  batch->settings.effectiveOutputFolder = windows.output.Path();
  batch->settings.EncoderThreads = 1;  // one job after the other; side by side has tests of its own
  for (const std::string& file : files) batch->jobs.push_back(MakeFileJob(file));
  return batch;
}

// The track number counts from 1 and trackIndex from 0, so track 1 is stored as 0.
ConversionJob TrackJob(int track, const std::string& title, const std::string& artist = "") {
  ConversionJob job;
  job.sourceName = title;
  job.trackIndex = track - 1;
  job.tags.Artist = artist;
  return job;
}

// A rip batch of these tracks to MP3 through a temporary WAV file.
std::unique_ptr<ConversionBatch> RipBatch(Windows& windows, std::vector<ConversionJob> jobs) {
  auto batch = FileBatch(windows, {});
  batch->kind = BatchKind::CdRip;
  batch->jobs = std::move(jobs);
  return batch;
}

// Steps that only note that they ran.
StepTable CountingSteps(int& calls) {
  // The calls counter is captured by reference, so the caller's int must outlive every run of the
  // returned table.
  StepTable steps = ProgramSteps(nullptr);
  // The comma operator counts the call and then returns 1, which the tests treat as a step that
  // succeeded. Returning 0 is treated as a failure.
  auto count = [&calls](ConversionBatch&) { return ++calls, 1; };
  steps.extract = count;
  steps.encodeMp3 = count;
  steps.normalize = count;
  return steps;
}

// Three WAVs of 60 × 2352 samples, all 500. Each file gets an Extracting title and then a
// Normalizing title, with a two-digit counter, before Finished.
TEST(BatchWorker, ANormalizeBatchOfThreeFilesRunsToTheSuccessPane) {
  test::TempFolder temp;
  std::vector<std::string> files = {temp / "1.wav", temp / "2.wav", temp / "3.wav"};
  for (const std::string& file : files) test::WriteWav(file, std::vector<int16_t>(60 * 2352, 500));
  Windows windows(BatchKind::Normalize, 3);
  windows.model.Initialise();
  auto batch = FileBatch(windows, files);
  // The inputs sit in the output folder while OutputFolder points elsewhere. The check on
  // folderToOpen below shows which of the two a normalize batch opens.
  batch->settings.effectiveOutputFolder = temp.Path();
  batch->settings.bOpenOutputFolder = 1;
  batch->settings.OutputFolder = temp / "out";
  batch->kind = BatchKind::Normalize;
  RunBatch(*batch, ProgramSteps(nullptr));

  EXPECT_EQ(windows.DistinctTitles(),
            (std::vector<std::string>{"Extracting(01/03): " + files[0], "Normalizing(01/03): " + files[0],
                                      "Extracting(02/03): " + files[1], "Normalizing(02/03): " + files[1],
                                      "Extracting(03/03): " + files[2], "Normalizing(03/03): " + files[2],
                                      "Finished"}));
  auto ends = windows.progress.MessagesWithId(Message::BatchSucceeded);
  EXPECT_EQ(ends.size(), 1u);
  EXPECT_TRUE(windows.progress.MessagesWithId(Message::BatchFailed).empty());
  EXPECT_EQ(windows.progress.Messages().back().id, Message::BatchSucceeded);
  EXPECT_EQ(windows.model.pane(), BatchPane::Success);
  EXPECT_EQ(windows.model.buttonText(), "Close");
  EXPECT_EQ(windows.model.successFiles(), files);
  EXPECT_EQ(windows.model.successFolder(), temp.Path());
  // The files were changed where they are: their folder is opened, not the output folder.
  EXPECT_EQ(windows.model.folderToOpen(), temp.Path());
  EXPECT_EQ(windows.model.extractPane().percentText, "100.0%");
  EXPECT_EQ(windows.model.extractPane().groupText, "Normalizing WAV");
  EXPECT_TRUE(windows.Log().empty());
  // Every file is rewritten in place, so its first sample changes from 500 to the scaled value.
  for (const std::string& file : files) EXPECT_EQ(test::ReadWavSamples(file)[0], 31129);
}

// The second file is written with the extra arguments 1 and 22050, which the normalize step
// rejects. The first file is already normalized by then, and the third keeps its samples of 1000.
TEST(BatchWorker, AFailingSecondFileEndsTheBatchAndTheThirdNeverStarts) {
  test::TempFolder temp;
  std::vector<std::string> files = {temp / "1.wav", temp / "2.wav", temp / "3.wav"};
  test::WriteWav(files[0], {1000, 1000});
  test::WriteWav(files[1], {1000, 1000}, 1, 22050);
  test::WriteWav(files[2], {1000, 1000});
  Windows windows(BatchKind::Normalize, 3);
  auto batch = FileBatch(windows, files);
  batch->kind = BatchKind::Normalize;
  RunBatch(*batch, ProgramSteps(nullptr));

  EXPECT_EQ(windows.progress.MessagesWithId(Message::BatchFailed).size(), 1u);
  EXPECT_TRUE(windows.progress.MessagesWithId(Message::BatchSucceeded).empty());
  EXPECT_EQ(windows.model.pane(), BatchPane::Error);
  EXPECT_EQ(windows.model.buttonText(), "Close");
  EXPECT_EQ(test::ReadWavSamples(files[0])[0], 31129);
  EXPECT_EQ(test::ReadWavSamples(files[2])[0], 1000);
  // No JobPhase message names the third file, which shows its job never began.
  for (const WindowMessage& m : windows.progress.MessagesWithId(Message::JobPhase)) EXPECT_NE(m.text, files[2]);
  auto log = windows.Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(test::AfterTimeStamp(log[0]), " Error: Can't support this wave format of file " + files[1] + "!");
  EXPECT_EQ(test::AfterTimeStamp(log[1]), " Not done: " + files[2]);
  // The window says why in the log's words, not what was left undone.
  EXPECT_EQ(windows.model.failureReason(), "Error: Can't support this wave format of file " + files[1] + "!");
}

// Why a batch fails: its first error line, else its latest line (the decoder's
// failures carry no "Error:"), shown without the time stamp or a line break.
TEST(BatchWorker, TheFailureReasonIsTheFirstErrorLineLogged) {
  // The cases cover four situations. The first Error line wins over a later one and loses its
  // trailing line break. Square-bracket stamps with no Error line give the last line. "Errors"
  // does not count as an error line. An empty log gives an empty reason.
  struct Case {
    std::vector<std::string> lines;
    const char* reason;
  } cases[] = {
      {{"(2026-01-01 10:00:00) Extracting a ...", "(2026-01-01 10:00:01) Error: Input/output error!\n",
        "(2026-01-01 10:00:02) Error: later!"},
       "Error: Input/output error!"},
      {{"[2026-01-01 10:00:00] Decode file /a.mp3", "[2026-01-01 10:00:00] Bad or unsupported MPEG file."},
       "Bad or unsupported MPEG file."},
      {{"(2026-01-01 10:00:00) Errors (plural) are no error line", "(2026-01-01 10:00:00) last"}, "last"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    RecordingMessageSink main;
    ConversionBatch batch;
    batch.mainWindow = &main;
    for (const std::string& line : c.lines) batch.Log(line);
    EXPECT_EQ(batch.FailureReason(), c.reason);
    // Every Log call is also forwarded to the main window as one LogLine, so the counts match line
    // for line.
    EXPECT_EQ(main.MessagesWithId(Message::LogLine).size(), c.lines.size());
  }
}

TEST(BatchWorker, ACancelEndsTheBatchLikeASuccess) {
  test::TempFolder temp;
  std::vector<std::string> files = {temp / "1.wav", temp / "2.wav"};
  for (const std::string& file : files) test::WriteWav(file, std::vector<int16_t>(100 * 2352, 1000));
  Windows windows(BatchKind::Normalize, 2);
  auto batch = FileBatch(windows, files);
  // The reference is taken before RunBatch, and the unique_ptr keeps the batch and its event alive
  // through the whole run.
  ManualResetEvent& cancel = *batch->cancelEvent;
  // This sink relays every message to the recording windows first. It then raises the cancel event
  // at the ExtractProgress message whose wParam is 500.
  RecordingMessageSink cancelling([&](const WindowMessage& m) {
    windows.progress.Send(m);
    if (m.id == Message::ExtractProgress && m.wParam == 500) cancel.Set();  // halfway through the peak pass
  });
  batch->progressWindow = &cancelling;
  batch->kind = BatchKind::Normalize;
  RunBatch(*batch, ProgramSteps(nullptr));

  EXPECT_EQ(windows.model.pane(), BatchPane::Success);
  // A cancelled batch shows the Success pane, but its summary reports how many files were done,
  // here none.
  EXPECT_EQ(windows.model.summary(), "Aborted: 0 of 2 files done");
  EXPECT_TRUE(windows.model.successFiles().empty());  // nothing to play or list
  EXPECT_EQ(test::ReadWavSamples(files[0])[0], 1000);  // cancelled before any scaling
  EXPECT_EQ(windows.progress.MessagesWithId(Message::JobPhase).size(), 2u);  // file 1 and its peak phase only
  ASSERT_EQ(windows.Log().size(), 1u);
  EXPECT_EQ(test::AfterTimeStamp(windows.Log()[0]), " User canceled the operation.");
}

// With the program's own steps, a CdRip batch logs one line containing "is not available in this
// version!" and ends on the Error pane.
TEST(BatchWorker, UnbuiltStepsEndWithTheErrorPaneAndSaySo) {
  // decode batches: mp3_decoding_step_test; Ogg batches: ogg_encoding_step_test
  for (BatchKind kind : {BatchKind::CdRip}) {
    Windows windows(kind, 1);
    // The path is never opened, because the batch fails before any file is read.
    auto batch = FileBatch(windows, {"/nonexistent/file"});
    batch->kind = kind;
    RunBatch(*batch, ProgramSteps(nullptr));
    EXPECT_EQ(windows.model.pane(), BatchPane::Error) << static_cast<int>(kind);
    ASSERT_EQ(windows.Log().size(), 1u);
    EXPECT_NE(windows.Log()[0].find("is not available in this version!"), std::string::npos) << windows.Log()[0];
  }
}

TEST(BatchWorker, ARipOfFourTracksExtractsThenEncodesEachInTurn) {
  Windows windows(BatchKind::CdRip, 4);
  std::vector<ConversionJob> jobs;
  for (int track = 1; track <= 4; ++track) jobs.push_back(TrackJob(track, "Song " + std::to_string(track)));
  auto batch = RipBatch(windows, jobs);
  StepTable steps = ProgramSteps(nullptr);
  std::vector<std::string> calls;
  steps.extract = [&](ConversionBatch& b) {
    calls.push_back("extract " + b.CurrentJob().sourceName);
    return 1;
  };
  steps.encodeMp3 = [&](ConversionBatch& b) {
    calls.push_back("mp3 " + b.CurrentJob().sourceName);
    // Posting EncodePhase is what switches the window title from Extracting to Encoding.
    b.progressWindow->Post({Message::EncodePhase, 0, 0, b.CurrentJob().sourceName});
    // Setting outputPath is what puts the track into the model's list of successful files.
    b.CurrentJob().outputPath = "/out/" + b.CurrentJob().sourceName + ".MP3";
    return 1;
  };
  batch->kind = BatchKind::CdRip;
  RunBatch(*batch, steps);

  auto titles = windows.DistinctTitles();
  ASSERT_GE(titles.size(), 3u);
  EXPECT_EQ(titles[0], "Extracting(01/04): Song 1");
  EXPECT_EQ(titles[1], "Encoding(01/04): Song 1");
  EXPECT_EQ(titles[2], "Extracting(02/04): Song 2");
  EXPECT_EQ(titles.back(), "Finished");
  // Four tracks with two steps each make 8 calls.
  EXPECT_EQ(calls.size(), 8u);
  auto rows = windows.main.MessagesWithId(Message::SelectTrackRow);
  ASSERT_EQ(rows.size(), 4u);
  // The row index counts from 0, so the fourth track selects row 3.
  EXPECT_EQ(rows[3].wParam, 3);
  EXPECT_EQ(windows.model.successFiles().back(), "/out/Song 4.MP3");
}

// The same batch runs twice. Without a cancel, the second extraction fails. With a cancel, it
// flags the batch as cancelled and still returns 1.
TEST(BatchWorker, ARipStopsAtAFailedExtractionAndAtACancel) {
  for (bool cancel : {false, true}) {
    Windows windows(BatchKind::CdRip, 3);
    auto batch = FileBatch(windows, {"a", "b", "c"});
    // With WAV output, the extraction is the only step, so the extract lambda is the only thing
    // that runs.
    batch->outputFormat = OutputFormat::Wav;  // nothing after the extraction
    StepTable steps = ProgramSteps(nullptr);
    int extracted = 0;
    steps.extract = [&](ConversionBatch& b) {
      b.CurrentJob().outputPath = "/out/" + b.CurrentJob().sourceName;
      // The first extraction succeeds. The second is the one that fails or cancels, and the third
      // must never start.
      if (++extracted < 2) return 1;
      b.cancelled = cancel;
      return cancel ? 1 : 0;
    };
    batch->kind = BatchKind::CdRip;
    RunBatch(*batch, steps);
    EXPECT_EQ(extracted, 2);
    EXPECT_EQ(windows.model.pane(), cancel ? BatchPane::Success : BatchPane::Error);
    EXPECT_EQ(windows.model.summary(), cancel ? "Aborted: 1 of 3 tracks done" : "");
    if (cancel) {
      // The cancelled job b set an outputPath and returned 1, yet only a counts as done.
      EXPECT_EQ(windows.model.successFiles(), std::vector<std::string>{"/out/a"});  // not b, cancelled
    }
  }
}

// Two jobs that would write one file: the second would replace what the first
// made. The batch is refused before any step runs, naming both and the file.
TEST(BatchWorker, JobsThatWouldWriteOneFileAreRefusedBeforeAnyStep) {
  // The three clashes are built differently. Equal artist and title under a rule with no track
  // number is one. "song.wav" and "song.WAV" in two folders both map to one output is another. One
  // file reached by two spellings of its path is the third.
  test::TempFolder temp;
  struct Case {
    const char* name;
    BatchKind kind;
    std::vector<ConversionJob> jobs;
    std::string rule;
    std::string clash;  // the log line's end
  } cases[] = {
      {"a rule without <number>", BatchKind::CdRip, {TrackJob(1, "Intro", "A"), TrackJob(2, "Intro", "A")},
       "<artist>\\<title>", "Intro and Intro would both be written to "},
      {"one name in two folders", BatchKind::EncodeMp3,
       {MakeFileJob(temp / "x/song.wav"), MakeFileJob(temp / "y/song.WAV")}, "", temp / "x/song.wav and "},
      {"one file twice", BatchKind::Normalize, {MakeFileJob(temp / "a.wav"), MakeFileJob(temp / "./a.wav")}, "",
       temp / "a.wav and "},
  };
  for (const Case& c : cases) {
    Windows windows(c.kind, static_cast<int>(c.jobs.size()));
    // RipBatch is only used to install the jobs. The kind set below replaces CdRip for the other
    // two cases.
    auto batch = RipBatch(windows, c.jobs);
    if (!c.rule.empty()) batch->settings.NamingRule = c.rule;
    int calls = 0;
    batch->kind = c.kind;
    RunBatch(*batch, CountingSteps(calls));
    EXPECT_EQ(calls, 0) << c.name;
    EXPECT_EQ(windows.model.pane(), BatchPane::Error) << c.name;
    ASSERT_EQ(windows.Log().size(), 1u) << c.name;
    EXPECT_NE(windows.Log()[0].find(c.clash), std::string::npos) << windows.Log()[0];
    // The failure reason is the whole log line without its time stamp and the space that follows
    // it.
    EXPECT_EQ(windows.model.failureReason(), test::AfterTimeStamp(windows.Log()[0]).substr(1)) << c.name;
    // The output folder stays empty, because nothing was written before the refusal.
    EXPECT_TRUE(test::FileNames(windows.output.Path()).empty()) << c.name;
  }
}

// Outputs that exist before the batch runs: it is refused before any step while
// nobody chose what to do about them; skipping drops exactly their jobs, and replacing
// runs every job.
TEST(BatchWorker, OutputsThatExistStopTheBatchUnlessTheUserChose) {
  struct Case {
    const char* name;
    std::optional<ExistingOutputs> choice;  // nothing: skip their jobs
    int steps;
  } cases[] = {{"asked nobody", ExistingOutputs::Refuse, 0}, {"overwrite", ExistingOutputs::Replace, 3},
               {"skip", std::nullopt, 1}};
  for (const Case& c : cases) {
    Windows windows(BatchKind::EncodeMp3, 3);
    test::TempFolder inputs;
    auto batch = FileBatch(windows, {inputs / "a.wav", inputs / "b.wav", inputs / "c.wav"});
    batch->kind = BatchKind::EncodeMp3;
    for (const char* name : {"a.MP3", "c.MP3"}) test::WriteWholeFile(windows.output / name, "earlier");
    // FindExistingOutputs pairs each output file that is already there with the index of its job.
    // Here that is a and c, at jobs 0 and 2.
    const ExistingOutputFiles existing = FindExistingOutputs(*batch, BatchKind::EncodeMp3);
    EXPECT_EQ(existing.files, (std::vector<std::string>{windows.output / "a.MP3", windows.output / "c.MP3"}));
    EXPECT_EQ(existing.jobs, (std::vector<size_t>{0, 2}));
    if (c.choice) {
      batch->existingOutputs = *c.choice;
    } else {
      // Skipping removes the jobs at those indexes from the batch, so only b is left to run.
      SkipExistingOutputs(*batch, existing);
      ASSERT_EQ(batch->jobs.size(), 1u);
      EXPECT_EQ(batch->jobs[0].sourceName, inputs / "b.wav");
    }
    int calls = 0;
    RunBatch(*batch, CountingSteps(calls));
    EXPECT_EQ(calls, c.steps) << c.name;
    // Only the refused case ends on the Error pane with a log line to check.
    if (c.steps != 0) continue;
    EXPECT_EQ(windows.model.pane(), BatchPane::Error);
    ASSERT_EQ(windows.Log().size(), 1u);
    EXPECT_EQ(test::AfterTimeStamp(windows.Log()[0]), " Error: 2 files already exist in " + std::filesystem::path(windows.output.Path()).parent_path().string() +
                                                          ", the first " + windows.output / "a.MP3" + "!");
  }
  // Normalizing rewrites its inputs on purpose: they are no outputs that exist.
  Windows windows(BatchKind::Normalize, 1);
  test::WriteWholeFile(windows.output / "a.wav", "input");
  // A normalize job writes back to its own input, so that input is not reported as an existing
  // output even though the file is there.
  EXPECT_TRUE(FindExistingOutputs(*FileBatch(windows, {windows.output / "a.wav"}), BatchKind::Normalize).empty());
}

TEST(BatchWorker, AnOutputFolderThatCannotTakeFilesFailsBeforeTheFirstTrack) {
  Windows windows(BatchKind::CdRip, 1);
  auto batch = RipBatch(windows, {TrackJob(1, "Song")});
  // The output path runs through a regular file, so the folder cannot be created or written, and
  // the system reports "Not a directory".
  test::WriteWholeFile(windows.output / "file", "not a folder");
  batch->settings.effectiveOutputFolder = windows.output / "file/out/";
  int calls = 0;
  batch->kind = BatchKind::CdRip;
  RunBatch(*batch, CountingSteps(calls));
  EXPECT_EQ(calls, 0);
  ASSERT_EQ(windows.Log().size(), 1u);
  EXPECT_EQ(test::AfterTimeStamp(windows.Log()[0]),
            " Error: Can't write into the output folder " + windows.output / "file/out/" + ": Not a directory!");
}

// Nobody would ever find a rip's temporary WAV file again, so it goes with its job
// however the job ends; the batch then names the tracks it did not do.
TEST(BatchWorker, ATemporaryWavGoesWithItsJobAlsoWhenEncodingFails) {
  Windows windows(BatchKind::CdRip, 3);
  auto batch = RipBatch(windows, {TrackJob(1, "One"), TrackJob(2, "Two"), TrackJob(3, "Three")});
  StepTable steps = ProgramSteps(nullptr);
  std::vector<std::string> temporaries;
  steps.extract = [&](ConversionBatch& b) {
    // Each extraction leaves a real file in the output folder, so the test can check afterwards
    // that it was removed.
    b.temporaryPath = windows.output / ("PW" + b.CurrentJob().sourceName);
    test::WriteWholeFile(b.temporaryPath, "samples");
    temporaries.push_back(b.temporaryPath);
    return 1;
  };
  // Encoding succeeds for the first job only. The second job's failure ends the batch, so the
  // third track is never extracted.
  steps.encodeMp3 = [](ConversionBatch& b) { return b.currentJob == 0 ? 1 : 0; };
  batch->kind = BatchKind::CdRip;
  RunBatch(*batch, steps);
  ASSERT_EQ(temporaries.size(), 2u);
  for (const std::string& path : temporaries) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  ASSERT_EQ(windows.Log().size(), 1u);
  // The replaced encode step logs nothing itself, so the only line is the one naming the track
  // that was not done.
  EXPECT_EQ(test::AfterTimeStamp(windows.Log()[0]), " Not done: Three");
}

// The batch window closes while the worker waits in a blocking send: the worker
// goes on to its end without a window and frees the batch; nothing it sent points
// into the batch.
TEST(BatchWorker, AWindowThatClosesDuringASendNeverHoldsTheWorker) {
  test::TempFolder temp;
  std::vector<std::string> files;
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
    files.push_back(temp / name);
    test::WriteWav(files.back(), std::vector<int16_t>(20000, 1000));
  }
  // One queue stands in for both windows, so closing it takes both away at once.
  MessageQueue window;
  auto batch = std::make_unique<ConversionBatch>();
  batch->progressWindow = &window;
  batch->mainWindow = &window;
  batch->settings.effectiveOutputFolder = temp.Path();
  for (const std::string& file : files) batch->jobs.push_back(MakeFileJob(file));

  BatchRunner runner;
  // Start returns true when it accepts the batch. It takes over the batch, so the test holds no
  // pointer into it afterwards.
  ASSERT_TRUE(runner.Start(std::move(batch), ProgramSteps(nullptr), 0));
  std::vector<WindowMessage> kept;
  // The messages are copied into kept before the queue closes. Reading their text later must not
  // depend on the batch, which the worker frees.
  ASSERT_TRUE(window.Deliver([&](const WindowMessage& m) { kept.push_back(m); }, 5s));
  window.Close();
  // Despite blocking sends to a closed queue, the worker must reach its end within 20 s.
  EXPECT_TRUE(runner.WaitFor(20s));
  runner.Wait();
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept[0].id, Message::JobPhase);
  EXPECT_EQ(kept[0].text, files[0]);
}

TEST(ThreadPriority, IndexesMapToNiceValuesAndOutOfRangeIsStoredBack) {
  struct Case {
    int32_t stored;
    int nice;
    int32_t after;
  } cases[] = {{0, 10, 0}, {1, 5, 1}, {2, 0, 2}, {3, -5, 3}, {4, -10, 4}, {5, 0, 2}, {-1, 0, 2}};
  for (Case c : cases) {
    int32_t priority = c.stored;
    EXPECT_EQ(NiceForThreadPriority(priority), c.nice) << c.stored;
    EXPECT_EQ(priority, c.after);
  }
}

TEST(BatchRunner, RunsTheWorkerAtItsPriorityAndRefusesASecondBatchMeanwhile) {
  Windows windows(BatchKind::Normalize, 1);
  auto batch = FileBatch(windows, {"x"});
  ManualResetEvent release;
  // The value −100 lies outside the nice range, so it still shows if the step never ran.
  int workerNice = -100;
  StepTable steps = ProgramSteps(nullptr);
  steps.normalize = [&](ConversionBatch&) {
    // On Linux, getpriority with PRIO_PROCESS and a thread id reads that single thread's nice
    // value.
    workerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    // Blocking here keeps the runner busy while the test tries to start a second batch.
    release.WaitFor(10s);
    return 1;
  };
  const int callerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  BatchRunner runner;
  // The third argument of Start becomes the worker thread's nice value, 19 here.
  ASSERT_TRUE(runner.Start(std::move(batch), steps, 19));
  EXPECT_TRUE(runner.IsRunning());

  Windows other(BatchKind::Normalize, 1);
  // A refused Start must send nothing to the refused batch's windows, which is checked below.
  EXPECT_FALSE(runner.Start(FileBatch(other, {"y"}), steps, 0));
  release.Set();
  runner.Wait();
  EXPECT_FALSE(runner.IsRunning());
  EXPECT_EQ(workerNice, 19);
  // Setting the worker's nice value must leave the calling thread's own value as it was.
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))), callerNice);  // only the worker moved
  EXPECT_EQ(windows.model.pane(), BatchPane::Success);
  EXPECT_TRUE(other.progress.Messages().empty());

  // Once the first batch has ended, the runner accepts a new batch.
  ASSERT_TRUE(runner.Start(FileBatch(other, {"y"}), steps, 5));
  runner.Wait();
  EXPECT_EQ(other.model.pane(), BatchPane::Success);
}

}  // namespace
}  // namespace sonvarek

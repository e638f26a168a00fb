/*
 * Tests RunBatch's parallel scheduling with stubbed steps. A StepTable from ProgramSteps has its
 * normalize, extract or encodeMp3 entry replaced by lambdas. Through shared atomics and a
 * mutex-guarded Watch, these record which jobs ran, on which threads and how many at once.
 * TestBatch builds a ConversionBatch of named jobs whose window messages go to two
 * RecordingMessageSinks, one for the progress window and one for the main window's log. After
 * RunBatch returns, tests read the single batch-end message, the per-job message streams and the
 * log lines. The JobMessageSink test first checks how a job's number is tagged into each line it
 * sends.
 */
#include "jobs/parallel_batch.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "jobs/batch_worker.h"
#include "jobs/job_log.h"
#include "jobs/job_message_sink.h"
#include "jobs/log_formats.h"
#include "platform/recording_message_sink.h"
#include "platform/ticks.h"
#include "support/temp_folder.h"

namespace sonvarek {
namespace {

using namespace std::chrono_literals;

TEST(JobMessageSink, TagsALogLineAfterItsTimeStampAndMarksEveryMessage) {
  const struct {
    std::string line;
    std::string tagged;
  } cases[] = {
      {"(2026-12-13 10:00:00) Encoding a.wav ...", "(2026-12-13 10:00:00) [03/12] Encoding a.wav ..."},
      {"[2026-12-13 10:00:00] Decode file a.mp3", "[2026-12-13 10:00:00] [03/12] Decode file a.mp3"},
      {"(2026-12-13 10:00:00) Error: disk full!\n", "(2026-12-13 10:00:00) [03/12] Error: disk full!\n"},
      {"no stamp", "[03/12] no stamp"},
  };
  RecordingMessageSink target;
  // Job index 2 of 12 shows as [03/12], one-based and zero-padded.
  JobMessageSink sink(&target, 2, 12);
  for (const auto& c : cases) {
    // The tag goes after a leading bracketed or parenthesised time stamp, or at the front when
    // there is none; a trailing newline is kept.
    EXPECT_EQ(TaggedLogLine(c.line, "[03/12] "), c.tagged);
    SendLogLine(sink, c.line);
    EXPECT_EQ(target.Messages().back().text, c.tagged);
  }
  // Messages other than log lines carry no text but are still marked with the sink's job.
  sink.Post({Message::EncodeProgress, 500, 10, {}});
  EXPECT_EQ(target.Messages().back().job, 2);
  EXPECT_EQ(target.Messages().back().text, "");
}

// What the steps of the jobs did, seen from all the workers at once.
struct Watch {
  std::atomic<int> running{0};
  std::atomic<int> mostRunning{0};
  std::mutex mutex;
  std::vector<size_t> started;
  std::set<std::thread::id> threads;

  void Enter(size_t job) {
    // Counts this job as running and raises mostRunning if the new count is higher. On failure
    // compare_exchange_weak reloads `most`, and the loop ends once any thread has stored a count
    // at least as high.
    const int now = ++running;
    int most = mostRunning.load();
    while (now > most && !mostRunning.compare_exchange_weak(most, now)) {
    }
    // Several workers push here at once, so the lock orders their writes.
    std::lock_guard lock(mutex);
    started.push_back(job);
    threads.insert(std::this_thread::get_id());
  }
  void Leave() { --running; }
  size_t Started() {
    // Polled from the test thread while workers run, hence the lock.
    std::lock_guard lock(mutex);
    return started.size();
  }
};

// A step that works `time` in small blocks, polling the cancel event as the real steps do.
int Work(ConversionBatch& batch, Watch& watch, std::chrono::milliseconds time) {
  watch.Enter(batch.JobNumber());
  // Works until the deadline in 2 ms slices and checks for a cancel before each, so a cancel ends
  // the step within about one slice.
  const auto end = SteadyClock::now() + time;
  while (SteadyClock::now() < end) {
    if (batch.StopIfCancelled()) break;
    batch.PostProgress(Message::EncodeProgress, 500, 0);
    std::this_thread::sleep_for(2ms);
  }
  // Set even when cancelled, so the batch, not the step, decides whether a job's file is listed.
  batch.CurrentJob().outputPath = batch.CurrentJob().sourceName + ".out";
  watch.Leave();
  // Always reports success; a cancel shows only through the batch's cancel event.
  return 1;
}

struct TestBatch {
  explicit TestBatch(BatchKind kind, size_t jobs, int workers) {
    batch.kind = kind;
    batch.progressWindow = &progress;
    batch.mainWindow = &main;
    // EncoderThreads sets how many jobs the batch runs at once.
    batch.settings.EncoderThreads = workers;
    batch.settings.effectiveOutputFolder = output.Path();
    for (size_t i = 0; i < jobs; ++i) {
      ConversionJob job;
      // Jobs are named job1, job2 and so on, with a zero-based trackIndex, matching the names the
      // tests expect in logs and file lists.
      job.sourceName = "job" + std::to_string(i + 1);
      job.trackIndex = static_cast<int32_t>(i);
      batch.jobs.push_back(job);
    }
  }
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    for (const WindowMessage& m : main.MessagesWithId(Message::LogLine)) lines.push_back(m.text);
    return lines;
  }
  bool Logged(const std::string& text) const {
    for (const std::string& line : Log()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  const BatchEnd& End() const {
    // Each batch must post exactly one end message, whether success or failure.
    std::vector<WindowMessage> ends = progress.MessagesWithId(Message::BatchSucceeded);
    for (const WindowMessage& m : progress.MessagesWithId(Message::BatchFailed)) ends.push_back(m);
    EXPECT_EQ(ends.size(), 1u);
    // The payload is kept in the mutable member so the returned reference outlives the local
    // vector.
    end = std::dynamic_pointer_cast<const BatchEnd>(ends.at(0).payload);
    return *end;
  }
  // Per job, its messages to the batch window in their order.
  std::map<int32_t, std::vector<WindowMessage>> ByJob() const {
    std::map<int32_t, std::vector<WindowMessage>> jobs;
    // Messages tied to no job, such as the batch end, land under key -1.
    for (const WindowMessage& m : progress.Messages()) jobs[m.job].push_back(m);
    return jobs;
  }

  test::TempFolder output;
  RecordingMessageSink progress;
  RecordingMessageSink main;
  ConversionBatch batch;
  mutable std::shared_ptr<const BatchEnd> end;
};

TEST(ParallelBatch, AFileBatchRunsAsManyJobsAtOnceAsAskedAndListsThemInOrder) {
  // Seven 40 ms jobs on three workers.
  TestBatch run(BatchKind::Normalize, 7, 3);
  Watch watch;
  StepTable steps = ProgramSteps(nullptr);
  steps.normalize = [&](ConversionBatch& batch) { return Work(batch, watch, 40ms); };
  RunBatch(run.batch, steps);

  // A peak of three and three distinct threads show the worker count is reached but never
  // exceeded.
  EXPECT_EQ(watch.mostRunning.load(), 3);
  EXPECT_EQ(watch.threads.size(), 3u);
  ASSERT_EQ(watch.started.size(), 7u);
  const BatchEnd& end = run.End();
  EXPECT_EQ(end.jobsDone, 7u);
  std::vector<std::string> expected;
  for (int i = 1; i <= 7; ++i) expected.push_back("job" + std::to_string(i) + ".out");
  // Output files are listed in job order, whatever order the workers finished in.
  EXPECT_EQ(end.files, expected);
  // Every job's messages are marked with it, from its start to its end.
  auto byJob = run.ByJob();
  for (int32_t job = 0; job < 7; ++job) {
    const std::vector<WindowMessage>& messages = byJob[job];
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages.front().wParam, Wire(JobPhaseCode::JobStarts));
    EXPECT_EQ(messages.front().text, "job" + std::to_string(job + 1));
    EXPECT_EQ(messages.back().id, Message::JobPhase);
    EXPECT_EQ(messages.back().wParam, Wire(JobPhaseCode::JobEnds));
    EXPECT_EQ(messages.back().lParam, Wire(JobEndCode::Done));
  }
  EXPECT_EQ(byJob[-1].size(), 1u);  // the batch's end only
  // A batch where every job succeeds writes no log line to the main window.
  EXPECT_TRUE(run.Log().empty());
}

// A failing job starts no further job; the one running beside it ends as it would alone,
// and the log says which jobs were done and which not.
TEST(ParallelBatch, AFailingJobStopsTheBatchFromStartingMoreAndTheOthersFinish) {
  // Six jobs on two workers; job index 1 fails at once while job 0 works for 150 ms.
  TestBatch run(BatchKind::Normalize, 6, 2);
  Watch watch;
  StepTable steps = ProgramSteps(nullptr);
  steps.normalize = [&](ConversionBatch& batch) {
    if (batch.JobNumber() != 1) return Work(batch, watch, 150ms);
    watch.Enter(1);
    batch.Log(FormatLogLine(logformat::kErrorCantOpenFile, std::string("job2")));
    watch.Leave();
    return 0;
  };
  RunBatch(run.batch, steps);

  // Only jobs 0 and 1 ever start: the failure comes long before job 0 finishes, so no worker takes
  // a third job.
  EXPECT_EQ(watch.started, (std::vector<size_t>{0, 1}));
  EXPECT_FALSE(run.progress.MessagesWithId(Message::BatchFailed).empty());
  const BatchEnd& end = run.End();
  EXPECT_EQ(end.failure, "Error: can't open file job2!");
  // Job 0 still completes and counts as done.
  EXPECT_EQ(end.jobsDone, 1u);
  // The failing job's error carries its tag, while the batch's summary lines follow the time stamp
  // untagged.
  EXPECT_TRUE(run.Logged(") [02/06] Error: can't open file job2!"));
  EXPECT_TRUE(run.Logged(") Done: job1"));
  EXPECT_TRUE(run.Logged(") Not done: job3, job4, job5, job6"));
  EXPECT_EQ(run.ByJob()[1].back().lParam, Wire(JobEndCode::Failed));
}

// Every running job stops at its next block, well within a second, and the files of the
// jobs done before are the only ones listed.
TEST(ParallelBatch, ACancelStopsEveryRunningJobAtOnce) {
  // Job 0 takes 10 ms; every later job would run a minute unless cancelled.
  TestBatch run(BatchKind::Normalize, 5, 2);
  Watch watch;
  StepTable steps = ProgramSteps(nullptr);
  steps.normalize = [&](ConversionBatch& batch) {
    return Work(batch, watch, batch.JobNumber() == 0 ? 10ms : std::chrono::milliseconds(60000));
  };
  // RunBatch blocks until the batch ends, so it runs on its own thread while this one cancels.
  std::thread worker([&] { RunBatch(run.batch, steps); });
  while (watch.Started() < 3) std::this_thread::sleep_for(1ms);  // job 1 done, 2 and 3 running
  // Gives the two running jobs time to be inside their work loops.
  std::this_thread::sleep_for(20ms);
  const auto cancelled = SteadyClock::now();
  run.batch.cancelEvent->Set();
  // A cancelled batch still ends with BatchSucceeded, its BatchEnd marked cancelled.
  ASSERT_TRUE(run.progress.WaitFor(Message::BatchSucceeded, 5000ms));
  // Timed from the cancel itself, well inside the wait's 5 s limit.
  EXPECT_LT(SteadyClock::now() - cancelled, 1s);
  worker.join();

  const BatchEnd& end = run.End();
  EXPECT_TRUE(end.cancelled);
  EXPECT_EQ(end.jobsDone, 1u);
  EXPECT_EQ(end.files, std::vector<std::string>{"job1.out"});
  // Each running job that was cancelled logs the cancel under its own tag.
  EXPECT_TRUE(run.Logged(") [02/05] User canceled the operation."));
  EXPECT_TRUE(run.Logged(") [03/05] User canceled the operation."));
  EXPECT_TRUE(run.Logged(") Done: job1"));
  EXPECT_TRUE(run.Logged(") Not done: job2, job3, job4, job5"));
}

// The drive is read by one reader, track after track in the batch's order, while the
// tracks read are encoded side by side; no more than encoders + 1 tracks are between
// their reading and their encoding's end, and every temporary WAV file goes.
TEST(ParallelBatch, ARipReadsInOrderOnOneThreadAndEncodesSideBySide) {
  // A CD rip of eight tracks with two encoders; temporary files go to the output folder so the
  // final check sees any left over.
  TestBatch run(BatchKind::CdRip, 8, 2);
  run.batch.settings.temporaryFolder = run.output.Path();
  Watch encoding;
  std::mutex mutex;
  std::vector<size_t> read;
  std::set<std::thread::id> readers;
  std::atomic<int> inFlight{0};
  std::atomic<int> mostInFlight{0};
  StepTable steps = ProgramSteps(nullptr);
  steps.extract = [&](ConversionBatch& batch) {
    // inFlight rises when a track is read and falls when its encoding ends, so its peak bounds how
    // far reading runs ahead of encoding.
    mostInFlight = std::max(mostInFlight.load(), ++inFlight);
    {
      std::lock_guard lock(mutex);
      read.push_back(batch.JobNumber());
      readers.insert(std::this_thread::get_id());
    }
    // Each read leaves a temporary file that the encode step checks for and the batch must delete.
    batch.temporaryPath = run.output / ("PW" + std::to_string(batch.JobNumber()));
    test::WriteWholeFile(batch.temporaryPath, "wav");
    std::this_thread::sleep_for(5ms);
    return 1;
  };
  steps.encodeMp3 = [&](ConversionBatch& batch) {
    EXPECT_TRUE(std::filesystem::exists(batch.temporaryPath));
    const int result = Work(batch, encoding, 40ms);
    --inFlight;
    return result;
  };
  RunBatch(run.batch, steps);

  // Tracks are read strictly in batch order, all on one thread.
  EXPECT_EQ(read, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(readers.size(), 1u);
  EXPECT_EQ(encoding.mostRunning.load(), 2);
  // With two encoders, at most three tracks are ever read but not yet encoded.
  EXPECT_LE(mostInFlight.load(), 3);
  EXPECT_EQ(run.End().jobsDone, 8u);
  // The only files written here are the temporary ones, so an empty folder shows each was removed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(run.output.Path()), {}), 0);
}

// After a track's encoding fails no further track is read; those already read are
// encoded, and a cancel drops the tracks read but not yet encoded with their files.
TEST(ParallelBatch, ARipStopsReadingAfterAFailureAndDropsReadTracksOnCancel) {
  // Runs once with an encode failure and once with a cancel, both raised by track 0.
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel);
    TestBatch run(BatchKind::CdRip, 8, 2);
    std::atomic<int> readCount{0};
    StepTable steps = ProgramSteps(nullptr);
    steps.extract = [&](ConversionBatch& batch) {
      ++readCount;
      batch.temporaryPath = run.output / ("PW" + std::to_string(batch.JobNumber()));
      test::WriteWholeFile(batch.temporaryPath, "wav");
      return 1;
    };
    steps.encodeMp3 = [&](ConversionBatch& batch) {
      if (batch.JobNumber() == 0) {
        if (cancel) {
          batch.cancelEvent->Set();
          return batch.StopIfCancelled() ? 1 : 0;
        }
        batch.Log(FormatLogLine(logformat::kErrorEncodeChunk));
        return 0;
      }
      std::this_thread::sleep_for(30ms);
      batch.CurrentJob().outputPath = batch.CurrentJob().sourceName;
      return 1;
    };
    RunBatch(run.batch, steps);

    // Reading stops after track 0's result, so with two encoders no more than three tracks are
    // read.
    EXPECT_LE(readCount.load(), 3);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(run.output.Path()), {}), 0);
    const BatchEnd& end = run.End();
    EXPECT_EQ(end.cancelled, cancel);
    if (cancel) {
      // On cancel, tracks read but not encoded are dropped, so none counts as done and all eight
      // are listed as not done.
      EXPECT_EQ(end.jobsDone, 0u);
      EXPECT_TRUE(run.Logged(") Not done: job1, job2, job3, job4, job5, job6, job7, job8"));
    } else {
      EXPECT_EQ(end.failure, "Error: Encoder function beEncodeChunk() failed!");
      // Every track read, except the failed first one, was still encoded and counts as done.
      EXPECT_EQ(end.jobsDone, static_cast<size_t>(readCount.load() - 1));
    }
  }
}

}  // namespace
}  // namespace sonvarek

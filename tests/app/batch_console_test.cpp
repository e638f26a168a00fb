#include "app/batch_console.h"

#include <gtest/gtest.h>

#include <sstream>

namespace sonvarek {
namespace {

// What a terminal shows after `bytes`, row by row: text, CR, LF and the two sequences
// the console moves and clears with; any other sequence fails the test.
std::vector<std::string> Screen(const std::string& bytes) {
  std::vector<std::string> rows(1);
  size_t row = 0;
  size_t column = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      column = 0;
      if (++row == rows.size()) rows.emplace_back();
    } else if (c == '\033') {
      size_t end = bytes.find_first_not_of("0123456789", i + 2);
      EXPECT_EQ(bytes[i + 1], '[');
      const size_t count = end > i + 2 ? std::stoul(bytes.substr(i + 2, end - i - 2)) : 1;
      if (bytes[end] == 'A') {
        EXPECT_LE(count, row) << "moved above the screen";
        row -= std::min(count, row);
      } else if (bytes[end] == 'K') {
        rows[row].resize(std::min(column, rows[row].size()));
      } else {
        ADD_FAILURE() << "unexpected sequence " << bytes.substr(i + 1, end - i);
      }
      i = end;
    } else {
      if (rows[row].size() <= column) rows[row].resize(column + 1, ' ');
      rows[row][column++] = c;
    }
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

using Lines = std::vector<std::string>;

// A model and the console drawing it, fed as the batch run feeds them.
struct ConsoleRun {
  ConsoleRun(BatchKind kind, int total, bool terminal, int columns = 0)
      : model(kind, total, 1, [] { return int64_t{0}; }), console(out, terminal, columns) {
    model.Initialise();
  }
  void Feed(int job, WindowMessage message) {
    message.job = job;
    model.Handle(message);
    console.ModelChanged(model, message.id == Message::EncodeProgress || message.id == Message::ExtractProgress);
  }
  // A file job's start and its encoding's.
  void StartEncoding(int job, const std::string& name) {
    Feed(job, {Message::JobPhase, Wire(JobPhaseCode::JobStarts), 0, name});
    Feed(job, {Message::EncodePhase, Wire(EncoderCode::Mp3), 0, name});
  }
  void Log(const std::string& line) { console.LogLine(line, model); }
  void End() {
    model.Handle({Message::BatchSucceeded, 0, 0, {}, std::make_shared<BatchEnd>()});
    console.ModelChanged(model, false);
    console.Finished(model);
  }

  std::ostringstream out;
  BatchWindowModel model;
  BatchConsole console;
};

constexpr int64_t kStarts = Wire(JobPhaseCode::JobStarts);
constexpr int64_t kEnds = Wire(JobPhaseCode::JobEnds);
constexpr int64_t kMp3 = Wire(EncoderCode::Mp3);

// Under the progress line a line per running job, redrawn in place: a log line goes
// above the block, a job that ends leaves no line behind, and the end text replaces
// the block. Names are printed with their control characters escaped.
TEST(BatchConsole, OnATerminalEachRunningJobHasALineUnderTheProgressLine) {
  ConsoleRun run(BatchKind::EncodeMp3, 3, true);
  run.StartEncoding(0, "a.wav");
  run.StartEncoding(1, "b\x1b[2J.wav");
  run.Feed(0, {Message::EncodeProgress, 420, 4200, {}});
  run.Feed(1, {Message::EncodeProgress, 500, 1000, {}});
  const std::string status =
      "Encoding(02/03): b\\x1b[2J.wav  [##########..............] 42.0%  00:04 / 00:10  whole batch 30.6%";
  EXPECT_EQ(Screen(run.out.str()), (Lines{status, "  [01] Encoding WAV to MP3  42.0%  a.wav",
                                          "  [02] Encoding WAV to MP3  50.0%  b\\x1b[2J.wav"}));

  run.Log("a line of the log\n");
  run.Feed(1, {Message::JobPhase, kEnds, Wire(JobEndCode::Done), "b"});
  EXPECT_EQ(Screen(run.out.str()),
            (Lines{"a line of the log", "Encoding(02/03): b\\x1b[2J.wav  [##########..............] 42.0%  00:04 / "
                                        "00:10  whole batch 47.3%",
                   "  [01] Encoding WAV to MP3  42.0%  a.wav"}));

  run.Feed(2, {Message::JobPhase, kStarts, 0, "c.wav"});
  run.Feed(0, {Message::JobPhase, kEnds, Wire(JobEndCode::Failed), "a.wav"});
  run.Feed(2, {Message::EncodePhase, kMp3, 0, "c.wav"});
  EXPECT_EQ(Screen(run.out.str()).back(), "  [03] Encoding WAV to MP3   0.0%  c.wav");
  EXPECT_EQ(Screen(run.out.str()).size(), 3u);
  run.End();
  EXPECT_EQ(Screen(run.out.str()), (Lines{"a line of the log", "Finished"}));
}

// A batch of one job at a time draws its single line exactly as it always has.
TEST(BatchConsole, OnATerminalOneJobAtATimeKeepsItsSingleLine) {
  ConsoleRun run(BatchKind::EncodeMp3, 1, true);
  run.Feed(-1, {Message::JobPhase, kStarts, 0, "a.wav"});
  run.Log("line");
  run.End();
  const std::string status = "Encoding(01/01): a.wav  [........................] 0.0%  00:00 / 00:00  whole batch 0.0%";
  EXPECT_EQ(run.out.str(), "\r\033[K" + status + "\r\033[Kline\n\r\033[K" + status + "\r\033[KFinished\n");
}

// Lines wider than the terminal would wrap, and a wrapped block cannot be redrawn in
// place: each is cut short of the last column, wide characters counted twice.
TEST(BatchConsole, OnATerminalLinesAreCutToItsWidth) {
  ConsoleRun run(BatchKind::EncodeMp3, 2, true, 40);
  run.Feed(0, {Message::JobPhase, kStarts, 0, "日本語の曲"});
  EXPECT_EQ(Screen(run.out.str()),
            (Lines{"Encoding(01/02): 日本語の曲  [.........", "  [01] Encoding WAV to MP3   0.0%  日本"}));
}

// Without a terminal: the title when a job starts, and for each job a line at each
// quarter of its phase, tagged with its number.
TEST(BatchConsole, WithoutATerminalEachJobsQuartersAreTaggedLines) {
  ConsoleRun run(BatchKind::EncodeMp3, 2, false);
  run.StartEncoding(0, "a.wav");
  run.StartEncoding(1, "b\x1b.wav");
  run.Feed(0, {Message::EncodeProgress, 100, 1000, {}});
  run.Feed(1, {Message::EncodeProgress, 200, 1000, {}});
  run.Log("a line of the log");
  run.Feed(0, {Message::EncodeProgress, 600, 6000, {}});
  run.Feed(1, {Message::JobPhase, kEnds, Wire(JobEndCode::Done), "b\x1b.wav"});
  run.Feed(0, {Message::EncodeProgress, 1000, 10000, {}});
  run.End();
  EXPECT_EQ(run.out.str(),
            "Encoding(01/02): a.wav\n"
            "Encoding(02/02): b\\x1b.wav\n"
            "  [01] Encoding WAV to MP3 10.0%  00:01 / 00:10  whole batch 5.0%\n"
            "  [02] Encoding WAV to MP3 0.0%  00:00 / 00:00  whole batch 5.0%\n"
            "a line of the log\n"
            "  [01] Encoding WAV to MP3 60.0%  00:06 / 00:10  whole batch 40.0%\n"
            "  [01] Encoding WAV to MP3 100.0%  00:10 / 00:10  whole batch 100.0%\n"
            "Finished\n");
}

}  // namespace
}  // namespace sonvarek

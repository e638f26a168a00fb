#include "app/batch_console.h"

#include <algorithm>
#include <ostream>
#include <string_view>
#include <sys/ioctl.h>
#include <unistd.h>

#include "app/cli_command.h"
#include "app/interrupt_catcher.h"
#include "core/escaped_text.h"
#include "core/settings_store.h"
#include "core/string_table.h"
#include "core/text_format.h"
#include "core/utf8_text.h"
#include "session/batch_session.h"

namespace sonvarek {
namespace {

std::string Bar(int percent) {
  constexpr int kWidth = 24;
  int filled = percent * kWidth / 100;
  if (filled < 0) filled = 0;
  if (filled > kWidth) filled = kWidth;
  return "[" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(kWidth - filled), '.') +
         "]";
}

const ProgressPane& VisiblePane(const BatchWindowModel& model) {
  return model.pane() == BatchPane::EncodeProgress ? model.encodePane() : model.extractPane();
}

// "whole batch 40.0%, 01:20 left", the time once there is enough to estimate it.
std::string WholeBatch(const BatchWindowModel& model) {
  const BatchProgressLine& line = model.batchLine();
  std::string text = FormatText(text::kConsoleWholeBatch, line.percentText);
  if (!line.timeLeft.empty()) text += FormatText(text::kConsoleTimeLeft, line.timeLeft);
  return text;
}

// "Encoding WAV to MP3 50.0%  00:10 / 00:20  whole batch 40.0%, 01:20 left"
std::string ProgressLine(const std::string& groupText, const std::string& percentText, const std::string& elapsed,
                         const std::string& estimated, const BatchWindowModel& model) {
  return groupText + ' ' + percentText + "  " + elapsed + " / " + estimated + "  " + WholeBatch(model);
}

// `line` cut to fit in fewer than `columns` columns: a line that fills the last column
// leaves some terminals' cursor on the next line.
std::string FitColumns(const std::string& line, int columns) {
  int used = 0;
  size_t position = 0;
  while (position < line.size()) {
    const size_t length = std::max<size_t>(Utf8CharacterLength(line, position), 1);
    // The wide scripts are all among the characters of three bytes and more; counting
    // the narrow ones there wide too only cuts a line a little early.
    used += length >= 3 ? 2 : 1;
    if (used >= columns) break;
    position += length;
  }
  return line.substr(0, position);
}

// The width of the terminal on `descriptor`, 0 when it has none.
int TerminalColumns(int descriptor) {
  winsize size{};
  if (ioctl(descriptor, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace

// Log lines and titles carry disc texts, which may hold terminal escape sequences.
void BatchConsole::LogLine(const std::string& line, const BatchWindowModel& model) {
  Paint({});
  const bool ended = !line.empty() && line.back() == '\n';
  err_ << EscapeControlCharacters(std::string_view(line).substr(0, line.size() - (ended ? 1 : 0))) << '\n';
  if (terminal_) Draw(model, false);
}

void BatchConsole::ModelChanged(const BatchWindowModel& model, bool progressChanged) { Draw(model, progressChanged); }

void BatchConsole::Draw(const BatchWindowModel& model, bool progressChanged) {
  if (model.pane() == BatchPane::Error || model.pane() == BatchPane::Success) return;
  if (terminal_) return DrawBlock(model);
  if (model.title() != lastTitle_) {
    lastTitle_ = model.title();
    lastQuarter_ = -1;
    err_ << EscapeControlCharacters(model.title()) << '\n';
  }
  if (model.runningJobs().empty()) {
    PrintQuarters(model, progressChanged);
  } else if (progressChanged) {
    PrintJobQuarters(model);
  }
}

void BatchConsole::DrawBlock(const BatchWindowModel& model) {
  const ProgressPane& pane = VisiblePane(model);
  std::vector<std::string> lines;
  lines.push_back(EscapeControlCharacters(model.title()) + "  " + Bar(pane.barPercent) + ' ' + pane.percentText + "  " +
                  pane.elapsed + " / " + pane.estimated + "  " + WholeBatch(model));
  // The phases padded to one width, so that the percents stand in a column.
  int groupWidth = 0;
  for (const RunningJobLine& job : model.runningJobs()) {
    groupWidth = std::max(groupWidth, static_cast<int>(job.groupText.size()));
  }
  for (const RunningJobLine& job : model.runningJobs()) {
    lines.push_back(FormatText(text::kConsoleRunningJob, job.number, groupWidth, job.groupText, job.percentText,
                               EscapeControlCharacters(job.name)));
  }
  if (columns_ > 0) {
    for (std::string& line : lines) line = FitColumns(line, columns_);
  }
  Paint(lines);
}

// Without a terminal, a line at each quarter is enough to follow a long file.
void BatchConsole::PrintQuarters(const BatchWindowModel& model, bool progressChanged) {
  const ProgressPane& pane = VisiblePane(model);
  int quarter = pane.barPercent / 25;
  if (progressChanged && quarter != lastQuarter_) {
    lastQuarter_ = quarter;
    err_ << "  " << ProgressLine(pane.groupText, pane.percentText, pane.elapsed, pane.estimated, model) << '\n';
  }
}

// The same for each running job, its lines tagged with its number: the progress
// message may be any job's, so each is checked against the quarter it last printed.
void BatchConsole::PrintJobQuarters(const BatchWindowModel& model) {
  std::vector<PrintedQuarter> printed;
  for (const RunningJobLine& job : model.runningJobs()) {
    PrintedQuarter now{job.number, job.groupText, job.barPercent / 25};
    auto before = std::find_if(jobQuarters_.begin(), jobQuarters_.end(),
                               [&](const PrintedQuarter& p) { return p.number == job.number; });
    if (before == jobQuarters_.end() || before->groupText != now.groupText || before->quarter != now.quarter) {
      err_ << "  " << FormatText(text::kConsoleJobTag, job.number)
           << ProgressLine(job.groupText, job.percentText, job.elapsed, job.estimated, model) << '\n';
    }
    printed.push_back(std::move(now));
  }
  jobQuarters_ = std::move(printed);
}

// Redraws the block in place: up to its first line, each line cleared and written, the
// lines the old block had beyond the new one cleared, and back to the new block's last
// line. No lines: the old block cleared, the cursor at the head of its first line.
void BatchConsole::Paint(const std::vector<std::string>& lines) {
  const size_t rows = std::max(lines.size(), drawnLines_);
  if (rows == 0) return;
  err_ << '\r';
  if (drawnLines_ > 1) err_ << "\033[" << drawnLines_ - 1 << 'A';
  for (size_t i = 0; i < rows; ++i) {
    if (i > 0) err_ << '\n';
    err_ << "\033[K";
    if (i < lines.size()) err_ << lines[i];
  }
  const size_t back = rows - std::max<size_t>(lines.size(), 1);
  if (back > 0) err_ << "\033[" << back << 'A';
  drawnLines_ = lines.size();
  err_ << std::flush;
}

void BatchConsole::Finished(const BatchWindowModel& model) {
  Paint({});
  if (model.failed()) {
    err_ << text::kErrorPaneText << '\n' << std::flush;
  } else {
    err_ << (model.summary().empty() ? model.title() : model.summary()) << '\n' << std::flush;
  }
}

int RunBatchOnConsole(std::unique_ptr<ConversionBatch> batch, UserNotice& notice, std::ostream& err,
                      std::vector<std::string>* producedFiles) {
  const bool terminal = isatty(STDERR_FILENO) == 1;
  BatchConsole console(err, terminal, terminal ? TerminalColumns(STDERR_FILENO) : 0);
  InterruptCatcher interrupt;
  BatchRunOutcome outcome = RunBatchToEnd(std::move(batch), console, notice, [&] { return interrupt.Interrupted(); });
  if (outcome.end == BatchRunEnd::Cancelled) return kExitCancelled;
  if (outcome.end == BatchRunEnd::Failed) return kExitFailed;
  for (const std::string& file : outcome.files) err << "  " << file << '\n';
  if (producedFiles != nullptr) *producedFiles = std::move(outcome.files);
  if (outcome.end == BatchRunEnd::Doubtful) {
    TellUser(err, FormatText(text::kCliRipDoubtful, outcome.ripLogPath));
    return kExitFailed;
  }
  return kExitOk;
}

bool MayWriteOutputs(ConversionBatch& batch, bool overwrite, std::ostream& err) {
  const std::string refusal = RefusalOfExistingOutputs(batch, overwrite);
  if (!refusal.empty()) TellUser(err, refusal);
  return refusal.empty();
}

int RunFileBatchOnConsole(BatchKind kind, const std::vector<std::string>& files, const FileBatchOverrides& overrides,
                          const CommandContext& context) {
  StreamNotice notice(context.err);
  const PlatformFolders folders = SystemFolders(context.home);
  Settings settings = LoadSettings(folders, notice, OutputFolderAtLoad::Leave);
  if (kind != BatchKind::Normalize && overrides.outputFolder.empty()) MakeOutputFolder(settings, folders, notice);
  std::string refusal;
  if (!ApplyFileBatchOverrides(overrides, settings, &refusal)) {
    TellUser(context.err, refusal);
    return kExitFailed;
  }
  std::unique_ptr<ConversionBatch> batch = MakeFileBatch(kind, files, settings);
  if (!MayWriteOutputs(*batch, overrides.overwrite, context.err)) return kExitFailed;
  return RunBatchOnConsole(std::move(batch), notice, context.err);
}

}  // namespace sonvarek

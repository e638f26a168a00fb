#include "app/batch_console.h"

#include <ostream>
#include <string_view>
#include <unistd.h>

#include "app/cli_command.h"
#include "app/interrupt_catcher.h"
#include "core/escaped_text.h"
#include "core/settings_store.h"
#include "core/string_table.h"
#include "core/text_format.h"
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

}  // namespace

// Log lines and titles carry disc texts, which may hold terminal escape sequences.
void BatchConsole::LogLine(const std::string& line, const BatchWindowModel& model) {
  if (lineOpen_) err_ << "\r\033[K";
  const bool ended = !line.empty() && line.back() == '\n';
  err_ << EscapeControlCharacters(std::string_view(line).substr(0, line.size() - (ended ? 1 : 0))) << '\n';
  lineOpen_ = false;
  if (terminal_) Draw(model, false);
}

void BatchConsole::ModelChanged(const BatchWindowModel& model, bool progressChanged) { Draw(model, progressChanged); }

void BatchConsole::Draw(const BatchWindowModel& model, bool progressChanged) {
  if (model.pane() == BatchPane::Error || model.pane() == BatchPane::Success) return;
  const ProgressPane& pane = VisiblePane(model);
  if (terminal_) {
    err_ << "\r\033[K" << EscapeControlCharacters(model.title()) << "  " << Bar(pane.barPercent) << ' ' << pane.percentText << "  "
         << pane.elapsed << " / " << pane.estimated << "  " << WholeBatch(model) << std::flush;
    lineOpen_ = true;
    return;
  }
  if (model.title() != lastTitle_) {
    lastTitle_ = model.title();
    lastQuarter_ = -1;
    err_ << EscapeControlCharacters(model.title()) << '\n';
  }
  // Without a terminal, a line at each quarter is enough to follow a long file.
  int quarter = pane.barPercent / 25;
  if (progressChanged && quarter != lastQuarter_) {
    lastQuarter_ = quarter;
    err_ << "  " << pane.groupText << ' ' << pane.percentText << "  " << pane.elapsed << " / " << pane.estimated
         << "  " << WholeBatch(model) << '\n';
  }
}

void BatchConsole::Finished(const BatchWindowModel& model) {
  if (lineOpen_) err_ << "\r\033[K";
  lineOpen_ = false;
  if (model.failed()) {
    err_ << text::kErrorPaneText << '\n' << std::flush;
  } else {
    err_ << (model.summary().empty() ? model.title() : model.summary()) << '\n' << std::flush;
  }
}

int RunBatchOnConsole(std::unique_ptr<ConversionBatch> batch, UserNotice& notice, std::ostream& err,
                      std::vector<std::string>* producedFiles) {
  BatchConsole console(err, isatty(STDERR_FILENO) == 1);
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

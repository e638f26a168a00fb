#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/cli_command.h"
#include "session/batch_run.h"
#include "session/run_overrides.h"

namespace sonvarek {

// The batch window of the command line: draws the model on the error stream with the
// log lines between. On a terminal a block redrawn in place: a progress line, and under
// it a line per running job of a batch that runs jobs side by side. Otherwise plain
// lines: the title as it changes and a line at each quarter of a phase, tagged with
// its job in such a batch.
class BatchConsole final : public BatchView {
 public:
  // `columns`: the terminal's width, to which each line of the block is cut, since a
  // line that wraps could not be redrawn in place; 0 when unknown.
  BatchConsole(std::ostream& err, bool terminal, int columns = 0)
      : err_(err), terminal_(terminal), columns_(columns) {}

  void LogLine(const std::string& line, const BatchWindowModel& model) override;
  void ModelChanged(const BatchWindowModel& model, bool progressChanged) override;
  void Finished(const BatchWindowModel& model) override;

 private:
  void Draw(const BatchWindowModel& model, bool progressChanged);
  void DrawBlock(const BatchWindowModel& model);
  void PrintQuarters(const BatchWindowModel& model, bool progressChanged);
  void PrintJobQuarters(const BatchWindowModel& model);
  void Paint(const std::vector<std::string>& lines);

  // The quarter of a job's phase last printed.
  struct PrintedQuarter {
    int number = 0;
    std::string groupText;
    int quarter = -1;
  };

  std::ostream& err_;
  bool terminal_;
  int columns_;
  std::string lastTitle_;
  int lastQuarter_ = -1;
  std::vector<PrintedQuarter> jobQuarters_;
  size_t drawnLines_ = 0;  // of the block on the terminal, the cursor on its last
};

// Runs a batch as the windows would, drawing it on `err`. Ctrl+C, SIGTERM and SIGHUP
// cancel it. Returns the exit status: 0 after the success pane, 1 after the error pane
// or after a rip whose files were all made but whose log reports suspicious positions or
// sectors made silence (said on `err`), 130 after a cancel. `producedFiles`, when given,
// receives the success pane's file list.
int RunBatchOnConsole(std::unique_ptr<ConversionBatch> batch, UserNotice& notice, std::ostream& err,
                      std::vector<std::string>* producedFiles = nullptr);

// A run replaces no file unless asked to: false, after naming the first of the
// batch's outputs that exist and their count, when there are any and `overwrite` is
// not given; with it, the batch replaces them.
bool MayWriteOutputs(ConversionBatch& batch, bool overwrite, std::ostream& err);

// A file batch of `kind` with the settings of the program folder and `overrides` for
// this run, on the console: 1 after telling that the output folder cannot be made.
int RunFileBatchOnConsole(BatchKind kind, const std::vector<std::string>& files, const FileBatchOverrides& overrides,
                          const CommandContext& context);

}  // namespace sonvarek

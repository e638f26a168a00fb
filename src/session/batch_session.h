#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/batch_worker.h"
#include "jobs/conversion_batch.h"
#include "jobs/mp3_encoder_library.h"
#include "session/disc_session.h"

namespace sonvarek {

// The absolute, normal form of a path the user gave (as it is when that fails).
std::string AbsolutePath(std::string_view path);

// Makes `folder` (absolute, so that play lists and file lists name the files made
// wherever they are read) the output folder of this run, creating it. False when it
// cannot be made; the settings are then unchanged and `refusal` (when given) says
// which folder and why.
bool UseOutputFolder(Settings& settings, std::string_view folder, std::string* refusal = nullptr);

// A file batch of `kind` (encode, decode, normalize): one job per file in the order
// given, each path absolute, with a copy of `settings`.
std::unique_ptr<ConversionBatch> MakeFileBatch(BatchKind kind, const std::vector<std::string>& files,
                                               const Settings& settings);

// The batch that a file given to the desktop program (on its command line, or dropped
// on its window) joins, by its name's suffix in any case: WAV files are encoded to MP3;
// MPEG, FLAC, Ogg Vorbis and Opus files are decoded to WAV. Nothing for any other name.
std::optional<BatchKind> BatchKindForFile(std::string_view path);

// A rip of the tracks checked in the session's list, in list order, from its drive,
// with a copy of `settings`. Nothing when no track is checked or no drive is open
// (the caller shows text::kSelectOneItem).
std::unique_ptr<ConversionBatch> MakeRipBatch(DiscSession& session, const Settings& settings);

// The desktop program's way with outputs of `batch` that exist already: asks through
// `notice` ("3 files already exist in FOLDER, the first FILE": Overwrite / Skip those
// tracks / Cancel) before anything is read, and settles the batch by the answer
// (replace them, or drop their jobs and keep a rip's earlier log and CUE sheet).
// Asks nothing when none exists. False when the batch is not to run: cancelled, or
// nothing left to do after skipping.
bool SettleExistingOutputs(ConversionBatch& batch, UserNotice& notice);

// The command line's way: with `overwrite` the batch replaces them; otherwise the text
// that refuses the run when any exists (empty when none does).
std::string RefusalOfExistingOutputs(ConversionBatch& batch, bool overwrite);

// Runs the program's batches, one at a time, each on its worker thread at the nice
// value of its ThreadPriority setting, with the program's step table made once.
// The batch's end reaches the batch window as its BatchSucceeded/BatchFailed
// message (the files made travel with it as a value).
class BatchController {
 public:
  explicit BatchController(const Mp3EncoderLibrary& library);

  // Starts the batch with these windows. False (the batch dropped unstarted) while
  // an earlier batch still runs.
  bool Start(std::unique_ptr<ConversionBatch> batch, MessageSink& batchWindow, MessageSink& mainWindow);
  // The Abort button: the running batch stops at its next cancel check.
  void Cancel();
  bool CancelRequested() const;
  bool IsRunning() const { return runner_.IsRunning(); }
  // Waits at most `timeout` for the running batch to end; true when none runs.
  bool WaitFor(std::chrono::milliseconds timeout) { return runner_.WaitFor(timeout); }
  void Wait() { runner_.Wait(); }

 private:
  StepTable steps_;
  BatchRunner runner_;
  std::shared_ptr<ManualResetEvent> cancel_;
};

}  // namespace sonvarek

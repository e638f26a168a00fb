#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "core/settings.h"
#include "core/window_messages.h"
#include "jobs/rip_hooks.h"
#include "platform/disk_space.h"
#include "platform/manual_reset_event.h"
#include "platform/message_sink.h"
#include "platform/staged_file.h"

namespace sonvarek {

class LoudnessMeter;
class Mp3EncoderLibrary;

// What a batch does with its jobs.
enum class BatchKind {
  CdRip,      // extract each checked track, then encode it in the output format
  EncodeMp3,  // WAV files to MP3
  EncodeOgg,  // WAV files to Ogg Vorbis
  EncodeFlac, // WAV files to FLAC
  EncodeOpus, // WAV files to Opus
  Decode,     // MP3, FLAC, Ogg Vorbis and Opus files to WAV
  Normalize,  // WAV files normalized in place
};

// What a batch does about an output file that exists before it writes it.
enum class ExistingOutputs {
  Refuse,   // the batch fails before it reads anything, and a file that appears later is kept
  Replace,  // the user chose to overwrite them
  Keep,     // the user chose to skip them: their jobs were dropped, and earlier end files of a
            // rip (its log and CUE sheet) are kept rather than replaced by a partial rip's
};

// One batch of jobs, shared by its creator, the worker and the steps. The worker
// owns it once started and releases it (and the jobs) when the batch ends.
struct ConversionBatch {
  BatchKind kind = BatchKind::Normalize;
  OutputFormat outputFormat = OutputFormat::Mp3;  // of a rip, fixed when the batch is made
  MessageSink* progressWindow = nullptr;  // the batch window: phases and progress
  MessageSink* mainWindow = nullptr;      // log lines and the selected track row
  std::string temporaryPath;              // a rip's current temporary WAV file, made by its extraction
  std::shared_ptr<ManualResetEvent> cancelEvent = std::make_shared<ManualResetEvent>();
  std::vector<ConversionJob> jobs;
  size_t currentJob = 0;                  // index into jobs
  // A job run apart from its batch, on a worker of its own, is the only job of a copy
  // of the batch: this is its place in the whole batch (the rip report's entry).
  size_t firstJob = 0;
  // Per job, once the batch ran: the job ran to its end. Jobs run side by side need
  // not end in their order, so what was done is not always the first few.
  std::vector<bool> done;
  bool cancelled = false;                 // a step saw the cancel event; the worker stops after it
  Settings settings;                      // a copy: the worker never reads what the windows change
  ExistingOutputs existingOutputs = ExistingOutputs::Refuse;
  const DiskSpaceProbe* diskSpace = &SystemDiskSpaceProbe();
  // Released with the batch: a window that may be destroyed before its worker ends
  // keeps the message end that the worker still holds alive through this.
  std::shared_ptr<const void> windowKeepAlive;
  // CD rips only: the CD side (the drive, the rip report), which reads each track and
  // writes the rip log and CUE sheet at the end.
  std::shared_ptr<RipHooks> rip;
  // Measures the PCM of the current job as a decoding or encoding step passes it
  // (started by the step for the audio's layout); none: nothing is measured.
  LoudnessMeter* loudness = nullptr;
  // Why the batch failed, as its end tells the user; set when a job fails.
  std::string failure;
  // What Log saw, for `failure`: the first error line and the latest line. Log is a
  // const report of the steps; these only follow it.
  mutable std::string firstErrorLine;
  mutable std::string lastLogLine;

  // The kind and the format say what the batch flags of the windows' design say.
  bool fromFiles() const { return kind != BatchKind::CdRip; }
  // A rip writes its WAV as the final output; file batches have no temporary file.
  bool noTemporaryFile() const { return fromFiles() || outputFormat == OutputFormat::Wav; }

  // How an output is committed: replacing only when the user chose to overwrite.
  StagedFile::CommitMode CommitMode() const {
    return existingOutputs == ExistingOutputs::Replace ? StagedFile::CommitMode::Replace
                                                       : StagedFile::CommitMode::KeepExisting;
  }
  ConversionJob& CurrentJob() { return jobs.at(currentJob); }
  // The current job's place in the whole batch.
  size_t JobNumber() const { return firstJob + currentJob; }
  bool CancelRequested() const { return cancelEvent->IsSet(); }
  // A step's poll of the cancel event: when it is set, logs the user's cancel, sets
  // `cancelled` and returns true, and the step stops where it is.
  bool StopIfCancelled();
  void Log(std::string line) const;
  void PostProgress(Message id, int64_t thousandths, int64_t elapsedMs) const;
  // The line that says why the batch fails now, without its time stamp: the first
  // error line logged, else the latest line (the decoder's failures say no "Error:").
  std::string FailureReason() const;
};

// How many jobs of `batch` run at once: EncoderThreads (0: one per usable core), never
// more than there are jobs, and 1 for a rip to WAV, which has nothing to encode beside
// the drive's one reader.
size_t WorkerCount(const ConversionBatch& batch);

// The phases that each job of `batch` reports progress for (extracting, normalizing,
// encoding, ...), so that a job's share of the batch can be told from its phase.
int PhasesPerJob(const ConversionBatch& batch);

// `line` without its leading "(time stamp) " or "[time stamp] ", and without a
// trailing line break.
std::string WithoutTimeStamp(const std::string& line);

// How a batch ended, handed to the batch window as a value of its own: the files
// made in job order, the folder of the last job, and the folder to open (empty
// unless the settings ask for it). The window never reads the batch itself, which
// the worker releases as soon as the batch ends.
struct BatchEnd final : MessagePayload {
  std::vector<std::string> files;
  std::string folder;
  std::string folderToOpen;
  // A CD rip's AccurateRip verdict per track ("Track N: verdict") and its log file.
  std::vector<std::string> verdicts;
  std::string ripLogPath;
  // A step stopped on the user's cancel: the jobs after it never ran. A cancel that
  // came after the last job only cut the end of a rip short (its look-up).
  bool cancelled = false;
  // A CD rip read every track through, but some with suspicious positions or sectors
  // made silence: its rip log ends with "Errors occurred".
  bool doubtful = false;
  // The jobs that ran to their end before the batch ended, and why it failed.
  size_t jobsDone = 0;
  std::string failure;
};

// The end of a batch as it stands now.
std::shared_ptr<const BatchEnd> MakeBatchEnd(const ConversionBatch& batch);

// The output path of a CD track's job by the naming rule under the effective output
// folder, its subfolders made. Nothing, after the log line that says so, when the
// expanded rule would lead outside that folder.
std::optional<std::string> TrackOutputPath(ConversionBatch& batch, const ConversionJob& job,
                                           std::string_view extension);

// The step functions of the workers, one table so that each step plugs in without
// the engine knowing it. A step returns 1 on success (also after a cancel, with
// `cancelled` set) and 0 after it logged a failure.
using JobStep = std::function<int(ConversionBatch& batch)>;
using DecodeStep =
    std::function<int(const std::string& source, const std::string& output, int32_t rate, ConversionBatch& batch)>;

struct StepTable {
  JobStep extract;
  JobStep encodeMp3;
  JobStep encodeOgg;
  JobStep encodeFlac;
  JobStep encodeOpus;
  DecodeStep decode;
  JobStep normalize;
  // After the last job of a CD rip, however the batch ended: the AccurateRip look-up,
  // the rip log and the CUE sheet. Returns 0 after a logged failure.
  JobStep finishRip;
};

// The program's one step table, the MP3 step bound to `library` (none: each MP3
// step fails to initialise). A rip's extraction and finish are its batch's RipHooks;
// a rip batch without them logs that CD extraction is not available and fails.
StepTable ProgramSteps(const Mp3EncoderLibrary* library);

}  // namespace sonvarek

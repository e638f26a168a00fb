/*
 * Turns command-line paths or the current disc into a ConversionBatch, settles its already
 * existing output files by a question or an overwrite flag, and starts it on the runner.
 * BatchController keeps the batch's cancel event, so Cancel and CancelRequested still work after
 * the batch itself has been moved into the runner.
 */
#include "session/batch_session.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

#include "cdrom/rip_batch.h"
#include "cdrom/rip_context.h"
#include "core/string_table.h"
#include "core/text_format.h"
#include "jobs/output_clash.h"
#include "platform/file.h"
#include "platform/folders.h"

namespace sonvarek {

// If the path cannot be made absolute, it is returned unchanged. Otherwise it is normalised:
// "a/../b" in the working folder /x gives "/x/b".
std::string AbsolutePath(std::string_view path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), error);
  return error ? std::string(path) : absolute.lexically_normal().string();
}

// The folder and any missing parents are created before settings change, so on failure the
// settings stay as they were and only `refusal`, when given, gets the message. OutputFolder is
// stored without a trailing slash and effectiveOutputFolder with exactly one.
bool UseOutputFolder(Settings& settings, std::string_view folder, std::string* refusal) {
  std::string absolute = WithoutTrailingSlashes(AbsolutePath(folder));
  if (int error = MakeDirectoryPath(WithOneTrailingSlash(absolute)); error != 0) {
    if (refusal != nullptr) *refusal = FormatText(text::kOptionsCannotCreateDirectory, absolute, SystemErrorText(error));
    return false;
  }
  settings.OutputFolder = absolute;
  settings.effectiveOutputFolder = WithOneTrailingSlash(absolute);
  return true;
}

// The extension is lowercased first, so "song.WAV" gives EncodeMp3. A name with no extension, or
// any other extension, gives nullopt.
std::optional<BatchKind> BatchKindForFile(std::string_view path) {
  std::string suffix = std::filesystem::path(path).extension().string();
  std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (suffix == ".wav") return BatchKind::EncodeMp3;
  // The decoder is chosen by the content; the name only says which files to offer it.
  constexpr std::array<std::string_view, 6> kDecoded = {".mp3", ".mp2", ".flac", ".ogg", ".oga", ".opus"};
  if (std::find(kDecoded.begin(), kDecoded.end(), suffix) != kDecoded.end()) return BatchKind::Decode;
  return std::nullopt;
}

std::unique_ptr<ConversionBatch> MakeFileBatch(BatchKind kind, const std::vector<std::string>& files,
                                               const Settings& settings) {
  auto batch = std::make_unique<ConversionBatch>();
  batch->kind = kind;
  batch->settings = settings;
  // Each input is stored as an absolute path, and the settings are copied into the batch.
  for (const std::string& file : files) batch->jobs.push_back(MakeFileJob(AbsolutePath(file)));
  return batch;
}

// Gives null when there is no drive driver or when the inner MakeRipBatch gives none. The freedb
// id is filled in only when ComputeIds yields one.
std::unique_ptr<ConversionBatch> MakeRipBatch(DiscSession& session, const Settings& settings) {
  if (session.driver() == nullptr) return nullptr;
  auto rip = std::make_shared<RipContext>(*session.driver());
  std::unique_ptr<ConversionBatch> batch = MakeRipBatch(session.disc(), session.tracks().CheckedTracks(), settings, rip);
  if (!batch) return nullptr;
  AttachRipReport(*rip, *batch, session.disc(), session.toc());
  if (std::optional<DiscIdInfo> freedb = session.ComputeIds().freedb) rip->report()->freedbId = freedb->discId;
  return batch;
}

namespace {

// A batch that writes over one of its inputs or writes one file twice is refused by
// the worker whatever the user answers: it is not asked about.
ExistingOutputFiles ExistingOutputsToAskAbout(const ConversionBatch& batch) {
  if (FindInputOverwrite(batch, batch.kind) || FindOutputClash(batch, batch.kind)) return {};
  return FindExistingOutputs(batch, batch.kind);
}

}  // namespace

bool SettleExistingOutputs(ConversionBatch& batch, UserNotice& notice) {
  const ExistingOutputFiles existing = ExistingOutputsToAskAbout(batch);
  if (existing.empty()) return true;
  const std::vector<std::string_view> answers{text::kOverwriteAnswer,
                                              batch.kind == BatchKind::CdRip ? text::kSkipTracksAnswer
                                                                             : text::kSkipFilesAnswer,
                                              text::kCancelAnswer};
  // The answers are indexed 0 overwrite, 1 skip and 2 cancel. The default case also catches any
  // out-of-range index.
  switch (notice.Ask(ExistingOutputsText(batch, existing) + ".", answers)) {
    case 0: batch.existingOutputs = ExistingOutputs::Replace; return true;
    // Skipping can empty the batch; then there is nothing to run and false is returned.
    case 1: SkipExistingOutputs(batch, existing); return !batch.jobs.empty();
    default: return false;
  }
}

// With `overwrite`, existing outputs are replaced without looking. Otherwise an empty string means
// no question was needed, and any other text is the refusal to print.
std::string RefusalOfExistingOutputs(ConversionBatch& batch, bool overwrite) {
  if (overwrite) {
    batch.existingOutputs = ExistingOutputs::Replace;
    return {};
  }
  const ExistingOutputFiles existing = ExistingOutputsToAskAbout(batch);
  return existing.empty() ? std::string() : FormatText(text::kCliUseOverwrite, ExistingOutputsText(batch, existing));
}

BatchController::BatchController(const Mp3EncoderLibrary& library) : steps_(ProgramSteps(&library)) {}

bool BatchController::Start(std::unique_ptr<ConversionBatch> batch, MessageSink& batchWindow,
                            MessageSink& mainWindow) {
  // A second Start while the runner still runs is refused, and the batch is dropped.
  if (runner_.IsRunning()) return false;
  batch->progressWindow = &batchWindow;
  batch->mainWindow = &mainWindow;
  cancel_ = batch->cancelEvent;
  int nice = NiceForThreadPriority(batch->settings.ThreadPriority);
  return runner_.Start(std::move(batch), steps_, nice);
}

void BatchController::Cancel() {
  if (cancel_) cancel_->Set();
}

// False before any Start, since no cancel event has been kept yet.
bool BatchController::CancelRequested() const { return cancel_ && cancel_->IsSet(); }

}  // namespace sonvarek

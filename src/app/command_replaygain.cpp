/*
 * Runs the replaygain command: every argument is a file, and any "--" argument is refused.
 * Settings load as start-up loads them, without making the output folder, and RunReplayGain
 * measures all files as one album. Its report decides the outcome: a refusal or failed measuring
 * writes nothing. Otherwise the gain and peak of each written file and of the album are printed,
 * and the status fails unless every file was written.
 */
#include <ostream>

#include "app/cli_command.h"
#include "app/interrupt_catcher.h"
#include "core/settings_store.h"
#include "core/string_table.h"
#include "core/text_format.h"
#include "session/replaygain_run.h"

namespace sonvarek {
namespace {

// Only files carrying a problem text are reported, each through the given format with its path and
// problem.
void TellProblems(const ReplayGainReport& report, const char* format, std::ostream& err) {
  for (const ReplayGainFileReport& file : report.files) {
    if (!file.problem.empty()) TellUser(err, FormatText(format, file.path, file.problem));
  }
}

}  // namespace

// sonvarek replaygain FILE...: the files measured as one album, then each file's
// ReplayGain tags rewritten; the values of each file written and of the album on
// standard output.
int RunReplayGainCommand(const CommandContext& context) {
  std::vector<std::string> files;
  for (const std::string& argument : context.arguments) {
    if (argument.rfind("--", 0) == 0) {
      TellUser(context.err, FormatText(text::kCliReplayGainUnknownOption, argument));
      return kExitUsage;
    }
    files.push_back(argument);
  }
  if (files.empty()) {
    TellUser(context.err, text::kCliReplayGainNeedsFiles);
    return kExitUsage;
  }

  StreamNotice notice(context.err);
  const Settings settings = LoadSettings(SystemFolders(context.home), notice, OutputFolderAtLoad::Leave);
  InterruptCatcher interrupt;
  const ReplayGainReport report =
      RunReplayGain(files, settings, [&] { return interrupt.Interrupted(); },
                    [&] { TellUser(context.err, FormatText(text::kCliReplayGainMeasuring, files.size())); });
  switch (report.end) {
    case ReplayGainEnd::Refused:
    case ReplayGainEnd::NotMeasured:
      TellProblems(report, text::kCliReplayGainRefused, context.err);
      TellUser(context.err, text::kCliReplayGainNothingWritten);
      return kExitFailed;
    // Cancelling takes its status from CancelExitStatus, not a fixed constant.
    case ReplayGainEnd::Cancelled: return CancelExitStatus();
    case ReplayGainEnd::Written:
    case ReplayGainEnd::NotAllWritten: break;
  }
  // After writing, the problems left name the files whose tags were not rewritten.
  TellProblems(report, text::kCliReplayGainNotWritten, context.err);
  for (const ReplayGainFileReport& file : report.files) {
    if (file.written) context.out << FormatText(text::kCliReplayGainTrack, file.path, file.gain, file.peak);
  }
  context.out << FormatText(text::kCliReplayGainAlbum, report.albumGain, report.albumPeak);
  // NotAllWritten still prints the written files and the album values, but fails.
  return report.end == ReplayGainEnd::Written ? kExitOk : kExitFailed;
}

}  // namespace sonvarek

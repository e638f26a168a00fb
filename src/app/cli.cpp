/*
 * Dispatches the command line: it parses the global --home option and the command name, prints
 * general or per-command help and the version, and otherwise runs the matching entry of the
 * command table. Each command receives a CommandContext holding the home folder, its own arguments
 * and both streams, and returns an exit status. The helpers defined here (TellUser,
 * TakeOutputFolder, TakeJobsOption, ParseCliNumber) are shared by the command files.
 */
#include "app/cli.h"

#include <array>
#include <ostream>
#include <vector>

#include "app/cli_command.h"
#include "app/interrupt_catcher.h"
#include "core/number_text.h"
#include "core/settings.h"
#include "core/string_table.h"
#include "core/text_format.h"
#include "core/usage_text.h"

namespace sonvarek {
namespace {

// The order of this table is the order of the usage text. A true fifth field makes the help text
// add the drive options. The last field lists the command's own options for its --help.
constexpr std::array kCommands = {
    CliCommand{"settings", text::kCliSynopsisSettings, text::kCliSummarySettings, RunSettingsCommand},
    CliCommand{"devices", text::kCliSynopsisDevices, text::kCliSummaryDevices, RunDevicesCommand},
    CliCommand{"toc", text::kCliSynopsisToc, text::kCliSummaryToc, RunTocCommand, true},
    CliCommand{"info", text::kCliSynopsisInfo, text::kCliSummaryInfo, RunInfoCommand, true, text::kCliInfoOptions},
    CliCommand{"cdplayer-ini", text::kCliSynopsisCdPlayerIni, text::kCliSummaryCdPlayerIni, RunCdPlayerIniCommand,
               true, text::kCliCdPlayerIniOptions},
    CliCommand{"query", text::kCliSynopsisQuery, text::kCliSummaryQuery, RunQueryCommand, true,
               text::kCliQueryOptions},
    CliCommand{"submit", text::kCliSynopsisSubmit, text::kCliSummarySubmit, RunSubmitCommand, true,
               text::kCliSubmitOptions},
    CliCommand{"play", text::kCliSynopsisPlay, text::kCliSummaryPlay, RunPlayCommand, true, text::kCliPlayOptions},
    CliCommand{"eject", text::kCliSynopsisEject, text::kCliSummaryEject, RunEjectCommand, true},
    CliCommand{"volume", text::kCliSynopsisVolume, text::kCliSummaryVolume, RunVolumeCommand, false,
               text::kCliVolumeOptions},
    CliCommand{"rip", text::kCliSynopsisRip, text::kCliSummaryRip, RunRipCommand, true, text::kCliRipOptions},
    CliCommand{"verify", text::kCliSynopsisVerify, text::kCliSummaryVerify, RunVerifyCommand, true,
               text::kCliVerifyOptions},
    CliCommand{"encode-mp3", text::kCliSynopsisEncodeMp3, text::kCliSummaryEncodeMp3, RunEncodeMp3Command, false,
               text::kCliEncodeMp3Options},
    CliCommand{"encode-ogg", text::kCliSynopsisEncodeOgg, text::kCliSummaryEncodeOgg, RunEncodeOggCommand, false,
               text::kCliEncodeOggOptions},
    CliCommand{"encode-flac", text::kCliSynopsisEncodeFlac, text::kCliSummaryEncodeFlac, RunEncodeFlacCommand, false,
               text::kCliEncodeFlacOptions},
    CliCommand{"encode-opus", text::kCliSynopsisEncodeOpus, text::kCliSummaryEncodeOpus, RunEncodeOpusCommand, false,
               text::kCliEncodeOpusOptions},
    CliCommand{"decode", text::kCliSynopsisDecode, text::kCliSummaryDecode, RunDecodeCommand, false,
               text::kCliDecodeOptions},
    CliCommand{"normalize", text::kCliSynopsisNormalize, text::kCliSummaryNormalize, RunNormalizeCommand, false,
               text::kCliNormalizeOptions},
    CliCommand{"replaygain", text::kCliSynopsisReplayGain, text::kCliSummaryReplayGain, RunReplayGainCommand},
};

void PrintUsage(std::ostream& stream) {
  stream << text::kCliUsageHead;
  for (const CliCommand& command : kCommands) stream << UsageLine(command.synopsis, command.summary);
  // The global options and the help hint come after the command list, once.
  stream << text::kCliCommandOptionsHead << UsageLines(text::kCliGlobalOptions) << '\n' << text::kCliHelpHint;
}

void PrintCommandHelp(const CliCommand& command, std::ostream& stream) {
  stream << text::kCliCommandUsageHead << command.synopsis << "\n\n" << command.summary << '\n';
  // A command with no drive options and no options of its own gets only its synopsis and summary,
  // without an options heading.
  if (!command.readsDisc && command.options.empty()) return;
  stream << text::kCliCommandOptionsHead;
  if (command.readsDisc) stream << UsageLines(text::kCliDriveOptions);
  stream << UsageLines(command.options);
}

bool AsksForHelp(const std::vector<std::string>& arguments) {
  // Only a lone --help or -h counts, so "rip --device 1 --help" is passed to the command as its
  // arguments.
  return arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h");
}

struct Invocation {
  std::string home;
  std::string command;
  std::vector<std::string> rest;
  // Non-empty means parsing stopped early; the other fields may then be incomplete.
  std::string error;
};

// --home may stand before or after the command.
Invocation Parse(std::span<const std::string> arguments) {
  // Only --home is taken out wherever it stands. The first other argument becomes the command,
  // even one starting with "--", and all later ones go to `rest`. For example,
  // ["rip","--home","/x","--device","1"] gives home "/x", command "rip" and rest ["--device","1"].
  // A later --home replaces an earlier one.
  Invocation invocation;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--home") {
      if (i + 1 >= arguments.size()) {
        invocation.error = text::kCliHomeNeedsFolder;
        return invocation;
      }
      invocation.home = arguments[++i];
    } else if (argument.rfind("--home=", 0) == 0) {
      // 7 is the length of "--home=", so "--home=" alone leaves home empty, the same as not giving
      // it.
      invocation.home = argument.substr(7);
    } else if (invocation.command.empty()) {
      invocation.command = argument;
    } else {
      invocation.rest.push_back(argument);
    }
  }
  return invocation;
}

}  // namespace

std::span<const CliCommand> CliCommands() { return kCommands; }

void TellUser(std::ostream& err, std::string_view line) { err << text::kCliPrefix << line << '\n'; }

bool TakeOutputFolder(const std::string& value, std::string& folder, std::ostream& err) {
  if (value.empty()) {
    TellUser(err, text::kCliOutputEmpty);
    return false;
  }
  folder = value;
  return true;
}

bool TakeJobsOption(const std::vector<std::string>& arguments, size_t& i, std::optional<int32_t>& jobs,
                    std::ostream& err, bool& ok) {
  if (arguments[i] != "--jobs") return false;
  // A trailing --jobs with no value leaves `jobs` empty, which fails the range check below.
  jobs = i + 1 < arguments.size() ? ParseCliNumber(arguments[++i]) : std::nullopt;
  ok = jobs && *jobs >= 0 && *jobs <= kMaxEncoderThreads;
  if (!ok) TellUser(err, text::kCliJobsValues);
  // True even on failure: the return says the argument was --jobs, and `ok` says whether its value
  // was accepted.
  return true;
}

// Every notice kind is printed the same way.
void StreamNotice::Show(std::string_view line, NoticeKind /*kind*/) { TellUser(err_, line); }

std::optional<int32_t> ParseCliNumber(std::string_view text) { return ParseWholeNumber<int32_t>(text); }

int RunCommandLine(std::span<const std::string> arguments, std::ostream& out, std::ostream& err) {
  Invocation invocation = Parse(arguments);
  if (!invocation.error.empty()) {
    TellUser(err, invocation.error);
    PrintUsage(err);
    return kExitUsage;
  }
  // "help rip" prints the help for rip on `out`. A missing, unknown or multi-word topic prints the
  // general usage instead, and both exit 0.
  if (invocation.command == "--help" || invocation.command == "-h" || invocation.command == "help") {
    const CliCommand* topic = nullptr;
    for (const CliCommand& command : kCommands) {
      if (invocation.rest.size() == 1 && invocation.rest[0] == command.name) topic = &command;
    }
    topic ? PrintCommandHelp(*topic, out) : PrintUsage(out);
    return kExitOk;
  }
  if (invocation.command == "--version") {
    out << FormatText(text::kCliVersion, text::kProductName, SONVAREK_VERSION) << '\n';
    return kExitOk;
  }
  for (const CliCommand& command : kCommands) {
    if (invocation.command == command.name) {
      if (AsksForHelp(invocation.rest)) {
        PrintCommandHelp(command, out);
        return kExitOk;
      }
      // A cancel tells which signal asked for it, as a shell does for a process the signal ended.
      const int status = command.run(CommandContext{invocation.home, invocation.rest, out, err});
      // Any other status from the command passes through unchanged.
      return status == kExitCancelled ? CancelExitStatus() : status;
    }
  }
  // An empty command, from no arguments or only --home, prints the usage alone, with no error
  // line.
  if (!invocation.command.empty()) TellUser(err, FormatText(text::kCliUnknownCommand, invocation.command));
  PrintUsage(err);
  return kExitUsage;
}

}  // namespace sonvarek

/*
 * Turns an encode command's arguments into a list of files and per-run batch overrides, then hands
 * both to the console batch runner. The arguments are walked once, left to right. A bad option or
 * value ends parsing at once with a message, and RunEncodeCommand then returns kExitUsage without
 * starting a batch.
 */
#include "app/encode_command.h"

#include "app/batch_console.h"
#include "core/text_format.h"

namespace sonvarek {
namespace {

struct EncodeOptions {
  std::vector<std::string> files;
  FileBatchOverrides overrides;
};

// Reads the options; false after telling the user what is wrong.
bool ParseEncodeOptions(const CommandContext& context, const EncodeCommand& command, EncodeOptions& options) {
  const std::vector<std::string>& arguments = context.arguments;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool hasValue = i + 1 < arguments.size();
    bool ok = true;
    // When TakeJobsOption returns true the argument was its own, and a false `ok` then ends
    // parsing.
    if (TakeJobsOption(arguments, i, options.overrides.jobs, context.err, ok)) {
      if (!ok) return false;
    } else if (argument == command.flag && hasValue) {
      // `command.value` is a pointer to member, so one parser fills whichever FileBatchOverrides
      // field the command names.
      std::optional<int32_t>& value = options.overrides.*command.value;
      value = ParseCliNumber(arguments[++i]);
      // A non-number and a number outside [lowest, highest] get the same message.
      if (!value || *value < command.lowest || *value > command.highest) {
        TellUser(context.err, command.valuesText);
        return false;
      }
    } else if (argument == "--overwrite") {
      options.overrides.overwrite = true;
    } else if (argument == "--output" && hasValue) {
      if (!TakeOutputFolder(arguments[++i], options.overrides.outputFolder, context.err)) return false;
    } else if (argument.rfind("--", 0) == 0) {
      TellUser(context.err, FormatText(command.unknownOptionText, argument));
      return false;
    } else {
      // Anything else is a file, kept in the order typed.
      options.files.push_back(argument);
    }
  }
  if (options.files.empty()) TellUser(context.err, command.needsFilesText);
  return !options.files.empty();
}

}  // namespace

int RunEncodeCommand(const CommandContext& context, const EncodeCommand& command) {
  EncodeOptions options;
  if (!ParseEncodeOptions(context, command, options)) return kExitUsage;
  return RunFileBatchOnConsole(command.kind, options.files, options.overrides, context);
}

}  // namespace sonvarek

#pragma once

#include <cstdint>
#include <optional>

#include "app/batch_console.h"
#include "app/cli_command.h"
#include "session/run_overrides.h"

namespace sonvarek {

// An encode command whose format has one number to choose:
// `NAME [FLAG N] [--jobs N] [--output DIR] [--overwrite] FILE...`.
struct EncodeCommand {
  BatchKind kind;
  const char* flag;  // "--level"
  int32_t lowest;    // the range a typed value must keep to; the setting's own
  int32_t highest;   // correction of a stray value would hide a typing mistake
  std::optional<int32_t> FileBatchOverrides::*value;
  const char* valuesText;         // told for a value outside the range or no number
  const char* unknownOptionText;  // a format with the option's "%s"
  const char* needsFilesText;
};

// Runs the command's file batch on the console with the settings of Settings.ini and
// the options for this run only: kExitUsage after telling what is wrong with them.
int RunEncodeCommand(const CommandContext& context, const EncodeCommand& command);

}  // namespace sonvarek

#include "app/cli_command.h"
#include "app/encode_command.h"
#include "core/string_table.h"

namespace sonvarek {

// sonvarek encode-flac [--level N] [--output DIR] FILE...: a "WAV to FLAC" batch with
// the FLAC settings of Settings.ini, the compression level overridden for this run only.
int RunEncodeFlacCommand(const CommandContext& context) {
  static constexpr EncodeCommand kEncodeFlac{
      .kind = BatchKind::EncodeFlac,
      .flag = "--level",
      .lowest = 0,
      .highest = 8,
      .value = &FileBatchOverrides::flacLevel,
      .valuesText = text::kCliLevelValues,
      .unknownOptionText = text::kCliEncodeFlacUnknownOption,
      .needsFilesText = text::kCliEncodeFlacNeedsFiles,
  };
  return RunEncodeCommand(context, kEncodeFlac);
}

}  // namespace sonvarek

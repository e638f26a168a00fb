#include "app/cli_command.h"
#include "app/encode_command.h"
#include "core/string_table.h"

namespace sonvarek {

// sonvarek encode-ogg [--quality Q] [--output DIR] FILE...: a "WAV to Ogg" batch with
// the Ogg Vorbis settings of Settings.ini, the quality overridden for this run only.
int RunEncodeOggCommand(const CommandContext& context) {
  static constexpr EncodeCommand kEncodeOgg{
      .kind = BatchKind::EncodeOgg,
      .flag = "--quality",
      .lowest = 1,
      .highest = 100,
      .value = &FileBatchOverrides::oggQuality,
      .valuesText = text::kCliQualityValues,
      .unknownOptionText = text::kCliEncodeOggUnknownOption,
      .needsFilesText = text::kCliEncodeOggNeedsFiles,
  };
  return RunEncodeCommand(context, kEncodeOgg);
}

}  // namespace sonvarek

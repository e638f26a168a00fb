#include "app/cli_command.h"
#include "app/encode_command.h"
#include "core/string_table.h"

namespace sonvarek {

// sonvarek encode-opus [--bitrate KBPS] [--output DIR] FILE...: a "WAV to Opus" batch
// with the Opus settings of Settings.ini, the bit rate overridden for this run only.
int RunEncodeOpusCommand(const CommandContext& context) {
  static constexpr EncodeCommand kEncodeOpus{
      .kind = BatchKind::EncodeOpus,
      .flag = "--bitrate",
      .lowest = 6,
      .highest = 510,
      .value = &FileBatchOverrides::opusBitrate,
      .valuesText = text::kCliOpusBitrateValues,
      .unknownOptionText = text::kCliEncodeOpusUnknownOption,
      .needsFilesText = text::kCliEncodeOpusNeedsFiles,
  };
  return RunEncodeCommand(context, kEncodeOpus);
}

}  // namespace sonvarek

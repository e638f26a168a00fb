/*
 * Applies one run's command-line overrides to an in-memory Settings. Each present optional
 * replaces its setting and each absent one leaves it alone. A given output folder goes through
 * UseOutputFolder, whose failure is the only refusal for a file batch. Rip overrides can
 * additionally be refused for their naming rule.
 */
#include "session/run_overrides.h"

#include "core/output_naming.h"
#include "jobs/mp3_config_record.h"
#include "session/batch_session.h"

namespace sonvarek {

std::optional<int32_t> Mp3BitRateIndex(int32_t kbps) {
  // Zero or a negative rate gives nothing without consulting the encoder's table.
  if (kbps <= 0) return std::nullopt;
  return BitRateIndexOf(static_cast<uint32_t>(kbps));
}

bool ApplyFileBatchOverrides(const FileBatchOverrides& overrides, Settings& settings, std::string* refusal) {
  if (overrides.bitRateIndex) settings.BitRate = *overrides.bitRateIndex;
  if (overrides.vbrQuality) {
    // A VBR quality also switches VBR on; without one, EnableVBR keeps its value.
    settings.EnableVBR = 1;
    settings.VBRQuality = *overrides.vbrQuality;
  }
  if (overrides.oggQuality) settings.OggQuality = *overrides.oggQuality;
  if (overrides.flacLevel) settings.FlacLevel = *overrides.flacLevel;
  if (overrides.opusBitrate) settings.OpusBitrate = *overrides.opusBitrate;
  if (overrides.normalizeRatio) settings.NormalizeRatio = *overrides.normalizeRatio;
  if (overrides.jobs) settings.EncoderThreads = *overrides.jobs;
  // The folder comes last, so every other override is already applied when it is refused.
  return overrides.outputFolder.empty() || UseOutputFolder(settings, overrides.outputFolder, refusal);
}

RipOverridesResult ApplyRipOverrides(const RipOverrides& overrides, Settings& settings, std::string* refusal) {
  // Only switches secure mode on; false keeps the current value.
  if (overrides.secure) settings.SecureMode = 1;
  if (overrides.format) settings.OutputFormat = static_cast<int32_t>(*overrides.format);
  if (overrides.jobs) settings.EncoderThreads = *overrides.jobs;
  if (overrides.namingRule) {
    std::string rule = *overrides.namingRule;
    // A refused rule returns before the folder step: secure mode, format and jobs are already set,
    // and NamingRule is unchanged.
    if (CheckNamingRule(rule) == NamingRuleCheck::Refused) return RipOverridesResult::RuleRefused;
    settings.NamingRule = rule;
  }
  if (overrides.outputFolder.empty() || UseOutputFolder(settings, overrides.outputFolder, refusal)) {
    return RipOverridesResult::Applied;
  }
  return RipOverridesResult::FolderRefused;
}

}  // namespace sonvarek

/*
 * Chooses the AccurateRip server: empty while look-ups are off, otherwise the environment variable
 * when set (an empty value turns look-ups off), else the setting.
 */
#include "verify/accuraterip_server.h"

#include <cstdlib>

namespace sonvarek {

std::string EffectiveAccurateRipServer(const Settings& settings) {
  if (settings.AccurateRipLookup == 0) return {};
  const std::string& setting = settings.AccurateRipServer;
  const char* override = std::getenv("SONVAREK_ACCURATERIP_SERVER");  // NOLINT(concurrency-mt-unsafe): read, never set
  return override != nullptr ? std::string(override) : setting;
}

}  // namespace sonvarek

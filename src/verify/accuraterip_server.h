#pragma once

#include <string>

#include "core/settings.h"

namespace sonvarek {

// The AccurateRip server a look-up goes to: none while `AccurateRipLookup` is off;
// else $SONVAREK_ACCURATERIP_SERVER when it is set (empty turns look-ups off, as the
// tests and offline runs want), else `AccurateRipServer`. Empty: no look-up.
std::string EffectiveAccurateRipServer(const Settings& settings);

}  // namespace sonvarek

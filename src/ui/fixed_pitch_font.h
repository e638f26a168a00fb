#pragma once

#include <QFont>

namespace sonvarek {

// The font for text whose columns must line up. Some platforms (the offscreen one among
// them) give a proportional face as the system's fixed font; then a font asked for as
// fixed pitch stands in, so fontconfig picks whichever monospace face is installed.
QFont FixedPitchFont();

}  // namespace sonvarek

/*
 * Returns the system's fixed font when the face actually resolved for it is fixed pitch, else a
 * monospace request at the system font's point size.
 */
#include "ui/fixed_pitch_font.h"

#include <QFontDatabase>
#include <QFontInfo>

namespace sonvarek {

QFont FixedPitchFont() {
  QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (QFontInfo(system).fixedPitch()) return system;
  QFont fixed(QStringLiteral("monospace"));
  fixed.setStyleHint(QFont::TypeWriter);
  fixed.setFixedPitch(true);
  fixed.setPointSizeF(system.pointSizeF() > 0 ? system.pointSizeF() : fixed.pointSizeF());
  return fixed;
}

}  // namespace sonvarek

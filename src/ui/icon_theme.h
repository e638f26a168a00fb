#pragma once

class QColor;
class QIcon;

namespace sonvarek {

// Outside a desktop session (a bare X server, Xvfb) Qt finds no icon theme, and the
// tool bar would show words; then an installed freedesktop theme stands in.
void UseInstalledIconThemeWhenNoneIsSet();

// A grey, one-colour icon (the themes' symbolic and plain action icons) drawn in
// `colour`, its disabled look a faint copy of that: left as the theme draws it, a pale
// grey icon on a light window looks disabled when it is not. A coloured icon is
// returned as it is.
QIcon InkedIcon(const QIcon& icon, const QColor& colour);

}  // namespace sonvarek

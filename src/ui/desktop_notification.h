#pragma once

#include <QString>

namespace sonvarek {

// A message in the desktop's notification area (the freedesktop Notifications service
// on the session bus). Sent without waiting for an answer: without a session bus or a
// notification service nothing is shown and nothing else happens.
void NotifyDesktop(const QString& summary, const QString& body);

}  // namespace sonvarek

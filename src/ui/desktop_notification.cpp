/*
 * Builds one call to the freedesktop Notify method and sends it on the session bus; a replaces_id
 * of 0 asks the server for a new notification each time, never an update of an earlier one.
 */
#include "ui/desktop_notification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

#include "core/string_table.h"

namespace sonvarek {

void NotifyDesktop(const QString& summary, const QString& body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage notify = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the server's)
  notify << QString::fromUtf8(text::kProductName) << uint{0} << QStringLiteral("sonvarek-maker") << summary << body
         << QStringList() << QVariantMap() << int{-1};
  // The returned pending call is dropped, so no reply or error is ever read.
  bus.asyncCall(notify);
}

}  // namespace sonvarek

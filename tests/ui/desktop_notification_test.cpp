// The desktop notification at a batch's end, sent to a stand-in notification service on
// the private session bus this test runs on (dbus-run-session).
#include <QDBusConnection>
#include <QWidget>
#include <QtTest>
#include <filesystem>

#include "core/string_table.h"
#include "core/text_format.h"
#include "support/wav_fixture.h"
#include "ui/desktop_program.h"

using namespace sonvarek;

namespace {

// What a desktop's notification daemon offers, keeping what it was asked to show.
class FakeNotifications final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public slots:
  uint Notify(const QString& application, uint, const QString&, const QString& summary, const QString& body,
              const QStringList&, const QVariantMap&, int) {
    shown << application + " | " + summary + " | " + body;
    return static_cast<uint>(shown.size());
  }

 public:
  QStringList shown;
};

}  // namespace

class DesktopNotificationTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session"); }

  // Told only when the user is elsewhere; with no notification service the batch ends
  // as it would anyway.
  void batchEndIsToldWhileTheUserIsElsewhere_data() {
    QTest::addColumn<bool>("service");
    QTest::addColumn<bool>("elsewhere");
    QTest::addColumn<bool>("told");
    QTest::newRow("elsewhere") << true << true << true;
    QTest::newRow("watching") << true << false << false;
    QTest::newRow("no notification service") << false << true << false;
  }
  void batchEndIsToldWhileTheUserIsElsewhere() {
    QFETCH(bool, service);
    QFETCH(bool, elsewhere);
    QFETCH(bool, told);
    QDBusConnection bus = QDBusConnection::sessionBus();
    FakeNotifications notifications;
    if (service) {
      QVERIFY(bus.registerService("org.freedesktop.Notifications"));
      QVERIFY(bus.registerObject("/org/freedesktop/Notifications", &notifications, QDBusConnection::ExportAllSlots));
    }
    test::DesktopProgram program(test::kSampleCue, "[Misc]\nbOpenOutputFolder=0\n");
    std::string wav = program.home / "tone.wav";
    test::WriteWav(wav, std::vector<int16_t>(2 * 44100, 1000));
    program.window->RunFileBatch(BatchKind::EncodeMp3, {wav});
    BatchWindow* batch = program.Batch();
    QVERIFY(batch != nullptr);
    QWidget otherProgram;  // stands for another program's window, which the user went to
    if (elsewhere) {
      otherProgram.show();
      otherProgram.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&otherProgram));
    } else {
      batch->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(batch));
    }
    QTRY_VERIFY_WITH_TIMEOUT(batch->model().finished(), 60000);
    QVERIFY(!batch->model().failed());
    const QString expected = QString("Sonvarek Maker | Sonvarek Maker | ") +
                             QString::fromStdString(FormatText(text::kNotifyBatchDone, 1));
    if (told) {
      QTRY_COMPARE(notifications.shown, QStringList{expected});
    } else {
      QTest::qWait(200);  // a notification, had one been sent, arrives within this
      QCOMPARE(notifications.shown, QStringList{});
    }
    batch->close();
    if (service) {
      bus.unregisterObject("/org/freedesktop/Notifications");
      QVERIFY(bus.unregisterService("org.freedesktop.Notifications"));
    }
  }
};

QTEST_MAIN(DesktopNotificationTest)
#include "desktop_notification_test.moc"

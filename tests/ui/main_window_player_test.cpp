#include <QLabel>
#include <QSlider>
#include <QtTest>

#include "core/string_table.h"
#include "core/text_format.h"
#include "support/private_pulse.h"
#include "ui/child_widget.h"
#include "ui/desktop_program.h"

using namespace sonvarek;
using Command = MainWindow::Command;

namespace {

using Program = test::DesktopProgram;
using test::Child;
using test::kSampleCue;

constexpr char kDigitalOutput[] = "[CDROM]\nPlaybackOutput=0\n";

// "mm:ss" as seconds.
int Seconds(const QString& time) { return time.section(':', 0, 0).toInt() * 60 + time.section(':', 1, 1).toInt(); }

}  // namespace

class MainWindowPlayerTest : public QObject {
  Q_OBJECT

 private slots:
  // Without a sound output the window says so, as the command line does, at each try;
  // the player stops instead of running its clock over silence.
  void noSoundOutputIsToldAndNothingPretendsToPlay() {
    test::PrivatePulse none(test::PrivatePulse::Mode::NoServer);
    Program program(kSampleCue, kDigitalOutput);
    program.notice.texts.clear();
    for (size_t attempt = 1; attempt <= 2; ++attempt) {
      program.Trigger(Command::PlaySelected);
      QTRY_COMPARE(program.notice.texts.size(), attempt);
      const std::string& told = program.notice.texts.back();
      QVERIFY2(told.starts_with(FormatText(text::kNoSoundOutput, "")), told.c_str());
      QVERIFY(!program.session->player()->timerRunning());
      QCOMPARE(Child<QLabel>(*program.window, "timeDisplay")->text(), QString("00:00"));
      QCOMPARE(Child<QSlider>(*program.window, "seekSlider")->value(), 0);
    }
  }

  // While a track plays through the sound system, the slider and the time show the
  // same second, the one heard.
  void sliderAndTimeAgreeWhilePlaying() {
    test::PrivatePulse pulse;
    QVERIFY2(pulse.Ready(), pulse.Problem().c_str());
    Program program(kSampleCue, kDigitalOutput);
    program.notice.texts.clear();
    auto* slider = Child<QSlider>(*program.window, "seekSlider");
    auto* time = Child<QLabel>(*program.window, "timeDisplay");
    program.Trigger(Command::PlaySelected);
    QTRY_VERIFY_WITH_TIMEOUT(Seconds(time->text()) >= 1, 15000);
    for (int sample = 0; sample < 12; ++sample) {
      QCOMPARE(slider->value(), Seconds(time->text()));
      QTest::qWait(150);
    }
    QVERIFY(Seconds(time->text()) >= 2);
    QVERIFY(program.session->player()->timerRunning());
    QVERIFY(program.notice.texts.empty());
    program.Trigger(Command::Stop);
  }
};

QTEST_MAIN(MainWindowPlayerTest)
#include "main_window_player_test.moc"

#include <QAccessible>
#include <QAction>
#include <QMimeData>
#include <QSlider>
#include <QToolButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QToolBar>
#include <QScreen>
#include <QHeaderView>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/profile_file.h"
#include "core/string_table.h"
#include "support/wav_fixture.h"
#include "session/program_session.h"
#include "ui/batch_window.h"
#include "ui/desktop_program.h"
#include "ui/dialog_support.h"
#include "ui/disc_headline_view.h"
#include "ui/disc_info_dialog.h"
#include "ui/file_batch_dialog.h"
#include "ui/icon_theme.h"
#include "ui/main_window.h"
#include "ui/track_info_dialog.h"
#include "ui/track_list_view.h"

using namespace sonvarek;
using Command = MainWindow::Command;

namespace {

using test::kSampleCue;
using Program = test::DesktopProgram;

// The keys are tested, not the sound: the drive's own output plays without a sound server.
constexpr char kDrivePlayback[] = "[CDROM]\nPlaybackOutput=1\n";

// How far an icon's ink stands from `window` behind it: the mean difference in
// lightness over its opaque pixels, 0 to 255.
int InkContrast(const QIcon& icon, QIcon::Mode mode, const QColor& window) {
  QImage drawn(22, 22, QImage::Format_ARGB32);
  drawn.fill(window);
  QPainter painter(&drawn);
  icon.paint(&painter, drawn.rect(), Qt::AlignCenter, mode);
  painter.end();
  QImage shape = icon.pixmap(22, 22, mode).toImage().convertToFormat(QImage::Format_ARGB32);
  long sum = 0;
  long count = 0;
  for (int y = 0; y < 22; ++y) {
    for (int x = 0; x < 22; ++x) {
      if (shape.isNull() || x >= shape.width() || y >= shape.height() || qAlpha(shape.pixel(x, y)) < 128) continue;
      sum += std::abs(drawn.pixelColor(x, y).lightness() - window.lightness());
      ++count;
    }
  }
  return count ? static_cast<int>(sum / count) : 0;
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Start-up lists the disc of the image drive with the lengths and sizes of its tracks.
  void startUpListsTheSampleDisc() {
    Program program(kSampleCue);
    QTreeWidget& list = program.list();
    QCOMPARE(list.topLevelItemCount(), 5);
    QCOMPARE(list.topLevelItem(0)->text(0), QString("01"));
    QCOMPARE(list.topLevelItem(0)->text(1), QString("Track 1"));
    QCOMPARE(list.topLevelItem(0)->text(2), QString("00:14"));  // 1073 frames
    QCOMPARE(list.topLevelItem(0)->text(3), QString("2.41"));
    QCOMPARE(list.topLevelItem(3)->text(2), QString("00:58"));  // 4390 frames
    QCOMPARE(list.topLevelItem(3)->text(3), QString("9.85"));
    QCOMPARE(list.topLevelItem(4)->checkState(0), Qt::Checked);  // AutoSelectAll
    auto* device = program.window->findChild<QLabel*>("deviceLine");
    QVERIFY(device->text().startsWith("Device: "));
    QVERIFY(program.notice.texts.empty());
  }

  // A disc just read has its first row current, selected and under the keyboard: F2 opens
  // that track's information and Enter plays it, with no click first.
  void firstRowTakesTheKeysOnceTheDiscIsRead() {
    Program program(kSampleCue, kDrivePlayback);
    QTreeWidget& list = program.list();
    QVERIFY(QTest::qWaitForWindowActive(program.window.get()));
    QCOMPARE(list.currentItem(), list.topLevelItem(0));
    QVERIFY(list.topLevelItem(0)->isSelected());
    QTRY_VERIFY(list.hasFocus());
    QString caption;
    test::WhenModal<TrackInfoDialog> info([&caption](TrackInfoDialog& dialog) {
      caption = dialog.windowTitle();
      dialog.reject();
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QVERIFY(info.done());
    QCOMPARE(caption, QString("Track Information [#01]"));
    // Back from the dialog (the offscreen platform hands activation back only when asked).
    program.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(program.window.get()));
    QTRY_VERIFY(list.hasFocus());
    QTest::keyClick(&list, Qt::Key_Return);
    QVERIFY(program.notice.texts.empty());
    QVERIFY(program.session->player()->timerRunning());
    QCOMPARE(program.session->player()->currentRow(), size_t{0});
    program.Trigger(Command::Stop);
  }

  // The menus answer to Alt+F, Alt+E, Alt+A and Alt+H, and every entry to a letter of its
  // own within its menu, its text otherwise as it was.
  void everyMenuEntryHasALetterOfItsOwn() {
    Program program(kSampleCue);
    QString menuLetters;
    for (QAction* entry : program.window->menuBar()->actions()) {
      menuLetters += MnemonicOf(entry->text());
      QString letters;
      for (QAction* item : entry->menu()->actions()) {
        if (item->isSeparator()) continue;
        QChar letter = MnemonicOf(item->text());
        QVERIFY2(!letter.isNull() && !letters.contains(letter), qPrintable(entry->text() + " " + item->text()));
        letters += letter;
      }
    }
    QCOMPARE(menuLetters, QString("FEAH"));
    QCOMPARE(program.window->action(Command::Exit)->text(), QString("E&xit"));
    QCOMPARE(program.window->action(Command::EncodeMp3)->text().remove('&'), QString(text::kCommandEncodeMp3));
    QVERIFY(program.window->menuBar()->actions()[2]->menu()->actions().contains(program.window->action(Command::Pause)));
  }

  // Ctrl+Space pauses what plays and resumes it; the tool button shows the state and the
  // status line says "Paused" at once.
  void pauseKeyTogglesPlayback() {
    Program program(kSampleCue, kDrivePlayback);
    QVERIFY(QTest::qWaitForWindowActive(program.window.get()));
    QAction* pause = program.window->action(Command::Pause);
    auto* status = program.window->findChild<QLabel*>("deviceLine");
    QTest::keyClick(&program.list(), Qt::Key_Return);
    QVERIFY(program.session->player()->timerRunning());
    QTest::keyClick(&program.list(), Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(program.session->player()->paused());
    QVERIFY(pause->isChecked());
    QCOMPARE(status->text(), QString("Paused : Track 1"));
    QTest::keyClick(&program.list(), Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(!program.session->player()->paused());
    QVERIFY(!pause->isChecked());
    QCOMPARE(status->text(), QString("Playing : Track 1"));
    pause->trigger();  // the tool bar's button is the same command
    QVERIFY(program.session->player()->paused());
    program.Trigger(Command::Stop);
    QVERIFY(!pause->isChecked());
  }

  // The disc's album, artist and year stand above the list; a click there opens Disc
  // Info, and what it stores shows at once.
  void discHeadlineShowsTheDiscAndOpensDiscInfo() {
    Program program(kSampleCue);
    auto* headline = program.window->findChild<DiscHeadlineView*>("discHeadline");
    auto* album = program.window->findChild<QLabel*>("discAlbum");
    auto* byline = program.window->findChild<QLabel*>("discByline");
    QVERIFY(headline->isVisible());
    QVERIFY(headline->mapTo(program.window.get(), QPoint(0, 0)).y() <
            program.list().mapTo(program.window.get(), QPoint(0, 0)).y());
    QCOMPARE(album->text(), QString(text::kHeadlineNoAlbum));
    QCOMPARE(byline->text(), QString(text::kHeadlineNoArtist));
    test::WhenModal<DiscInfoDialog> info([](DiscInfoDialog& dialog) {
      dialog.findChild<QLineEdit*>("albumEdit")->setText("Songs");
      dialog.findChild<QLineEdit*>("artistEdit")->setText("Ann");
      dialog.findChild<QLineEdit*>("yearEdit")->setText("1984");
      dialog.accept();
    });
    QTest::mouseClick(headline, Qt::LeftButton);
    QVERIFY(info.done());
    QCOMPARE(album->text(), QString("Songs"));
    QCOMPARE(byline->text(), QString("Ann, 1984"));
    QVERIFY(!headline->cover()->isVisible());  // no cover yet; its place is kept for one
    program.Trigger(Command::Eject);
    QVERIFY(!headline->isVisible());
  }

  // Only the title opens an editor in place; what is typed there names the track.
  void onlyTheTitleIsEditedInPlace() {
    Program program(kSampleCue);
    QTreeWidget& list = program.list();
    QTreeWidgetItem* row = list.topLevelItem(1);
    list.setCurrentItem(row);
    for (int column : {0, 2, 3}) {
      list.editItem(row, column);
      QVERIFY2(list.viewport()->findChild<QLineEdit*>() == nullptr, qPrintable(QString::number(column)));
    }
    list.editItem(row, 1);
    auto* editor = list.viewport()->findChild<QLineEdit*>();
    QVERIFY(editor != nullptr);
    editor->setText("Two Tones");
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(program.session->disc().disc().entries[2].Title, std::string("Two Tones"));
  }

  // The title's editor is drawn in the list's colours, whatever the desktop's theme: the
  // highlighted text's colour on the list's background.
  void titleEditorFollowsTheListColours_data() {
    QTest::addColumn<QString>("colours");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    QTest::newRow("default, dark list") << "" << QColor(255, 255, 0) << QColor(0, 0, 0);
    QTest::newRow("light list") << "[COLOR]\nTextColor=0\nTextSelColor=255\nBackgroundColor=16777215\n"
                                << QColor(255, 0, 0) << QColor(255, 255, 255);
  }
  void titleEditorFollowsTheListColours() {
    QFETCH(QString, colours);
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    Program program(kSampleCue, colours.toStdString());
    QTreeWidget& list = program.list();
    list.editItem(list.topLevelItem(0), 1);
    auto* editor = list.viewport()->findChild<QLineEdit*>();
    QVERIFY(editor != nullptr);
    QCOMPARE(editor->palette().color(QPalette::Active, QPalette::Text), text);
    QCOMPARE(editor->palette().color(QPalette::Active, QPalette::Base), background);
    // What a person sees: the editor's pixels hold the background and the text's colour.
    editor->setText("WWWW");
    editor->deselect();
    QImage image = editor->grab().toImage();
    bool textShows = false;
    for (int y = 0; y < image.height() && !textShows; ++y) {
      for (int x = 0; x < image.width() && !textShows; ++x) {
        QColor pixel = image.pixelColor(x, y);
        textShows = std::abs(pixel.red() - text.red()) + std::abs(pixel.green() - text.green()) +
                        std::abs(pixel.blue() - text.blue()) < 60;
      }
    }
    QVERIFY(textShows);
    QCOMPARE(image.pixelColor(image.width() - 3, image.height() / 2), background);
  }

  void caseCommandsChangeListAndRecord_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("expected");
    QTest::newRow("capitalize") << int(Command::Capitalize) << "The (Long) Road [Live]";
    QTest::newRow("upper") << int(Command::UpperCase) << "THE (LONG) ROAD [LIVE]";
    QTest::newRow("lower") << int(Command::LowerCase) << "the (long) road [live]";
  }
  void caseCommandsChangeListAndRecord() {
    QFETCH(int, command);
    QFETCH(QString, expected);
    Program program(kSampleCue);
    DiscSession& disc = program.session->disc();
    disc.tracks().SetTitle(1, "the (LONG) road [live]", disc.disc());
    program.Trigger(static_cast<Command>(command));
    QCOMPARE(program.Title(1), expected);
    QCOMPARE(QString::fromStdString(disc.disc().entries[2].Title), expected);
  }

  // Moves past an end change nothing; others move the row with its check box, not the record.
  void moveCommandsStopAtTheEnds() {
    Program program(kSampleCue);
    TrackList& tracks = program.session->disc().tracks();
    tracks.SetChecked(0, false);
    tracks.Highlight(0);
    program.Trigger(Command::MoveUp);
    QCOMPARE(program.Title(0), QString("Track 1"));
    program.Trigger(Command::MoveDown);
    QCOMPARE(program.Title(0), QString("Track 2"));
    QCOMPARE(program.Title(1), QString("Track 1"));
    QCOMPARE(program.list().topLevelItem(1)->checkState(0), Qt::Unchecked);
    QCOMPARE(program.list().currentItem(), program.list().topLevelItem(1));
    tracks.Highlight(4);
    program.Trigger(Command::MoveDown);
    program.Trigger(Command::MoveLast);
    QCOMPARE(program.Title(4), QString("Track 5"));
    QCOMPARE(program.session->disc().disc().entries[1].Title, std::string("Track 1"));
    QVERIFY(program.notice.texts.empty());
    tracks.Highlight(std::nullopt);
    program.Trigger(Command::MoveFirst);
    QCOMPARE(program.notice.texts, std::vector<std::string>{text::kHighlightTrackItem});
  }

  void copyToClipboardOfATwoTrackDisc() {
    test::TempFolder images;
    Program program(test::WriteSilentDisc(images, 2));
    program.Trigger(Command::CopyToClipboard);
    QCOMPARE(QApplication::clipboard()->text(), QString("Track 1\t\t00:03\r\nTrack 2\t\t00:03\r\n"));
    QCOMPARE(program.notice.texts, std::vector<std::string>{text::kTocCopiedToClipboard});
  }

  void extractWithNoCheckedRowStartsNothing() {
    Program program(kSampleCue);
    program.Trigger(Command::SelectNone);
    QCOMPARE(program.list().topLevelItem(0)->checkState(0), Qt::Unchecked);
    program.Trigger(Command::Extract);
    QCOMPARE(program.notice.texts, std::vector<std::string>{text::kSelectOneItem});
    QVERIFY(program.Batch() == nullptr);
    QVERIFY(!program.session->batches().IsRunning());
  }

  // A rip shows its phases in the batch window's title and ends in the success pane,
  // whose play list names the file made; the worker highlighted the ripped row.
  void ripEndsInTheSuccessPane() {
    Program program(kSampleCue);
    TrackList& tracks = program.session->disc().tracks();
    tracks.SelectNone();
    tracks.SetChecked(1, true);
    program.session->disc().SetTrackTitle(2, "Two Tones");
    program.Trigger(Command::Extract);
    BatchWindow* batch = program.Batch();
    QVERIFY(batch != nullptr);
    QStringList titles;
    connect(batch, &QWidget::windowTitleChanged, this, [&titles](const QString& title) {
      if (titles.isEmpty() || titles.back() != title) titles << title;
    });
    QTRY_VERIFY_WITH_TIMEOUT(batch->model().finished(), 60000);
    QVERIFY(!batch->model().failed());
    QVERIFY(titles.filter("Extracting(01/01): Two Tones").size() == 1);
    QVERIFY(titles.filter("Encoding(01/01): Two Tones").size() == 1);
    std::string mp3 = program.home.Path() + "out/02-Two Tones.MP3";
    QCOMPARE(batch->model().successFiles(), std::vector<std::string>{mp3});
    QVERIFY(std::filesystem::file_size(mp3) > 10000);
    std::string playlist = program.home / "rip.m3u";
    QVERIFY(batch->CreatePlaylist(QString::fromStdString(playlist)));
    QCOMPARE(test::ReadWholeFile(playlist), mp3 + "\n");
    QCOMPARE(program.list().currentItem(), program.list().topLevelItem(1));
    batch->close();
  }

  // Closing the batch window mid-rip cancels the batch: the worker ends, no file is left
  // under the track's name, and the log says why.
  void closingTheBatchWindowCancelsTheRip() {
    Program program(kSampleCue);
    TrackList& tracks = program.session->disc().tracks();
    tracks.SelectNone();
    tracks.SetChecked(3, true);  // the long track
    program.Trigger(Command::Extract);
    BatchWindow* batch = program.Batch();
    QVERIFY(batch != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(batch->model().extractPane().barPercent > 0, 30000);
    batch->close();
    QTRY_VERIFY_WITH_TIMEOUT(!program.session->batches().IsRunning(), 10000);
    QTRY_VERIFY(program.Batch() == nullptr);
    QVERIFY(!std::filesystem::exists(program.home.Path() + "out/04-Track 4.MP3"));
    for (const auto& entry : std::filesystem::directory_iterator(program.home.Path() + "out")) {
      QFAIL(qPrintable("left behind: " + QString::fromStdString(entry.path().string())));
    }
    QVERIFY(!program.session->log().Lines().empty());
  }

  // A place saved on a larger screen is fitted onto this one; the Title column takes
  // what the window gains while the others keep their widths.
  void restoredWindowFitsItsScreenAndTheTitleStretches() {
    Program program(kSampleCue, "[Misc]\nWindowLeft=3000\nWindowTop=2000\nWindowWidth=4000\nWindowHeight=3000\n");
    QRect area = program.window->screen()->availableGeometry();
    QRect placed(program.window->pos(), program.window->size());
    QVERIFY2(area.contains(placed), qPrintable(QString("%1,%2 %3x%4").arg(placed.x()).arg(placed.y())
                                                   .arg(placed.width()).arg(placed.height())));
    program.window->resize(500, 400);
    QTRY_COMPARE(program.window->width(), 500);
    QTreeWidget& list = program.list();
    const int number = list.columnWidth(0), title = list.columnWidth(1), length = list.columnWidth(2);
    program.window->resize(700, 400);
    QTRY_COMPARE(list.columnWidth(1), title + 200);
    QCOMPARE(list.columnWidth(0), number);
    QCOMPARE(list.columnWidth(2), length);
  }

  // In a light theme the tool bar's enabled icons stand out from the window as its text
  // does; only a disabled one is faint.
  void toolBarIconsDoNotLookDisabled() {
    UseInstalledIconThemeWhenNoneIsSet();
    Program program(kSampleCue);
    auto* bar = program.window->findChild<QToolBar*>("toolBar");
    const QColor window = bar->palette().color(QPalette::Window);
    QVERIFY(window.lightness() > 160);  // the light theme this is about
    // The theme's grey icons; coloured ones (Extract's red dot) keep their colours.
    for (Command command : {Command::TrackInfo, Command::MoveUp,
                            Command::PreviousTrack, Command::PlaySelected, Command::Pause, Command::Stop,
                            Command::NextTrack, Command::Eject}) {
      QIcon icon = program.window->action(command)->icon();
      QVERIFY2(!icon.isNull(), qPrintable(program.window->action(command)->toolTip()));
      int enabled = InkContrast(icon, QIcon::Normal, window);
      int disabled = InkContrast(icon, QIcon::Disabled, window);
      QVERIFY2(enabled > 110, qPrintable(program.window->action(command)->toolTip() + ": " + QString::number(enabled)));
      QVERIFY2(disabled < enabled * 2 / 3, qPrintable(program.window->action(command)->toolTip()));
    }
  }

  // Each conversion of the File menu asks for its files under its own caption, WAV files
  // for an encoding and every decoded kind of audio file for decoding.
  void conversionCommandsAskForTheirFiles() {
    Program program(kSampleCue);
    const QStringList wave = {text::kFileFilterWave};
    const QStringList audio = {text::kFileFilterDecoded, text::kFileFilterAll};
    const std::tuple<Command, const char*, QStringList> cases[] = {
        {Command::EncodeMp3, text::kFileDialogEncodeMp3, wave},
        {Command::EncodeOgg, text::kFileDialogEncodeOgg, wave},
        {Command::EncodeFlac, text::kFileDialogEncodeFlac, wave},
        {Command::EncodeOpus, text::kFileDialogEncodeOpus, wave},
        {Command::Decode, text::kFileDialogDecode, audio},
        {Command::Normalize, text::kFileDialogNormalize, wave},
    };
    QMenu* file = program.window->menuBar()->actions()[0]->menu();
    for (const auto& [command, caption, filters] : cases) {
      QVERIFY(file->actions().contains(program.window->action(command)));
      test::WhenModal<FileBatchDialog> dialog([&](FileBatchDialog& shown) {
        QCOMPARE(shown.windowTitle(), QString(caption));
        QCOMPARE(shown.nameFilters(), filters);
        shown.reject();
      });
      program.Trigger(command);
      QVERIFY(dialog.done());
    }
    QVERIFY(program.Batch() == nullptr);
  }

  // WAV files dropped on the window are encoded as `sonvarek-maker FILE...` encodes
  // them; what is not a local file is not taken.
  void droppedFilesAreConverted() {
    Program program(kSampleCue, "[Misc]\nbOpenOutputFolder=0\n");
    std::string wav = program.home / "dropped.wav";
    test::WriteWav(wav, std::vector<int16_t>(2 * 44100, 1000));
    auto drop = [&program](const QList<QUrl>& urls) {
      QMimeData data;
      data.setUrls(urls);
      QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(program.window.get(), &enter);
      if (!enter.isAccepted()) return false;
      QDropEvent dropped(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(program.window.get(), &dropped);
      return true;
    };
    QVERIFY(!drop({QUrl("https://example.org/song.wav")}));
    QVERIFY(program.Batch() == nullptr);
    QVERIFY(drop({QUrl::fromLocalFile(QString::fromStdString(wav))}));
    BatchWindow* batch = program.Batch();
    QVERIFY(batch != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(batch->model().finished(), 60000);
    QCOMPARE(batch->model().successFiles(), std::vector<std::string>{program.home.Path() + "out/dropped.MP3"});
    QVERIFY(std::filesystem::file_size(program.home.Path() + "out/dropped.MP3") > 1000);
    batch->close();
  }

  // A screen reader can name the list, the sliders and every tool button.
  void controlsCarryAccessibleNames() {
    Program program(kSampleCue);
    auto name = [](QWidget* widget) {
      QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
      return face ? face->text(QAccessible::Name) : QString();
    };
    QCOMPARE(name(&program.list()), QString(text::kAccessibleTrackList));
    QCOMPARE(name(program.window->findChild<QSlider*>("seekSlider")), QString(text::kTipSeek));
    QCOMPARE(name(program.window->findChild<QSlider*>("volumeSlider")), QString(text::kTipVolume));
    auto* bar = program.window->findChild<QToolBar*>("toolBar");
    int buttons = 0;
    for (QAction* action : bar->actions()) {
      if (action->isSeparator()) continue;
      auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
      QVERIFY(button != nullptr);
      QCOMPARE(name(button), action->toolTip());
      QVERIFY(!action->toolTip().isEmpty());
      ++buttons;
    }
    QCOMPARE(buttons, 17);
  }

  // Closing the window saves the settings with its geometry and hands the desktop its auto-play value back.
  void shutDownSavesSettingsAndRestoresAutoPlay() {
    Program program(kSampleCue, "[CDROM]\nDisableAutoPlay=1\n");
    QVERIFY(program.autoRun.never);
    program.window->resize(640, 420);
    program.window->close();
    QVERIFY(!program.autoRun.never);
    ProfileFile settings = ProfileFile::Load(program.home.Path() + "home/Settings.ini");
    QCOMPARE(settings.GetInt("Misc", "WindowWidth", 0), 640);
    QCOMPARE(settings.GetInt("Misc", "WindowHeight", 0), 420);
    QVERIFY(std::filesystem::exists(program.home.Path() + "home/db"));
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"

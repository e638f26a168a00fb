// The options sheet and the track and disc information dialogs, opened from the main
// window as a user opens them.
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>

#include "core/profile_file.h"
#include "core/string_table.h"
#include "ui/child_widget.h"
#include "ui/desktop_program.h"
#include "ui/mnemonics.h"
#include "ui/disc_info_dialog.h"
#include "ui/options_dialog.h"
#include "ui/track_info_dialog.h"

using namespace sonvarek;
using Command = MainWindow::Command;

namespace {

using Program = test::DesktopProgram;

// No file manager opens at the end of a rip.
constexpr char kQuietRips[] = "[Misc]\nbOpenOutputFolder=0\n";

using test::Child;

void ClickOk(OptionsDialog& dialog) {
  Child<QDialogButtonBox>(dialog, "buttons")->button(QDialogButtonBox::Ok)->click();
}

// Opens the dialog through `command` and runs `step` on it while it is modal.
template <class T>
bool RunModal(const Program& program, Command command, std::function<void(T&)> step) {
  test::WhenModal<T> when(std::move(step));
  program.Trigger(command);
  return when.done();
}

// A sheet over the program's live settings, as the main window makes it.
std::unique_ptr<OptionsDialog> SheetOf(const Program& program, RecordingNotice& notice) {
  return std::make_unique<OptionsDialog>(program.session->settings(), std::vector<std::string>{"drive"},
                                         program.session->folders(), notice);
}

}  // namespace

class SettingsDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  // OK with a new output folder: the sheet makes the folder, the session takes it, and
  // the next rip writes there.
  void aNewOutputFolderTakesTheNextRip() {
    Program program(test::kSampleCue, kQuietRips);
    const std::string folder = program.home.Path() + "new place/";
    QVERIFY(RunModal<OptionsDialog>(program, Command::Options, [&](OptionsDialog& dialog) {
      Child<QLineEdit>(dialog, "outputFolderEdit")->setText(QString::fromStdString("  " + folder + "//  "));
      ClickOk(dialog);
    }));
    QCOMPARE(program.session->settings().OutputFolder, folder);
    QVERIFY(std::filesystem::is_directory(folder));

    TrackList& tracks = program.session->disc().tracks();
    tracks.SelectNone();
    tracks.SetChecked(0, true);
    program.Trigger(Command::Extract);
    BatchWindow* batch = program.Batch();
    QVERIFY(batch != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(batch->model().finished(), 60000);
    QVERIFY(!batch->model().failed());
    QCOMPARE(batch->model().successFiles(), std::vector<std::string>{folder + "01-Track 1.MP3"});
    QVERIFY(std::filesystem::file_size(folder + "01-Track 1.MP3") > 1000);
    QVERIFY(!std::filesystem::exists(program.home.Path() + "out/01-Track 1.MP3"));
    batch->close();
  }

  // Cancel after edits on several pages leaves every setting as it was.
  void cancelKeepsEverySetting() {
    Program program(test::kSampleCue, kQuietRips);
    const Settings before = program.session->settings();
    QVERIFY(RunModal<OptionsDialog>(program, Command::Options, [&](OptionsDialog& dialog) {
      Child<QLineEdit>(dialog, "outputFolderEdit")->setText("/nowhere/else");
      Child<QComboBox>(dialog, "minBitRateBox")->setCurrentIndex(2);
      Child<QCheckBox>(dialog, "useProxyBox")->setChecked(true);
      Child<QLineEdit>(dialog, "bufferSizeEdit")->setText("12");
      dialog.SetColour(OptionsDialog::Colour::Background, 0x123456);
      Child<QLineEdit>(dialog, "replacementEdit0")->setText("_");
      Child<QSpinBox>(dialog, "encoderThreadsBox")->setValue(5);
      Child<QCheckBox>(dialog, "forceGenericDriverBox")->setChecked(true);
      Child<QSpinBox>(dialog, "readOffsetSpin")->setValue(30);
      Child<QCheckBox>(dialog, "secureModeBox")->setChecked(true);
      Child<QSpinBox>(dialog, "secureRetriesSpin")->setValue(20);
      Child<QLineEdit>(dialog, "accurateRipServerEdit")->clear();
      Child<QDialogButtonBox>(dialog, "buttons")->button(QDialogButtonBox::Cancel)->click();
    }));
    QVERIFY(program.session->settings() == before);
    QVERIFY(!std::filesystem::exists("/nowhere/else"));
  }

  // The CD-ROM page shows the verified-rip settings, Retries only with secure mode on,
  // each reached by its mnemonic and by Tab in page order; OK stores the four.
  void cdRomPageStoresTheVerifiedRipSettings() {
    Program program(test::kSampleCue, std::string(kQuietRips) +
                                          "[CDROM]\nReadOffset=667\nSecureRetries=9\n"
                                          "[Verify]\nAccurateRipServer=http://127.0.0.1:9/ar/\n");
    QVERIFY(RunModal<OptionsDialog>(program, Command::Options, [](OptionsDialog& dialog) {
      dialog.ShowPage(OptionsPage::CdRom);
      auto* offset = Child<QSpinBox>(dialog, "readOffsetSpin");
      auto* secure = Child<QCheckBox>(dialog, "secureModeBox");
      auto* retries = Child<QSpinBox>(dialog, "secureRetriesSpin");
      auto* server = Child<QLineEdit>(dialog, "accurateRipServerEdit");
      auto* lookup = Child<QCheckBox>(dialog, "accurateRipLookupBox");
      auto* writeLog = Child<QCheckBox>(dialog, "writeLogBox");
      QVERIFY(lookup->isChecked());
      QVERIFY(writeLog->isChecked());
      QCOMPARE(offset->text(), QString("667 samples"));
      QCOMPARE(QPair(offset->minimum(), offset->maximum()), QPair(-5000, 5000));
      QCOMPARE(QPair(retries->minimum(), retries->maximum()), QPair(1, 32));
      QCOMPARE(retries->value(), 9);
      QVERIFY(!secure->isChecked());
      QVERIFY(!retries->isEnabled());
      QCOMPARE(server->text(), QString("http://127.0.0.1:9/ar/"));

      dialog.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&dialog));
      QTest::keyClick(&dialog, Qt::Key_F, Qt::AltModifier);
      QCOMPARE(QApplication::focusWidget(), offset);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), secure);
      QTest::keyClick(secure, Qt::Key_Space);
      QVERIFY(retries->isEnabled());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), retries);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), lookup);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), server);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), writeLog);
      QTest::keyClick(&dialog, Qt::Key_I, Qt::AltModifier);
      QCOMPARE(QApplication::focusWidget(), retries);
      // The look-up box switches its server field with it.
      QTest::keyClick(&dialog, MnemonicOf(lookup->text()).toLatin1(), Qt::AltModifier);
      QTRY_VERIFY(!lookup->isChecked());  // a box's mnemonic clicks it a moment later
      QVERIFY(!server->isEnabled());
      QTest::keyClick(&dialog, MnemonicOf(lookup->text()).toLatin1(), Qt::AltModifier);
      QTRY_VERIFY(server->isEnabled());
      QTest::keyClick(&dialog, MnemonicOf(writeLog->text()).toLatin1(), Qt::AltModifier);
      QTRY_VERIFY(!writeLog->isChecked());

      offset->setValue(-1234);
      retries->setValue(32);
      server->setText("http://127.0.0.1:8/other/");
      ClickOk(dialog);
    }));
    const Settings& settings = program.session->settings();
    QCOMPARE(settings.ReadOffset, -1234);
    QCOMPARE(settings.SecureMode, 1);
    QCOMPARE(settings.SecureRetries, 32);
    QCOMPARE(settings.AccurateRipServer, std::string("http://127.0.0.1:8/other/"));
    QCOMPARE(settings.AccurateRipLookup, 1);
    QCOMPARE(settings.WriteLog, 0);
  }

  // The FLAC and Opus pages stand in the tree after Ogg Vorbis; their controls show the
  // settings, the level shown beside its slider, and OK stores them with the gapless box.
  void flacAndOpusPagesStoreTheirSettings() {
    Program program(test::kSampleCue, std::string(kQuietRips) + "[FLAC]\nLevel=3\n[Opus]\nBitrate=96\n");
    QVERIFY(RunModal<OptionsDialog>(program, Command::Options, [](OptionsDialog& dialog) {
      auto* tree = Child<QTreeWidget>(dialog, "pageTree");
      for (auto [page, name] : {std::pair{OptionsPage::Flac, "FLAC"}, {OptionsPage::Opus, "Opus"}}) {
        QTreeWidgetItem* item = tree->topLevelItem(int(page));
        QCOMPARE(item->text(0), QString(name));
        tree->setCurrentItem(item);
        QCOMPARE(dialog.currentPage(), page);
      }
      auto* level = Child<QSlider>(dialog, "flacLevelSlider");
      auto* shown = Child<QLabel>(dialog, "flacLevelText");
      auto* verify = Child<QCheckBox>(dialog, "flacVerifyBox");
      auto* bitrate = Child<QSpinBox>(dialog, "opusBitrateSpin");
      auto* gapless = Child<QCheckBox>(dialog, "gaplessDecodingBox");
      QCOMPARE(QPair(level->minimum(), level->maximum()), QPair(0, 8));
      QCOMPARE(shown->text(), QString("3"));
      QVERIFY(!verify->isChecked());
      QCOMPARE(QPair(bitrate->minimum(), bitrate->maximum()), QPair(6, 510));
      QCOMPARE(bitrate->text(), QString("96 kbit/s"));
      QVERIFY(gapless->isChecked());
      level->setValue(8);
      QCOMPARE(shown->text(), QString("8"));
      verify->setChecked(true);
      bitrate->setValue(256);
      gapless->setChecked(false);
      ClickOk(dialog);
    }));
    const Settings& settings = program.session->settings();
    QCOMPARE(settings.FlacLevel, 8);
    QCOMPARE(settings.FlacVerify, 1);
    QCOMPARE(settings.OpusBitrate, 256);
    QCOMPARE(settings.GaplessDecoding, 0);
  }

  // "Jobs at once" on Misc. #1 shows 0 as one per core, answers to its letter, and OK
  // stores it; the next opening shows what was stored.
  void misc1PageStoresJobsAtOnce() {
    Program program(test::kSampleCue, kQuietRips);
    QVERIFY(RunModal<OptionsDialog>(program, Command::Options, [](OptionsDialog& dialog) {
      dialog.ShowPage(OptionsPage::Misc1);
      auto* jobs = Child<QSpinBox>(dialog, "encoderThreadsBox");
      QCOMPARE(QPair(jobs->minimum(), jobs->maximum()), QPair(0, 64));
      QCOMPARE(jobs->text(), QString(text::kOptionsJobsOnePerCore));
      dialog.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&dialog));
      QTest::keyClick(&dialog, Qt::Key_J, Qt::AltModifier);
      QCOMPARE(QApplication::focusWidget(), jobs);
      QTest::keyClick(jobs, Qt::Key_Up);
      QTest::keyClick(jobs, Qt::Key_Up);
      QCOMPARE(jobs->text(), QString("2"));
      ClickOk(dialog);
    }));
    QCOMPARE(program.session->settings().EncoderThreads, 2);
    QVERIFY(RunModal<OptionsDialog>(program, Command::Options, [](OptionsDialog& dialog) {
      QCOMPARE(Child<QSpinBox>(dialog, "encoderThreadsBox")->value(), 2);
      Child<QDialogButtonBox>(dialog, "buttons")->button(QDialogButtonBox::Cancel)->click();
    }));
  }

  // Numbers from outside the spin boxes' ranges show, and are stored, as the nearest end.
  void cdRomPageClampsNumbersOutsideItsRanges() {
    Program program(test::kSampleCue, kQuietRips);
    RecordingNotice notice;
    for (auto [offset, retries, shownOffset, shownRetries] : {std::tuple{7000, 0, 5000, 1}, {-7000, 99, -5000, 32}}) {
      Settings live = program.session->settings();
      live.ReadOffset = offset;
      live.SecureRetries = retries;
      OptionsDialog dialog(live, {"drive"}, program.session->folders(), notice);
      QCOMPARE(Child<QSpinBox>(dialog, "readOffsetSpin")->value(), shownOffset);
      QCOMPARE(Child<QSpinBox>(dialog, "secureRetriesSpin")->value(), shownRetries);
      ClickOk(dialog);
      QVERIFY(dialog.accepted());
      QCOMPARE(dialog.accepted()->ReadOffset, shownOffset);
      QCOMPARE(dialog.accepted()->SecureRetries, shownRetries);
    }
    QVERIFY(notice.texts.empty());
  }

  // The first refusal in page order is told; its page shows with the focus on the
  // refused control; nothing is taken.
  void refusalShowsItsPage_data() {
    QTest::addColumn<QString>("ruleText");
    QTest::addColumn<QString>("bufferText");
    QTest::addColumn<QString>("leadingText");
    QTest::addColumn<QString>("outputText");  // empty: as opened
    QTest::addColumn<QString>("tempText");    // empty: as opened
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("message");
    QTest::newRow("genre alone") << "<genre>" << "26" << "0" << "" << "" << int(OptionsPage::Output) << "namingRuleBox"
                                 << text::kNamingRuleNeedsToken;
    QTest::newRow("output before CD-ROM") << "no token" << "0" << "0" << "" << "" << int(OptionsPage::Output) << "namingRuleBox"
                                          << text::kNamingRuleNeedsToken;
    QTest::newRow("buffer 0") << "<year>" << "0" << "0" << "" << "" << int(OptionsPage::CdRom) << "bufferSizeEdit"
                              << "Please enter an integer between 1 and 255.";
    QTest::newRow("buffer empty") << "<year>" << "" << "0" << "" << "" << int(OptionsPage::CdRom) << "bufferSizeEdit"
                                  << "Please enter an integer between 1 and 255.";
    QTest::newRow("leading 15001") << "<title>" << "26" << "15001" << "" << "" << int(OptionsPage::CdRom)
                                   << "leadingFramesEdit" << "Please enter an integer between 0 and 15000.";
    QTest::newRow("relative output folder") << "<title>" << "26" << "0" << "Music" << "" << int(OptionsPage::Output)
                                            << "outputFolderEdit" << text::kOptionsFolderNotAbsolute;
    QTest::newRow("relative temporary folder") << "<title>" << "26" << "0" << "" << "tmp" << int(OptionsPage::Misc2)
                                               << "temporaryFolderEdit" << text::kOptionsFolderNotAbsolute;
  }
  void refusalShowsItsPage() {
    QFETCH(QString, ruleText);
    QFETCH(QString, bufferText);
    QFETCH(QString, leadingText);
    QFETCH(QString, outputText);
    QFETCH(QString, tempText);
    QFETCH(int, page);
    QFETCH(QString, focus);
    QFETCH(QString, message);
    Program program(test::kSampleCue, kQuietRips);
    RecordingNotice notice;
    auto dialog = SheetOf(program, notice);
    dialog->show();
    dialog->ShowPage(OptionsPage::Freedb);
    Child<QComboBox>(*dialog, "namingRuleBox")->setEditText(ruleText);
    Child<QLineEdit>(*dialog, "bufferSizeEdit")->setText(bufferText);
    Child<QCheckBox>(*dialog, "deleteSilenceBox")->setChecked(true);
    Child<QLineEdit>(*dialog, "leadingFramesEdit")->setText(leadingText);
    if (!outputText.isEmpty()) Child<QLineEdit>(*dialog, "outputFolderEdit")->setText(outputText);
    if (!tempText.isEmpty()) Child<QLineEdit>(*dialog, "temporaryFolderEdit")->setText(tempText);
    ClickOk(*dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->accepted());
    QCOMPARE(int(dialog->currentPage()), page);
    QCOMPARE(notice.texts, std::vector<std::string>{message.toStdString()});
    QVERIFY(dialog->focusWidget() != nullptr);
    QCOMPARE(dialog->focusWidget()->objectName(), focus);
  }

  // The controls a box governs follow it, as soon as it is clicked.
  void boxesEnableTheirControls() {
    Program program(test::kSampleCue, kQuietRips);
    RecordingNotice notice;
    auto dialog = SheetOf(program, notice);
    auto* useProxy = Child<QCheckBox>(*dialog, "useProxyBox");
    auto* authorization = Child<QCheckBox>(*dialog, "authorizationBox");
    auto* vbr = Child<QCheckBox>(*dialog, "enableVbrBox");
    auto* silence = Child<QCheckBox>(*dialog, "deleteSilenceBox");
    for (QCheckBox* box : {useProxy, authorization, vbr, silence}) box->setChecked(false);
    QVERIFY(!Child<QLineEdit>(*dialog, "proxyServerEdit")->isEnabled());
    QVERIFY(!authorization->isEnabled());
    QVERIFY(!Child<QComboBox>(*dialog, "maxBitRateBox")->isEnabled());
    QVERIFY(!Child<QLineEdit>(*dialog, "trailingFramesEdit")->isEnabled());
    useProxy->click();
    QVERIFY(Child<QSpinBox>(*dialog, "proxyPortSpin")->isEnabled());
    QVERIFY(authorization->isEnabled());
    QVERIFY(!Child<QLineEdit>(*dialog, "passwordEdit")->isEnabled());
    authorization->click();
    QVERIFY(Child<QLineEdit>(*dialog, "userNameEdit")->isEnabled());
    QVERIFY(Child<QLineEdit>(*dialog, "passwordEdit")->isEnabled());
    useProxy->click();
    QVERIFY(!Child<QLineEdit>(*dialog, "passwordEdit")->isEnabled());
    vbr->click();
    QVERIFY(Child<QCheckBox>(*dialog, "writeVbrHeaderBox")->isEnabled());
    QVERIFY(Child<QComboBox>(*dialog, "vbrQualityBox")->isEnabled());
    silence->click();
    QVERIFY(Child<QLineEdit>(*dialog, "leadingFramesEdit")->isEnabled());
  }

  // New colours reach the list at once; "Set Default" brings the defaults back and
  // keeps the shadow box.
  void coloursReachTheListAndSetDefaultRestoresThem() {
    Program program(test::kSampleCue, kQuietRips);
    QVERIFY(RunModal<OptionsDialog>(program, Command::Options, [](OptionsDialog& dialog) {
      dialog.ShowPage(OptionsPage::Appearance);
      dialog.SetColour(OptionsDialog::Colour::Background, 0x00563412);  // 0x00BBGGRR
      Child<QCheckBox>(dialog, "drawShadowBox")->setChecked(false);
      ClickOk(dialog);
    }));
    QCOMPARE(program.session->settings().BackgroundColor, 0x00563412);
    QCOMPARE(program.list().palette().color(QPalette::Base), QColor(0x12, 0x34, 0x56));

    QVERIFY(RunModal<OptionsDialog>(program, Command::Options, [](OptionsDialog& dialog) {
      Child<QPushButton>(dialog, "setDefaultButton")->click();
      ClickOk(dialog);
    }));
    const Settings defaults;
    QCOMPARE(program.session->settings().BackgroundColor, defaults.BackgroundColor);
    QCOMPARE(program.session->settings().TextColor, defaults.TextColor);
    QCOMPARE(program.session->settings().BoolShadowColor, 0);
  }

  // A colour button opens the chooser on the colour it sets; the chooser's custom
  // colours come from the program folder and go back there, even on Cancel.
  void colourChooserKeepsCustomColoursInTheProgramFolder() {
    Program program(test::kSampleCue, kQuietRips);
    const std::string folder = program.session->folders().programFolder;
    CustomColours saved{};
    saved[1] = 0x00030201;
    QVERIFY(SaveCustomColours(folder, saved));
    RecordingNotice notice;
    auto dialog = SheetOf(program, notice);
    dialog->show();
    {
      test::WhenModal<QColorDialog> chooser([](QColorDialog& colours) {
        QCOMPARE(colours.currentColor(), QColor(0x00, 0xFF, 0x00));  // the text colour, green
        QCOMPARE(QColorDialog::customColor(1), QColor(0x01, 0x02, 0x03));
        QColorDialog::setCustomColor(0, QColor(0x10, 0x20, 0x30));
        colours.setCurrentColor(QColor(0xAA, 0xBB, 0xCC));
        colours.accept();
      });
      Child<QPushButton>(*dialog, "colourButton0")->click();
      QVERIFY(chooser.done());
    }
    CustomColours kept = LoadCustomColours(folder);
    QCOMPARE(kept[0], 0x00302010);
    QCOMPARE(kept[1], 0x00030201);
    {
      test::WhenModal<QColorDialog> chooser([](QColorDialog& colours) {
        QColorDialog::setCustomColor(2, QColor(0x40, 0x50, 0x60));
        colours.setCurrentColor(Qt::red);
        colours.reject();
      });
      Child<QPushButton>(*dialog, "colourButton4")->click();
      QVERIFY(chooser.done());
    }
    QCOMPARE(LoadCustomColours(folder)[2], 0x00605040);
    ClickOk(*dialog);
    QVERIFY(dialog->accepted());
    QCOMPARE(dialog->accepted()->TextColor, 0x00CCBBAA);
    QCOMPARE(dialog->accepted()->BackgroundColor, Settings().BackgroundColor);
  }

  // The VBR quality list shows the stored quality itself (the scale of --vbr and the log):
  // what is picked is what is stored.
  void vbrQualityListShowsTheStoredQuality() {
    Program program(test::kSampleCue, "[MP3]\nEnableVBR=1\nVBRQuality=3\n");
    RecordingNotice notice;
    auto dialog = SheetOf(program, notice);
    auto* box = Child<QComboBox>(*dialog, "vbrQualityBox");
    QCOMPARE(box->currentText(), QString("3"));
    QCOMPARE(box->itemText(0), QString("0"));
    QCOMPARE(box->itemText(box->count() - 1), QString("8"));
    box->setCurrentIndex(box->findText("2"));
    ClickOk(*dialog);
    QVERIFY(dialog->accepted());
    QCOMPARE(dialog->accepted()->VBRQuality, 2);
  }

  // " Advanced" sets the three header bits; its Cancel keeps them.
  void advancedSetsTheHeaderBits() {
    Program program(test::kSampleCue, kQuietRips);
    RecordingNotice notice;
    auto dialog = SheetOf(program, notice);
    dialog->show();
    for (bool confirm : {false, true}) {
      test::WhenModal<QDialog> advanced([confirm](QDialog& bits) {
        QCOMPARE(bits.windowTitle(), QString(text::kOptionsAdvancedCaption));
        Child<QCheckBox>(bits, "copyrightBox")->setChecked(false);
        Child<QCheckBox>(bits, "privateBox")->setChecked(false);
        confirm ? bits.accept() : bits.reject();
      });
      Child<QPushButton>(*dialog, "advancedButton")->click();
      QVERIFY(advanced.done());
    }
    ClickOk(*dialog);
    QVERIFY(dialog->accepted());
    QCOMPARE(dialog->accepted()->Copyright, 0);
    QCOMPARE(dialog->accepted()->Original, 1);
    QCOMPARE(dialog->accepted()->Private, 0);
  }

  // Two units of one model: the drive box and the CD-ROM page's Unit list both start
  // each entry with where the unit is (after any drives of this machine).
  void driveBoxAndUnitListTellUnitsApart() {
    test::TempFolder images;
    Program program(test::kSampleCue + ":" + test::WriteSilentDisc(images, 2), kQuietRips);
    const QStringList expected = {"sample-disc.cue  SONVAREK IMAGE DRIVE", "silent.cue  SONVAREK IMAGE DRIVE"};
    auto lastTwo = [](const QComboBox& box) {
      QStringList items;
      for (int i = std::max(0, box.count() - 2); i < box.count(); ++i) items << box.itemText(i);
      return items;
    };
    QCOMPARE(lastTwo(*Child<QComboBox>(*program.window, "driveBox")), expected);
    QVERIFY(RunModal<OptionsDialog>(program, Command::Options, [&](OptionsDialog& dialog) {
      QCOMPARE(lastTwo(*Child<QComboBox>(dialog, "unitBox")), expected);
      dialog.reject();
    }));
  }

  // Previous is off on the first row, Next on the last; stepping moves the main
  // window's highlight and the caption.
  void stepsThroughTheRows() {
    Program program(test::kSampleCue, kQuietRips);
    program.session->disc().tracks().Highlight(0);
    QVERIFY(RunModal<TrackInfoDialog>(program, Command::TrackInfo, [&](TrackInfoDialog& dialog) {
      auto* previous = Child<QPushButton>(dialog, "previousButton");
      auto* next = Child<QPushButton>(dialog, "nextButton");
      QVERIFY(!previous->isEnabled());
      QVERIFY(next->isEnabled());
      QCOMPARE(dialog.windowTitle(), QString("Track Information [#01]"));
      for (int i = 0; i < 4; ++i) next->click();
      QVERIFY(!next->isEnabled());
      QVERIFY(previous->isEnabled());
      QCOMPARE(dialog.windowTitle(), QString("Track Information [#05]"));
      QCOMPARE(program.list().currentItem(), program.list().topLevelItem(4));
      previous->click();
      QVERIFY(next->isEnabled());
      QCOMPARE(Child<QLineEdit>(dialog, "titleEdit")->selectedText(), QString("Track 4"));
      dialog.reject();
    }));
    QCOMPARE(program.list().currentItem(), program.list().topLevelItem(3));
  }

  // Next stores at once: the row shows the new title before the dialog closes, and a
  // later Cancel keeps it (only the track then shown is not stored). A typed genre
  // stays as typed.
  void nextStoresAtOnceAndCancelKeepsIt() {
    Program program(test::kSampleCue, kQuietRips);
    program.session->disc().tracks().Highlight(1);
    QVERIFY(RunModal<TrackInfoDialog>(program, Command::TrackInfo, [&](TrackInfoDialog& dialog) {
      Child<QLineEdit>(dialog, "titleEdit")->setText("Two Tones");
      Child<QComboBox>(dialog, "genreBox")->setEditText("Chip Tune Jazz");
      Child<QPushButton>(dialog, "nextButton")->click();
      QCOMPARE(program.Title(1), QString("Two Tones"));
      Child<QLineEdit>(dialog, "titleEdit")->setText("Never Stored");
      Child<QPushButton>(dialog, "cancelButton")->click();
    }));
    const DiscRecord& record = program.session->disc().disc();
    QCOMPARE(program.Title(1), QString("Two Tones"));
    QCOMPARE(record.entries[2].Title, std::string("Two Tones"));
    QCOMPARE(record.entries[2].GenreName, std::string("Chip Tune Jazz"));
    QCOMPARE(program.Title(2), QString("Track 3"));
    QCOMPARE(record.entries[3].Title, std::string("Track 3"));
  }

  // Typing a genre and leaving the box with Tab keeps the text as typed, also a name the
  // list holds in another case; a prefix of a listed name is completed as usual.
  void tabLeavesATypedGenreAsTyped() {
    Program program(test::kSampleCue, kQuietRips);
    program.session->disc().tracks().Highlight(0);
    QVERIFY(RunModal<TrackInfoDialog>(program, Command::TrackInfo, [&](TrackInfoDialog& dialog) {
      QVERIFY(QTest::qWaitForWindowActive(&dialog));
      auto* genre = Child<QComboBox>(dialog, "genreBox");
      const std::pair<const char*, const char*> cases[] = {{"rock", "rock"}, {"Hip", "Hip-Hop"}, {"jazz", "jazz"}};
      for (const auto& [typed, kept] : cases) {
        genre->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(genre->hasFocus());
        genre->lineEdit()->clear();
        QTest::keyClicks(genre->lineEdit(), typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(!genre->hasFocus());
        QCOMPARE(genre->currentText(), QString(kept));
      }
      dialog.accept();
    }));
    QCOMPARE(program.session->disc().disc().entries[1].GenreName, std::string("jazz"));
  }

  // After a move, the dialog edits the track the highlighted row shows.
  void editsTheTrackOfTheHighlightedRow() {
    Program program(test::kSampleCue, kQuietRips);
    program.session->disc().tracks().Highlight(0);
    program.Trigger(Command::MoveDown);  // row 1 now shows track 1
    QVERIFY(RunModal<TrackInfoDialog>(program, Command::TrackInfo, [](TrackInfoDialog& dialog) {
      QCOMPARE(dialog.windowTitle(), QString("Track Information [#01]"));
      QCOMPARE(Child<QLineEdit>(dialog, "titleEdit")->text(), QString("Track 1"));
      Child<QLineEdit>(dialog, "artistEdit")->setText("Ann");
      dialog.accept();
    }));
    QCOMPARE(program.session->disc().disc().entries[1].Artist, std::string("Ann"));
    QCOMPARE(program.session->disc().disc().entries[2].Artist, std::string());
  }

  // Every page of the sheet, the Advanced dialog and both information dialogs answer to
  // Alt and a letter of their own per control, and the letter reaches its control.
  void everyDialogControlHasALetterOfItsOwn() {
    Program program(test::kSampleCue, kQuietRips);
    RecordingNotice notice;
    std::unique_ptr<OptionsDialog> sheet = SheetOf(program, notice);
    auto* pages = sheet->findChild<QStackedWidget*>("pages");
    for (int page = 0; page < pages->count(); ++page) {
      QStringList problems = test::MnemonicProblems({pages->widget(page), Child<QDialogButtonBox>(*sheet, "buttons")});
      QVERIFY2(problems.isEmpty(), qPrintable(QString::number(page) + ": " + problems.join(", ")));
    }
    test::WhenModal<QDialog> advanced([](QDialog& dialog) {
      QStringList problems = test::MnemonicProblems({&dialog});
      QVERIFY2(problems.isEmpty(), qPrintable(problems.join(", ")));
    });
    Child<QPushButton>(*sheet, "advancedButton")->click();
    QVERIFY(advanced.done());

    QVERIFY(RunModal<DiscInfoDialog>(program, Command::DiscInfo, [](DiscInfoDialog& dialog) {
      QStringList problems = test::MnemonicProblems({&dialog});
      QVERIFY2(problems.isEmpty(), qPrintable(problems.join(", ")));
    }));
    QVERIFY(RunModal<TrackInfoDialog>(program, Command::TrackInfo, [](TrackInfoDialog& dialog) {
      QStringList problems = test::MnemonicProblems({&dialog});
      QVERIFY2(problems.isEmpty(), qPrintable(problems.join(", ")));
      Child<QPushButton>(dialog, "moreButton")->click();  // "<< &Less" keeps a letter of its own too
      problems = test::MnemonicProblems({&dialog});
      QVERIFY2(problems.isEmpty(), qPrintable(problems.join(", ")));
      auto* year = Child<QLineEdit>(dialog, "yearEdit");
      QLabel* yearLabel = nullptr;
      for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->buddy() == year) yearLabel = label;
      }
      QVERIFY(yearLabel != nullptr);
      // A letter reaches only the active window; on a loaded machine the dialog becomes
      // active a moment after it shows.
      QVERIFY(QTest::qWaitForWindowActive(&dialog));
      QTest::keyClick(&dialog, MnemonicOf(yearLabel->text()).toLatin1(), Qt::AltModifier);
      QTRY_VERIFY(year->hasFocus());
    }));
  }

  // Tab walks the Track Information dialog as it reads: down the form, then along the buttons.
  void trackInfoTabOrderFollowsTheLayout() {
    Program program(test::kSampleCue, kQuietRips);
    program.session->disc().tracks().Highlight(2);  // Previous and Next both enabled
    QVERIFY(RunModal<TrackInfoDialog>(program, Command::TrackInfo, [](TrackInfoDialog& dialog) {
      Child<QPushButton>(dialog, "moreButton")->click();
      QTRY_VERIFY(Child<QLineEdit>(dialog, "composerEdit")->isVisible());
      QWidget* start = Child<QLineEdit>(dialog, "titleEdit");
      QStringList visited;
      QPoint last(-1, -1);
      QWidget* widget = start;
      do {
        bool stop = (widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled() &&
                    widget->focusProxy() == nullptr;
        if (stop) {
          QPoint place = widget->mapTo(&dialog, QPoint(0, widget->height() / 2));
          bool below = place.y() > last.y() + 2;
          bool right = std::abs(place.y() - last.y()) <= 2 && place.x() > last.x();
          QVERIFY2(below || right, qPrintable(visited.join(" > ") + " > " + widget->objectName()));
          visited << widget->objectName();
          last = place;
        }
        widget = widget->nextInFocusChain();
      } while (widget != start && visited.size() < 40);
      QCOMPARE(visited.size(), 16);  // eleven fields, five buttons
      dialog.reject();
    }));
  }

  // "&More >>" shows the extended part and becomes "<< &Less".
  void moreShowsTheExtendedPart() {
    Program program(test::kSampleCue, kQuietRips);
    program.session->disc().tracks().Highlight(0);
    QVERIFY(RunModal<TrackInfoDialog>(program, Command::TrackInfo, [](TrackInfoDialog& dialog) {
      auto* more = Child<QPushButton>(dialog, "moreButton");
      QVERIFY(!Child<QLineEdit>(dialog, "composerEdit")->isVisible());
      const int collapsed = dialog.height();
      more->click();
      QVERIFY(Child<QLineEdit>(dialog, "composerEdit")->isVisible());
      QCOMPARE(more->text(), QString(text::kTrackInfoLessButton));
      QTRY_VERIFY(dialog.height() > collapsed);
      more->click();
      QCOMPARE(more->text(), QString(text::kTrackInfoMoreButton));
      dialog.reject();
    }));
  }

  // "Copy info to each track" on a 12-track disc: artist, album and year in every
  // track, the titles kept; the year keeps its digits only. Cancel afterwards keeps
  // what the copy stored.
  void copyInfoToEachTrackOfATwelveTrackDisc() {
    test::TempFolder images;
    Program program(test::WriteSilentDisc(images, 12), kQuietRips);
    program.session->disc().SetTrackTitle(7, "Seventh");
    QVERIFY(RunModal<DiscInfoDialog>(program, Command::DiscInfo, [](DiscInfoDialog& dialog) {
      QVERIFY(Child<QLabel>(dialog, "volumeText")->text().endsWith("\nTotal Tracks:  12"));
      Child<QLineEdit>(dialog, "artistEdit")->setText("Ann");
      Child<QLineEdit>(dialog, "albumEdit")->setText("Songs");
      QTest::keyClicks(Child<QLineEdit>(dialog, "yearEdit"), "19x84");
      Child<QComboBox>(dialog, "genreBox")->setEditText("Chip Tune Jazz");
      Child<QPushButton>(dialog, "copyButton")->click();
      Child<QPushButton>(dialog, "cancelButton")->click();
    }));
    const DiscRecord& record = program.session->disc().disc();
    QCOMPARE(record.entries[0].Artist, std::string("Ann"));
    QCOMPARE(record.entries[0].GenreName, std::string("Chip Tune Jazz"));
    QCOMPARE(record.entries[0].GenreIndex, kGenreOther);
    for (int track = 1; track <= 12; ++track) {
      const TagSet& entry = record.entries[static_cast<size_t>(track)];
      QCOMPARE(entry.Artist, std::string("Ann"));
      QCOMPARE(entry.Album, std::string("Songs"));
      QCOMPARE(entry.Year, std::string("1984"));
      QCOMPARE(entry.Title, track == 7 ? std::string("Seventh") : "Track " + std::to_string(track));
    }
    QCOMPARE(record.entries[13].Artist, std::string());
  }
};

QTEST_MAIN(SettingsDialogsTest)
#include "settings_dialogs_test.moc"

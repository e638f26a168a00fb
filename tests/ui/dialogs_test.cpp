// The batch, log, query and submission windows over real batches and a loopback cddb server.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <chrono>
#include <filesystem>

#include "core/string_table.h"
#include "session/batch_session.h"
#include "session/disc_session.h"
#include "support/loopback_servers.h"
#include "support/temp_folder.h"
#include "ui/sample_disc_session.h"
#include "ui/batch_window.h"
#include "ui/dialog_support.h"
#include "ui/log_window.h"
#include "ui/query_window.h"
#include "ui/submit_window.h"

using namespace sonvarek;

namespace {

using Disc = test::SampleDiscSession;

// Finds the QLabel child with this object name and returns its text; the name has to match a label
// in the window.
QString Label(QWidget& window, const char* name) { return window.findChild<QLabel*>(name)->text(); }

}  // namespace

// QTEST_MAIN runs each private slot as its own case, and each case builds its own windows,
// sessions and loopback servers.
class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  // Letters are handed out so that every control gets one: a given letter stays unless
  // an earlier control has it, a short text is not left without one by longer texts
  // taking its letters first, and a literal "&&" stays one shown ampersand.
  void mnemonicsGoRoundEveryControl() {
    QWidget dialog;
    // "&Open" and "&Options" both ask for O, four texts compete for S, "Drum && Bass" holds a
    // literal ampersand, and "..." has no letter at all.
    const QStringList given = {"&Open", "&Options", "Drum && Bass", "Save as", "Send", "SP", "Stop", "...", "Plain"};
    QList<QPushButton*> buttons;
    for (const QString& text : given) buttons << new QPushButton(text, &dialog);
    const QString taken = AssignMnemonics(&dialog);
    // Drops each mnemonic marker and keeps the character after it, so "&Open" shows as "Open" and
    // "Drum && Bass" as "Drum & Bass".
    auto shown = [](const QString& text) {
      QString plain;
      for (qsizetype i = 0; i < text.size(); ++i) plain += text[text[i] == '&' && i + 1 < text.size() ? ++i : i];
      return plain;
    };
    // The first button keeps the letter it was given, and "..." is left as it was because it has
    // nothing to mark.
    QCOMPARE(buttons[0]->text(), QString("&Open"));
    QCOMPARE(buttons[7]->text(), QString("..."));
    QString letters;
    for (int i = 0; i < buttons.size(); ++i) {
      QCOMPARE(shown(buttons[i]->text()), shown(given[i]));
      // Index 7 is "...", which cannot get a letter.
      if (i == 7) continue;
      const QChar letter = MnemonicOf(buttons[i]->text());
      // A null letter means the button got none; finding it in `letters` means an earlier button
      // already took it.
      QVERIFY2(!letter.isNull() && !letters.contains(letter), qPrintable(buttons[i]->text()));
      letters += letter;
    }
    QCOMPARE(shown(buttons[2]->text()), QString("Drum & Bass"));
    // The returned string holds one letter for each of the eight buttons that can carry one.
    QCOMPARE(taken.size(), letters.size());
  }

  // The log window reads the log once, at opening; "&Clear" empties log and list.
  void logWindowShowsClearsAndRereads() {
    JobLog log;
    log.Append("first");
    log.Append("second");
    // The window copies the log's lines when it is built, so "later" does not reach it.
    LogWindow window(log);
    log.Append("later");
    QCOMPARE(window.lines()->count(), 2);
    QCOMPARE(window.lines()->item(1)->text(), QString("second"));
    LogWindow again(log);
    QCOMPARE(again.lines()->count(), 3);
    // Clear empties the shared JobLog as well as the list, as the zero size below shows.
    again.findChild<QPushButton*>("clearButton")->click();
    QCOMPARE(again.lines()->count(), 0);
    QCOMPARE(log.Size(), size_t{0});
  }

  // A batch that fails ends in the error pane, whose button shows the log's lines.
  void failingBatchShowsTheErrorPaneAndTheLog() {
    test::TempFolder folder;
    Settings settings;
    // Outputs go to the temporary folder, so nothing is written outside it.
    settings.OutputFolder = settings.effectiveOutputFolder = folder.Path();
    Mp3EncoderLibrary library;
    BatchController controller(library);
    JobLog log;
    // Stands in for the main window: only LogLine messages are kept, and they collect in `log` so
    // the error pane's button has lines to show.
    QtMessageSink mainWindow([&log](const WindowMessage& message) {
      if (message.id == Message::LogLine) log.Append(message.text);
    });
    RecordingNotice notice;
    // The input file does not exist, so the Normalize batch has to fail.
    auto* window = new BatchWindow(controller, MakeFileBatch(BatchKind::Normalize, {folder / "missing.wav"}, settings),
                                   mainWindow, log, notice);
    window->show();
    QTRY_VERIFY_WITH_TIMEOUT(window->model().failed(), 20000);
    // The failure raises no notice; it is shown in the window's error pane.
    QCOMPARE(notice.texts, std::vector<std::string>{});
    QVERIFY(window->model().failed());
    QCOMPARE(window->findChild<QPushButton*>("batchButton")->text(), QString("Close"));
    QVERIFY(log.Size() > 0);
    window->findChild<QPushButton*>("viewLogButton")->click();
    auto* logWindow = window->findChild<LogWindow*>();
    QVERIFY(logWindow != nullptr);
    // The log window opened from the error pane lists every line the failed batch logged.
    QCOMPARE(logWindow->lines()->count(), static_cast<int>(log.Size()));
    delete window;
  }

  // A query with two matches offers both; the chosen one names the disc and its tracks.
  void queryFillsTheDiscFromTheChosenCandidate() {
    Disc disc;
    // The candidates are listed jazz then rock, so row 1 is the rock entry, "First".
    disc.AddEntry("jazz", test::SampleEntry("Second / Two", "Jazz"));
    disc.AddEntry("rock", test::SampleEntry("First / One", "Rock"));
    test::CddbServer server(disc.database.Path());
    QVERIFY(server.up());
    QueryWindow window(disc.session, disc.QueryTo(server.port()), disc.notice);
    window.show();
    auto* list = window.findChild<QTreeWidget*>("candidates");
    QTRY_VERIFY_WITH_TIMEOUT(window.model().pane() == QueryPane::Candidates, 10000);
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(list->topLevelItem(1)->text(1), QString("First"));
    QCOMPARE(list->currentItem(), list->topLevelItem(0));
    QVERIFY(window.findChild<QPushButton*>("okButton")->isEnabled());
    // ChooseCandidate picks the rock entry, and the dialog is then accepted without waiting here.
    QVERIFY(window.ChooseCandidate(1));
    QTRY_COMPARE_WITH_TIMEOUT(window.result(), int(QDialog::Accepted), 10000);
    QCOMPARE(disc.session.disc().entries[0].Artist, std::string("First"));
    // Rows are zero-based, so row 2 is track 3, titled "Rock 3" from the rock entry.
    QCOMPARE(disc.session.tracks().Rows()[2].title, std::string("Rock 3"));
    QVERIFY(QApplication::overrideCursor() == nullptr);
  }

  void queryWithoutMatchShowsTheNoMatchPane() {
    // The database stays empty, so the server can only answer with no match.
    Disc disc;
    test::CddbServer server(disc.database.Path());
    QueryWindow window(disc.session, disc.QueryTo(server.port()), disc.notice);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(window.model().pane() == QueryPane::NoMatch, 10000);
    QCOMPARE(Label(window, "noMatchText"), QString(text::kCddbNoMatch));
    QCOMPARE(disc.session.tracks().Rows()[0].title, std::string("Track 1"));
  }

  // Cancel against a server that never answers closes the dialog at once, cursor restored.
  void cancelAgainstASilentServerClosesPromptly() {
    Disc disc;
    // Reads until the client hangs up and never writes back, so the query waits in its receiving
    // state.
    test::LoopbackPeer silent([](int connection) {
      char buffer[256];
      while (recv(connection, buffer, sizeof buffer, 0) > 0) {
      }
    });
    QueryWindow window(disc.session, disc.QueryTo(silent.port()), disc.notice);
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(window.model().status(), std::string(text::kCddbReceivingQuery), 10000);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    auto cancelled = std::chrono::steady_clock::now();
    window.findChild<QPushButton*>("cancelButton")->click();
    QVERIFY(QApplication::overrideCursor() != nullptr);  // the wait cursor while the worker ends
    QTRY_VERIFY_WITH_TIMEOUT(window.isHidden(), 5000);
    // Closing within 1.5 s shows the cancel does not wait out a network time-out.
    QVERIFY(std::chrono::steady_clock::now() - cancelled < std::chrono::milliseconds(1500));
    QCOMPARE(window.result(), int(QDialog::Rejected));
    QVERIFY(QApplication::overrideCursor() == nullptr);
  }

  // Validation keeps the editor and sends nothing; an edited title reaches the disc at
  // once; a valid submission lands on the server.
  void submissionValidatesEditsAndLands() {
    Disc disc;
    test::CddbServer server(disc.database.Path());
    SubmitWindow window(disc.session, disc.SubmitTo(server.port()), disc.home / "cddb.txt", disc.notice);
    window.show();
    // The editor starts empty, and the artist is the first field checked, so only its message
    // appears.
    QVERIFY(!window.Submit());
    QCOMPARE(disc.notice.texts, std::vector<std::string>{text::kSubmitNeedsArtist});
    QVERIFY(window.model().pane() == SubmitPane::Editor);

    window.findChild<QLineEdit*>("artistEdit")->setText("Band");
    window.findChild<QLineEdit*>("albumEdit")->setText("Record");
    window.findChild<QComboBox*>("genreBox")->setCurrentText("rock");
    auto* titles = window.findChild<QTreeWidget*>("titleList");
    // Column 1 holds the titles; each edit reaches the disc at once, before any Submit.
    for (int row = 0; row < titles->topLevelItemCount(); ++row) titles->topLevelItem(row)->setText(1, QString("Song %1").arg(row + 1));
    // entries[3] holds track 3, the same track as table row 2.
    QCOMPARE(disc.session.disc().entries[3].Title, std::string("Song 3"));
    QCOMPARE(disc.session.tracks().Rows()[2].title, std::string("Song 3"));
    QVERIFY(window.Submit());
    // A valid Submit adds no second notice.
    QCOMPARE(disc.notice.texts.size(), size_t{1});
    // The progress pane lasts while the worker talks to the server, so this waits until it gives
    // way to a result pane.
    QTRY_VERIFY_WITH_TIMEOUT(window.model().pane() != SubmitPane::Progress, 10000);
    QVERIFY(window.model().pane() == SubmitPane::Succeeded);
    QCOMPARE(window.findChild<QPushButton*>("cancelButton")->text(), QString("&Close"));
    // The server keeps each submission as a file named from the genre, the disc id and a count.
    QVERIFY(std::filesystem::exists(server.submissions() + "/rock-" + test::kSampleFreedbId + "-1.txt"));
  }
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"

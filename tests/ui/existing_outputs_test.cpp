#include <QAbstractButton>
#include <QMessageBox>
#include <QtTest>
#include <filesystem>
#include <map>
#include <sys/stat.h>

#include "core/string_table.h"
#include "ui/desktop_program.h"
#include "ui/message_box_notice.h"

using namespace sonvarek;
using Command = MainWindow::Command;

namespace {

using Program = test::DesktopProgram;

// Every file of `folder` with its bytes and its inode: a file replaced by one of the
// same bytes still gets a new inode.
using Snapshot = std::map<std::string, std::pair<std::string, ino_t>>;

Snapshot SnapshotOf(const std::string& folder) {
  Snapshot files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    struct stat status {};
    ::lstat(entry.path().c_str(), &status);
    files[entry.path().filename().string()] = {test::ReadWholeFile(entry.path().string()), status.st_ino};
  }
  return files;
}

void CheckOnly(Program& program, const std::vector<int>& rows) {
  TrackList& tracks = program.session->disc().tracks();
  tracks.SelectNone();
  for (int row : rows) tracks.SetChecked(row, true);
}

// Extract, then the batch window (if one opened) run to its end and closed.
BatchWindow* ExtractToTheEnd(Program& program) {
  program.Trigger(Command::Extract);
  BatchWindow* batch = program.Batch();
  if (batch == nullptr) return nullptr;
  if (!QTest::qWaitFor([&] { return batch->model().finished() || batch->model().failed(); }, 60000)) return nullptr;
  return batch;
}

}  // namespace

class ExistingOutputsTest : public QObject {
  Q_OBJECT

 private slots:
  // The question is a message box with one button per answer; Escape and Enter both
  // take the last one, so a key pressed by habit replaces nothing.
  void theQuestionIsAMessageBoxWithTheAnswersAsButtons() {
    const std::vector<std::string_view> answers{text::kOverwriteAnswer, text::kSkipTracksAnswer, text::kCancelAnswer};
    for (size_t click = 0; click <= answers.size() + 1; ++click) {
      MessageBoxNotice notice;
      QStringList buttons;
      test::WhenModal<QMessageBox> answer([&](QMessageBox& box) {
        for (QAbstractButton* button : box.buttons()) buttons << button->text();
        if (click == answers.size()) return QTest::keyClick(&box, Qt::Key_Escape);
        if (click > answers.size()) return QTest::keyClick(&box, Qt::Key_Return);
        for (QAbstractButton* button : box.buttons()) {
          if (button->text() == QString::fromUtf8(answers[click].data())) button->click();
        }
      });
      const size_t chosen = notice.Ask("2 files already exist in /out.", answers);
      QVERIFY(answer.done());
      QCOMPARE(chosen, std::min(click, answers.size() - 1));
      buttons.sort();
      QCOMPARE(buttons, (QStringList{"&Overwrite", "&Skip those tracks", "Cancel"}));
    }
  }

  // A rip into the folder of an earlier one asks before it reads anything; Cancel and
  // Skip leave every earlier file as it was (Skip rips only the new track and keeps the
  // album's log and CUE sheet), and only Overwrite replaces them.
  void aRipIntoAnEarlierRipsFolderAsksFirst() {
    enum Answer : size_t { Overwrite, Skip, Cancel };
    for (Answer answer : {Overwrite, Skip, Cancel}) {
      Program program(test::kSampleCue, "OutputFormat=1\n[Misc]\nNamingRule=<number>\n");
      const std::string out = program.home.Path() + "out";
      CheckOnly(program, {0, 1, 2});
      BatchWindow* first = ExtractToTheEnd(program);
      QVERIFY(first != nullptr && first->model().finished() && !first->model().failed());
      first->close();
      QTRY_VERIFY(program.Batch() == nullptr);
      const Snapshot earlier = SnapshotOf(out);
      QCOMPARE(earlier.size(), size_t{5});  // three tracks, the log and the CUE sheet
      QVERIFY(program.notice.questions.empty());

      program.notice.answer = answer;
      CheckOnly(program, {1, 2, 3});
      BatchWindow* second = ExtractToTheEnd(program);
      QCOMPARE(program.notice.questions,
               std::vector<std::string>{"4 files already exist in " + out + ", the first " + out + "/02.WAV."});
      const Snapshot after = SnapshotOf(out);
      switch (answer) {
        case Cancel:
          QVERIFY(second == nullptr);
          QVERIFY(!program.session->batches().IsRunning());
          QVERIFY(after == earlier);
          break;
        case Skip: {
          QVERIFY(second != nullptr && !second->model().failed());
          QCOMPARE(second->model().successFiles(), std::vector<std::string>{out + "/04.WAV"});
          Snapshot kept = after;
          QVERIFY(kept.erase("04.WAV") == 1);
          QVERIFY(kept == earlier);
          break;
        }
        case Overwrite:
          QVERIFY(second != nullptr && !second->model().failed());
          QCOMPARE(second->model().successFiles().size(), size_t{3});
          QVERIFY(after.at("01.WAV") == earlier.at("01.WAV"));
          for (const char* name : {"02.WAV", "03.WAV", "Unknown album.log", "Unknown album.cue"}) {
            QVERIFY2(after.at(name).second != earlier.at(name).second, name);
          }
          QVERIFY(after.at("Unknown album.log").first.find("04.WAV") != std::string::npos);
          break;
      }
      if (second != nullptr) second->close();
    }
  }
};

QTEST_MAIN(ExistingOutputsTest)
#include "existing_outputs_test.moc"

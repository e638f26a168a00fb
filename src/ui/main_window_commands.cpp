// The main window's commands: each forwards to the program session or opens a dialog.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include "core/string_table.h"
#include "core/text_format.h"
#include "freedb/cddb_request.h"
#include "freedb/submit_dialog.h"
#include "jobs/player_launch.h"
#include "platform/process.h"
#include "platform/volume_program.h"
#include "session/disc_submission.h"
#include "ui/batch_window.h"
#include "ui/desktop_notification.h"
#include "ui/dialog_support.h"
#include "ui/disc_info_dialog.h"
#include "ui/file_batch_dialog.h"
#include "ui/log_window.h"
#include "ui/main_window.h"
#include "ui/options_dialog.h"
#include "ui/query_window.h"
#include "ui/submit_window.h"
#include "ui/track_info_dialog.h"
#include "ui/track_list_view.h"

namespace sonvarek {
namespace {

// Where the HTML manual lies: installed beside the program, else in the source tree's docs.
QString ManualPath() {
  // The manual is looked for first under the install prefix beside the executable's folder, then
  // in the source tree whose path is fixed at build time; the first path that exists is used.
  QString folder = QCoreApplication::applicationDirPath();
  for (const QString& candidate :
       {folder + "/../share/doc/sonvarek-maker/manual/index.html", QStringLiteral(SONVAREK_SOURCE_DIR "/docs/manual/index.html")}) {
    // canonicalFilePath resolves the "/.." step and any symbolic links, so the path handed on is
    // absolute.
    if (QFileInfo::exists(candidate)) return QFileInfo(candidate).canonicalFilePath();
  }
  // When neither exists, the installed path is still returned so that Contents can name it in its
  // error message.
  return folder + "/../share/doc/sonvarek-maker/manual/index.html";
}

}  // namespace

void MainWindow::ChooseFiles(BatchKind kind) {
  // The output folder is read once, as the dialog is built.
  FileBatchDialog dialog(kind, session_.settings().effectiveOutputFolder, this);
  connect(&dialog, &FileBatchDialog::optionsRequested, this, &MainWindow::Options);
  std::vector<std::string> files = dialog.Choose();
  // An empty list, as after a cancelled dialog, starts no batch.
  if (!files.empty()) RunFileBatch(kind, files);
}

void MainWindow::RunFileBatch(BatchKind kind, const std::vector<std::string>& files) {
  // Every file batch goes through the session's factory and then ShowBatch, whether it comes from
  // the file dialog, a start's files or the pending queue.
  ShowBatch(session_.MakeFiles(kind, files));
}

void MainWindow::ShowBatch(std::unique_ptr<ConversionBatch> batch) {
  // Asked before the batch window opens and anything is read.
  if (!SettleExistingOutputs(*batch, notice_)) {
    // When the user declines over existing outputs, this batch is dropped and the next queued one
    // is tried, so one refusal does not stall the queue.
    RunPendingBatch();
    return;
  }
  // The window has this window as parent and deletes itself on close, so no pointer to it is kept
  // here.
  auto* window = new BatchWindow(session_.batches(), std::move(batch), *sink_, session_.log(), notice_, this);
  window->setAttribute(Qt::WA_DeleteOnClose);
  // Application modality keeps other commands from starting a second batch while this one shows;
  // show returns at once, so nothing waits here.
  window->setWindowModality(Qt::ApplicationModal);
  // The next queued batch starts only when this window finishes, which chains queued batches one
  // after another.
  connect(window, &QDialog::finished, this, [this] {
    Render();
    RunPendingBatch();
  });
  // A user who went to another program while it ran is told that it ended.
  connect(window, &BatchWindow::ended, this, [this, window] {
    // No desktop notice while this window or the batch window is active, since the user is then
    // looking at it.
    if (isActiveWindow() || window->isActiveWindow()) return;
    const BatchWindowModel& model = window->model();
    // A failed batch gets the failure text; otherwise the text carries the count of files that
    // succeeded.
    NotifyDesktop(Utf8(text::kProductName),
                  model.failed() ? Utf8(text::kNotifyBatchFailed)
                                 : Utf8(FormatText(text::kNotifyBatchDone, static_cast<int>(model.successFiles().size()))));
  });
  window->show();
}

void MainWindow::Open(bool rip, const std::vector<std::string>& files) {
  std::vector<std::string> wave;
  std::vector<std::string> decoded;
  for (const std::string& file : files) {
    // A file whose kind cannot be found gets its own warning and is skipped.
    std::optional<BatchKind> kind = BatchKindForFile(file);
    if (!kind) {
      notice_.Show(FormatText(text::kGuiNotAudioFile, file), NoticeKind::Warning);
    } else {
      (*kind == BatchKind::Decode ? decoded : wave).push_back(file);
    }
  }
  // The encode batch is queued before the decode batch, so it runs first.
  if (!wave.empty()) pendingBatches_.emplace_back(BatchKind::EncodeMp3, std::move(wave));
  if (!decoded.empty()) pendingBatches_.emplace_back(BatchKind::Decode, std::move(decoded));
  // With rip set, the queued file batches wait; when the rip's batch window finishes, its handler
  // starts them.
  if (rip) {
    session_.disc().tracks().SelectAll();
    Render();
    // While a batch runs, the rip is not started here.
    if (!session_.batches().IsRunning()) Extract();
    return;
  }
  // While a batch runs the files stay queued, and that batch window's finished handler picks them
  // up.
  if (!session_.batches().IsRunning()) RunPendingBatch();
}

void MainWindow::RunPendingBatch() {
  if (pendingBatches_.empty()) return;
  // The front entry is moved out before it is erased, so kind and files stay valid while
  // RunFileBatch runs.
  auto [kind, files] = std::move(pendingBatches_.front());
  pendingBatches_.erase(pendingBatches_.begin());
  RunFileBatch(kind, files);
}

void MainWindow::Extract() {
  // A null batch means there is nothing to rip, which the warning reports as no item selected.
  std::unique_ptr<ConversionBatch> batch = session_.MakeRip();
  if (!batch) {
    notice_.Show(text::kSelectOneItem, NoticeKind::Warning);
    return;
  }
  RenderPlayer();
  ShowBatch(std::move(batch));
}

void MainWindow::ImportCdPlayerIni() {
  // The window is re-rendered only when the import reports success.
  if (session_.disc().ImportCdPlayerIni()) Render();
}

void MainWindow::ExportCdPlayerIni() { session_.disc().ExportCdPlayerIni(); }

// F12: the player of the settings, else the desktop's application for MP3 files, started without a file.
void MainWindow::DefaultPlayer() {
  std::string player = session_.settings().MP3Player;
  while (!player.empty() && player.back() == ' ') player.pop_back();
  // A player from the settings becomes a one-element command line and is not split into arguments.
  CommandLine command = player.empty() ? FindDefaultMp3Player() : CommandLine{player};
  // xdg-open needs a file to open, so it is no player by itself.
  if (command.empty() || command == CommandLine{"xdg-open"}) {
    notice_.Show(text::kNoDefaultMp3Player, NoticeKind::Error);
    return;
  }
  // The error names the command's first element, the program.
  if (!StartProgram(command)) notice_.Show(FormatText(text::kDefaultMp3PlayerFailed, command.front()), NoticeKind::Error);
}

void MainWindow::ViewLog() {
  auto* window = new LogWindow(session_.log(), this);
  window->setAttribute(Qt::WA_DeleteOnClose);
  // The log window is window-modal and deletes itself on close; unlike the batch, query and submit
  // windows, it does not run the queue.
  window->setWindowModality(Qt::WindowModal);
  window->show();
}

void MainWindow::Eject() {
  session_.Eject();
  Render();
}

void MainWindow::TrackInfo() {
  // No editor is returned when no track is highlighted, as the warning says.
  std::optional<TrackInfoEditor> editor = TrackInfoEditor::Open(session_.disc());
  if (!editor) {
    notice_.Show(text::kHighlightTrackItem, NoticeKind::Warning);
    return;
  }
  TrackInfoDialog dialog(std::move(*editor), this);
  // The list is re-rendered each time the dialog stores, while it is still open.
  connect(&dialog, &TrackInfoDialog::stored, this, [this] { Render(); });
  dialog.exec();
}

void MainWindow::DiscInfo() {
  // Disc info needs at least one row in the track list.
  if (session_.disc().tracks().Rows().empty()) {
    notice_.Show(text::kNoCdAvailable, NoticeKind::Warning);
    return;
  }
  DiscInfoDialog dialog(session_.disc(), this);
  dialog.exec();
  // The window is re-rendered after the dialog whatever it changed.
  Render();
}

void MainWindow::SelectAll() {
  session_.disc().tracks().SelectAll();
  Render();
}

void MainWindow::SelectNone() {
  session_.disc().tracks().SelectNone();
  Render();
}

void MainWindow::InvertSelection() {
  session_.disc().tracks().InvertSelection();
  Render();
}

void MainWindow::UpperCase() {
  // Case commands pass the disc along with the track list and then re-render.
  session_.disc().tracks().UpperCase(session_.disc().disc());
  Render();
}

void MainWindow::LowerCase() {
  session_.disc().tracks().LowerCase(session_.disc().disc());
  Render();
}

void MainWindow::Capitalize() {
  session_.disc().tracks().Capitalize(session_.disc().disc());
  Render();
}

void MainWindow::CopyToClipboard() {
  QApplication::clipboard()->setText(Utf8(session_.disc().tracks().ClipboardText()));
  notice_.Show(text::kTocCopiedToClipboard, NoticeKind::Information);
}

void MainWindow::Options() {
  OptionsDialog dialog(session_.settings(), UnitLabels(session_.disc().Units()), session_.folders(), notice_, this);
  // A rejected dialog and an accepted one without a stored result both leave the settings
  // untouched.
  if (dialog.exec() != QDialog::Accepted || !dialog.accepted()) return;
  // ApplyOptions reports what must be rebuilt: colours are reapplied and the drive box refilled
  // only when it says so.
  OptionsChanges changes = session_.ApplyOptions(*dialog.accepted());
  if (changes.colours) ApplyColours();
  if (changes.reopenDrive) RenderDrives();
  Render();
}

void MainWindow::OpenOutputFolder() {
  // An empty string means the folder opened; anything else is the message to show.
  std::string message = OpenFolderInFileManager(session_.settings().effectiveOutputFolder, text::kCantOpenOutputFolder);
  if (!message.empty()) notice_.Show(message, NoticeKind::Error);
}

void MainWindow::RefreshToc() {
  session_.RefreshToc();
  Render();
}

void MainWindow::Query() {
  // Playback is stopped before the query window opens.
  if (session_.player()) session_.player()->Stop();
  auto* window = new QueryWindow(session_.disc(), QueryRequestFromSettings(session_.settings()), notice_, this);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowModality(Qt::ApplicationModal);
  // As with batch windows, closing re-renders and starts the next queued file batch.
  connect(window, &QDialog::finished, this, [this] {
    Render();
    RunPendingBatch();
  });
  window->show();
}

void MainWindow::Submit() {
  // Submission stops early unless the email in the settings is accepted.
  if (!SubmissionEmailAccepted(session_.settings())) {
    notice_.Show(text::kSubmitEmailMissing, NoticeKind::Information);
    return;
  }
  auto* window = new SubmitWindow(session_.disc(), SubmitRequestFromSettings(session_.settings()),
                                  session_.folders().programFolder + "cddb.txt", notice_, this);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowModality(Qt::ApplicationModal);
  connect(window, &QDialog::finished, this, [this] {
    Render();
    RunPendingBatch();
  });
  window->show();
}

void MainWindow::PlaySelected() {
  // Without a player the command only re-renders.
  if (CdPlayer* player = session_.player()) player->PlaySelected();
  Render();
}

void MainWindow::PlayHighlighted() {
  CdPlayer* player = session_.player();
  // The warning shows only when a player exists and it refuses to play the highlighted track.
  if (player && !player->PlayHighlighted()) notice_.Show(text::kHighlightTrackToPlay, NoticeKind::Warning);
  Render();
}

void MainWindow::Stop() {
  if (CdPlayer* player = session_.player()) player->Stop();
  // Stop and Pause refresh only the player display, not the whole window.
  RenderPlayer();
}

void MainWindow::PreviousTrack() {
  if (CdPlayer* player = session_.player()) player->Previous();
  Render();
}

void MainWindow::NextTrack() {
  if (CdPlayer* player = session_.player()) player->Next();
  Render();
}

void MainWindow::Pause() {
  if (CdPlayer* player = session_.player()) player->TogglePause();
  RenderPlayer();
}

void MainWindow::VolumeControl() {
  // Every outcome other than Started shows the same error.
  if (StartVolumeProgram() != VolumeProgramOutcome::Started) notice_.Show(text::kCantFindVolumeProgram, NoticeKind::Error);
}

void MainWindow::Contents() {
  QString manual = ManualPath();
  // Existence is checked again because ManualPath returns the installed path even when it is
  // missing.
  if (!QFileInfo::exists(manual) || !QDesktopServices::openUrl(QUrl::fromLocalFile(manual))) {
    notice_.Show(FormatText(text::kCantOpenHelp, manual.toStdString()), NoticeKind::Error);
  }
}

void MainWindow::HomePage() {
  if (!QDesktopServices::openUrl(QUrl(Utf8(text::kHomePage)))) {
    notice_.Show(FormatText(text::kCantOpenHomePage, text::kHomePage), NoticeKind::Error);
  }
}

void MainWindow::About() {
  QString encoder = Utf8(text::kAboutNoEncoder);
  // All four numbers stay 0 when no encoder is loaded or it has no version entry.
  int dllMajor = 0, dllMinor = 0, lameMajor = 0, lameMinor = 0;
  if (const EncoderEntryPoints* entry = session_.encoder().EntryPoints(); entry && entry->version) {
    LameEncVersion version{};
    // The version entry fills the struct it is given.
    entry->version(&version);
    dllMajor = version.byDLLMajorVersion;
    dllMinor = version.byDLLMinorVersion;
    lameMajor = version.byMajorVersion;
    lameMinor = version.byMinorVersion;
  }
  // The home page is passed twice, once for each place the about text uses it.
  std::string body = FormatText(text::kAboutText, SONVAREK_VERSION, dllMajor, dllMinor, lameMajor, lameMinor,
                                text::kHomePage, text::kHomePage);
  // The no-encoder line is added only when there are no entry points; an encoder without a version
  // entry shows zeros without it.
  if (!session_.encoder().EntryPoints()) body += "<p>" + encoder.toStdString() + "</p>";
  QMessageBox::about(this, Utf8(text::kAboutCaption), Utf8(body));
}

void MainWindow::Move(TrackListResult (TrackList::*move)()) {
  // The move is a member pointer, so the four move commands share this path; NeedsHighlight warns
  // and skips the render.
  if ((session_.disc().tracks().*move)() == TrackListResult::NeedsHighlight) {
    notice_.Show(text::kHighlightTrackItem, NoticeKind::Warning);
    return;
  }
  Render();
}

// Each move command passes its own TrackList member to Move.
void MainWindow::MoveFirst() { Move(&TrackList::MoveFirst); }
void MainWindow::MoveUp() { Move(&TrackList::MoveUp); }
void MainWindow::MoveDown() { Move(&TrackList::MoveDown); }
void MainWindow::MoveLast() { Move(&TrackList::MoveLast); }

}  // namespace sonvarek

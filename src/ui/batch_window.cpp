#include "ui/batch_window.h"

#include <algorithm>

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include "core/string_table.h"
#include "core/text_format.h"
#include "jobs/player_launch.h"
#include "platform/process.h"
#include "session/playlist_writing.h"
#include "ui/dialog_support.h"
#include "ui/log_window.h"
#include "ui/rip_log_window.h"

namespace sonvarek {
namespace {

// The verdict lines shown without scrolling; a longer disc scrolls instead of making
// the window taller than a screen.
constexpr int kVerdictRowsShown = 10;

// The running jobs' rows shown without scrolling: a machine of many cores runs many.
constexpr int kRunningRowsShown = 8;

// A label that shortens its text in the middle where its row is too narrow, rather than
// widening the window for a long path: its start (the job's number) and its end (the
// file's name) stay.
class ElidedLabel final : public QLabel {
 public:
  using QLabel::QLabel;
  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
  QSize sizeHint() const override { return {0, QLabel::sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
    style()->drawItemText(&painter, area, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), shown,
                          foregroundRole());
  }
};

// Fills `list` with `lines` unless it holds them already (Render runs on every
// progress message); true when it changed.
bool ShowLines(QListWidget* list, const std::vector<std::string>& lines) {
  bool same = list->count() == static_cast<int>(lines.size());
  for (int i = 0; same && i < list->count(); ++i) same = list->item(i)->text() == Utf8(lines[static_cast<size_t>(i)]);
  if (same) return false;
  list->clear();
  for (const std::string& line : lines) list->addItem(Utf8(line));
  return true;
}

}  // namespace

BatchWindow::BatchWindow(BatchController& controller, std::unique_ptr<ConversionBatch> batch, MessageSink& mainWindow,
                         JobLog& log, UserNotice& notice, QWidget* parent, MillisecondClock clock)
    : QDialog(parent),
      controller_(controller),
      batch_(std::move(batch)),
      mainWindow_(mainWindow),
      log_(log),
      notice_(notice),
      settings_(batch_->settings),
      model_(batch_->kind, static_cast<int>(batch_->jobs.size()), PhasesPerJob(*batch_), std::move(clock)) {
  setObjectName("batchWindow");
  setModal(true);
  sink_ = std::make_shared<QtMessageSink>([this](const WindowMessage& message) { Handle(message); });

  panes_ = new QStackedWidget(this);
  extractPane_ = MakeProgressPane(extract_, "extract");
  encodePane_ = MakeProgressPane(encode_, "encode");
  errorPane_ = MakeErrorPane();
  successPane_ = MakeSuccessPane();
  for (QWidget* pane : {extractPane_, encodePane_, errorPane_, successPane_}) panes_->addWidget(pane);

  button_ = new QPushButton(this);
  button_->setObjectName("batchButton");
  button_->setDefault(true);
  connect(button_, &QPushButton::clicked, this, &BatchWindow::PressButton);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch(1);
  buttonRow->addWidget(button_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panes_, 1);
  layout->addWidget(MakeRunningJobs());
  // Apart from the job's pane: with jobs side by side the pane shows one of them, the
  // batch stays one.
  layout->addWidget(MakeBatchLine());
  layout->addLayout(buttonRow);
  // Wide enough that a track's name in the title and the times stay readable.
  setMinimumWidth(480);
  Render();
}

BatchWindow::~BatchWindow() {
  sink_->Close();
  if (running_) controller_.Cancel();
}

QWidget* BatchWindow::MakeProgressPane(ProgressWidgets& widgets, const QString& name) {
  auto* pane = new QWidget(this);
  pane->setObjectName(name + "Pane");
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  widgets.group = new QGroupBox(pane);
  widgets.group->setObjectName(name + "Group");
  auto* grid = new QGridLayout(widgets.group);
  widgets.bar = new QProgressBar(widgets.group);
  widgets.bar->setObjectName(name + "Bar");
  widgets.bar->setRange(0, 100);
  widgets.bar->setTextVisible(true);
  widgets.bar->setAlignment(Qt::AlignCenter);
  widgets.elapsed = new QLabel(widgets.group);
  widgets.elapsed->setObjectName(name + "Elapsed");
  widgets.estimated = new QLabel(widgets.group);
  widgets.estimated->setObjectName(name + "Estimated");
  grid->addWidget(widgets.bar, 0, 0, 1, 5);
  grid->addWidget(new QLabel(text::kTimeElapsed, widgets.group), 1, 0);
  grid->addWidget(widgets.elapsed, 1, 1);
  grid->addWidget(new QLabel(text::kTimeEstimated, widgets.group), 1, 3);
  grid->addWidget(widgets.estimated, 1, 4);
  grid->setColumnStretch(2, 1);
  layout->addWidget(widgets.group);
  layout->addStretch(1);
  return pane;
}

QGroupBox* BatchWindow::MakeBatchLine() {
  batchGroup_ = new QGroupBox(text::kGroupWholeBatch, this);
  batchGroup_->setObjectName("batchGroup");
  batchBar_ = new QProgressBar(batchGroup_);
  batchBar_->setObjectName("batchBar");
  batchBar_->setRange(0, 100);
  batchBar_->setTextVisible(true);
  batchBar_->setAlignment(Qt::AlignCenter);
  batchTimeLeft_ = new QLabel(batchGroup_);
  batchTimeLeft_->setObjectName("batchTimeLeft");
  auto* grid = new QGridLayout(batchGroup_);
  grid->addWidget(batchBar_, 0, 0, 1, 3);
  grid->addWidget(new QLabel(text::kTimeLeft, batchGroup_), 1, 0);
  grid->addWidget(batchTimeLeft_, 1, 1);
  grid->setColumnStretch(2, 1);
  return batchGroup_;
}

QGroupBox* BatchWindow::MakeRunningJobs() {
  runningGroup_ = new QGroupBox(text::kGroupRunningJobs, this);
  runningGroup_->setObjectName("runningJobsGroup");
  auto* rows = new QWidget;
  runningRows_ = new QVBoxLayout(rows);
  runningRows_->setContentsMargins(0, 0, 0, 0);
  runningScroll_ = new QScrollArea(runningGroup_);
  runningScroll_->setWidget(rows);
  runningScroll_->setWidgetResizable(true);
  runningScroll_->setFrameShape(QFrame::NoFrame);
  runningScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* layout = new QVBoxLayout(runningGroup_);
  layout->addWidget(runningScroll_);
  runningGroup_->hide();
  return runningGroup_;
}

// "03  name" and a thin bar that says the job's phase and its share done.
BatchWindow::RunningJobRow BatchWindow::MakeRunningJobRow() {
  RunningJobRow row;
  row.row = new QWidget(runningScroll_->widget());
  row.label = new ElidedLabel(row.row);
  row.label->setTextFormat(Qt::PlainText);
  row.bar = new QProgressBar(row.row);
  row.bar->setRange(0, 100);
  row.bar->setTextVisible(true);
  row.bar->setAlignment(Qt::AlignCenter);
  row.bar->setFixedHeight(row.bar->fontMetrics().height() + 2);
  auto* layout = new QHBoxLayout(row.row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(row.label, 1);
  layout->addWidget(row.bar, 1);
  runningRows_->addWidget(row.row);
  return row;
}

QLabel* BatchWindow::MakeIcon(QStyle::StandardPixmap which, QWidget* pane) {
  auto* icon = new QLabel(pane);
  const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(which, nullptr, this).pixmap(size, size));
  return icon;
}

QWidget* BatchWindow::MakeErrorPane() {
  auto* pane = new QWidget(this);
  pane->setObjectName("errorPane");
  auto* message = new QLabel(text::kErrorPaneText, pane);
  message->setObjectName("errorText");
  message->setWordWrap(true);
  // Why, in the log's own words: a path in it may be long, and the user may copy it.
  errorReason_ = new QLabel(pane);
  errorReason_->setObjectName("errorReason");
  errorReason_->setWordWrap(true);
  errorReason_->setTextFormat(Qt::PlainText);
  errorReason_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* texts = new QVBoxLayout;
  texts->addWidget(message);
  texts->addWidget(errorReason_);
  auto* viewLog = new QPushButton(text::kViewLogButton, pane);
  viewLog->setObjectName("viewLogButton");
  connect(viewLog, &QPushButton::clicked, this, &BatchWindow::ViewLog);
  auto* row = new QHBoxLayout;
  row->addWidget(MakeIcon(QStyle::SP_MessageBoxCritical, pane), 0, Qt::AlignTop);
  row->addLayout(texts, 1);
  row->addWidget(viewLog, 0, Qt::AlignTop);
  auto* layout = new QVBoxLayout(pane);
  layout->addLayout(row);
  layout->addStretch(1);
  return pane;
}

QWidget* BatchWindow::MakeSuccessPane() {
  auto* pane = new QWidget(this);
  pane->setObjectName("successPane");
  successText_ = new QLabel(text::kSuccessPaneText, pane);
  successText_->setObjectName("successText");
  successText_->setWordWrap(true);
  auto* messageRow = new QHBoxLayout;
  messageRow->addWidget(MakeIcon(QStyle::SP_MessageBoxInformation, pane));
  messageRow->addWidget(successText_, 1);
  auto* playNow = new QPushButton(QIcon::fromTheme("media-playback-start"), text::kPlayNowButton, pane);
  playNow->setObjectName("playNowButton");
  auto* playlist = new QPushButton(QIcon::fromTheme("document-save-as"), text::kCreatePlaylistButton, pane);
  playlist->setObjectName("createPlaylistButton");
  connect(playNow, &QPushButton::clicked, this, &BatchWindow::PlayNow);
  connect(playlist, &QPushButton::clicked, this, &BatchWindow::AskForPlaylist);
  viewRipLog_ = new QPushButton(text::kViewRipLogButton, pane);
  viewRipLog_->setObjectName("viewRipLogButton");
  connect(viewRipLog_, &QPushButton::clicked, this, &BatchWindow::ViewRipLog);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addWidget(playNow);
  buttonRow->addWidget(playlist);
  buttonRow->addStretch(1);
  buttonRow->addWidget(viewRipLog_);
  // One line per ripped track, under the buttons.
  verdicts_ = new QListWidget(pane);
  verdicts_->setObjectName("verdictList");
  verdicts_->setSelectionMode(QAbstractItemView::NoSelection);
  auto* layout = new QVBoxLayout(pane);
  layout->addLayout(messageRow);
  layout->addLayout(buttonRow);
  layout->addWidget(verdicts_);
  layout->addStretch(1);
  return pane;
}

void BatchWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  Start();
}

void BatchWindow::Start() {
  model_.Initialise();
  Render();
  // The worker may outlive this window (closed mid-batch, then deleted): the batch
  // keeps the sink it sends to alive until the worker releases it.
  batch_->windowKeepAlive = sink_;
  if (controller_.Start(std::move(batch_), *sink_, mainWindow_)) {
    running_ = true;
    return;
  }
  // Told and closed from the event loop: a message box or a close inside the show
  // event would leave the window half shown.
  QMetaObject::invokeMethod(
      this,
      [this] {
        notice_.Show(text::kBatchStillRunning, NoticeKind::Warning);
        reject();
      },
      Qt::QueuedConnection);
}

void BatchWindow::Handle(const WindowMessage& message) {
  model_.Handle(message);
  if (running_ && (model_.finished() || model_.failed())) {
    running_ = false;
    emit ended();
  }
  Render();
  if (!model_.folderToOpen().empty() && !folderOpened_) {
    folderOpened_ = true;
    // Not from inside the worker's send: a failure notice would hold the worker.
    QMetaObject::invokeMethod(this, &BatchWindow::OpenOutputFolder, Qt::QueuedConnection);
  }
}

void BatchWindow::RenderProgress() {
  for (auto [widgets, pane] : {std::pair{&extract_, &model_.extractPane()}, std::pair{&encode_, &model_.encodePane()}}) {
    widgets->group->setTitle(Utf8(pane->groupText));
    widgets->bar->setValue(pane->barPercent);
    // The model's "12.5%" goes in as it is: only %p, %v and %m are placeholders.
    widgets->bar->setFormat(Utf8(pane->percentText));
    widgets->elapsed->setText(Utf8(pane->elapsed));
    widgets->estimated->setText(Utf8(pane->estimated));
  }
  const BatchProgressLine& batch = model_.batchLine();
  batchBar_->setValue(batch.barPercent);
  batchBar_->setFormat(Utf8(batch.percentText));
  batchTimeLeft_->setText(Utf8(batch.timeLeft));
  const bool inProgress = model_.pane() == BatchPane::ExtractProgress || model_.pane() == BatchPane::EncodeProgress;
  batchGroup_->setVisible(inProgress);
  RenderRunningJobs(inProgress);
}

// A row per running job, in job order; rows come and go with the jobs.
void BatchWindow::RenderRunningJobs(bool inProgress) {
  const std::vector<RunningJobLine>& jobs = model_.runningJobs();
  const size_t rowsBefore = runningJobRows_.size();
  while (runningJobRows_.size() > jobs.size()) {
    delete runningJobRows_.back().row;
    runningJobRows_.pop_back();
  }
  while (runningJobRows_.size() < jobs.size()) runningJobRows_.push_back(MakeRunningJobRow());
  for (size_t i = 0; i < jobs.size(); ++i) {
    const RunningJobLine& job = jobs[i];
    const RunningJobRow& row = runningJobRows_[i];
    row.row->setObjectName(QString("runningJob%1").arg(job.number));
    const QString label = Utf8(FormatText(text::kRunningJobLabel, job.number, job.name));
    row.label->setText(label);
    row.label->setToolTip(label);
    row.bar->setValue(job.barPercent);
    row.bar->setFormat(Utf8(FormatText(text::kRunningJobProgress, job.groupText, job.percentText)));
  }
  runningGroup_->setVisible(inProgress && !jobs.empty());
  if (jobs.empty() || jobs.size() == rowsBefore) return;
  const int shown = std::min(static_cast<int>(jobs.size()), kRunningRowsShown);
  const int rowHeight = runningJobRows_.front().row->sizeHint().height();
  runningScroll_->setFixedHeight(shown * rowHeight + (shown - 1) * std::max(runningRows_->spacing(), 0));
}

void BatchWindow::Render() {
  setWindowTitle(Utf8(model_.title()));
  button_->setText(Utf8(model_.buttonText()));
  RenderProgress();
  errorReason_->setText(Utf8(model_.failureReason()));
  errorReason_->setVisible(!model_.failureReason().empty());
  successText_->setText(model_.summary().empty() ? QString(text::kSuccessPaneText) : Utf8(model_.summary()));
  verdicts_->setVisible(!model_.verdicts().empty());
  viewRipLog_->setVisible(!model_.ripLogPath().empty());
  const bool newVerdicts = ShowLines(verdicts_, model_.verdicts()) && verdicts_->count() > 0;
  switch (model_.pane()) {
    case BatchPane::ExtractProgress: panes_->setCurrentWidget(extractPane_); break;
    case BatchPane::EncodeProgress: panes_->setCurrentWidget(encodePane_); break;
    case BatchPane::Error: panes_->setCurrentWidget(errorPane_); break;
    case BatchPane::Success: panes_->setCurrentWidget(successPane_); break;
  }
  if (newVerdicts) {
    const int rows = std::min(verdicts_->count(), kVerdictRowsShown);
    verdicts_->setFixedHeight(rows * verdicts_->sizeHintForRow(0) + 2 * verdicts_->frameWidth());
    // The window grows to show them; it never shrinks under the user's size.
    layout()->activate();
    resize(width(), std::max(height(), sizeHint().height()));
  }
}

void BatchWindow::PressButton() {
  model_.PressButton();
  if (model_.closed()) return CloseNow();
  // Aborting: the window stays for the worker's end, which tells how far it got.
  if (running_) controller_.Cancel();
  Render();
}

void BatchWindow::CloseNow() {
  if (running_) controller_.Cancel();
  running_ = false;
  sink_->Close();
  done(model_.finished() && !model_.failed() ? QDialog::Accepted : QDialog::Rejected);
}

// Escape and the close box: gone at once, whatever runs.
void BatchWindow::reject() {
  model_.Close();
  CloseNow();
}

void BatchWindow::OpenOutputFolder() {
  std::string message = OpenFolderInFileManager(model_.folderToOpen(), text::kCantOpenFolderAfterRip);
  // The user asked for the folder; without a word they would wait for it in vain.
  if (!message.empty()) notice_.Show(message, NoticeKind::Warning);
}

void BatchWindow::ViewLog() {
  auto* window = new LogWindow(log_, this);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowModality(Qt::WindowModal);
  window->show();
}

void BatchWindow::ViewRipLog() { OpenRipLogWindow(model_.ripLogPath(), notice_, this); }

void BatchWindow::PlayNow() {
  PlayNowPlan plan = PlanPlayNow(settings_, model_.successFiles(), FindDefaultMp3Player);
  std::string message = plan.message;
  if (message.empty()) {
    message = RunPlayNow(plan, [](const CommandLine& command) { return StartProgram(command); });
  }
  if (!message.empty()) notice_.Show(message, NoticeKind::Error);
}

void BatchWindow::AskForPlaylist() {
  QFileDialog dialog(this, QString(), Utf8(model_.successFolder()), text::kPlaylistFilterQt);
  dialog.setObjectName("playlistDialog");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("m3u");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  CreatePlaylist(dialog.selectedFiles().front());
}

bool BatchWindow::CreatePlaylist(const QString& path) {
  const PlaylistTarget target = PlaylistTargetOf(path.toStdString());
  if (!target.cutLine.empty()) log_.Append(target.cutLine);
  return WritePlaylist(target.path, model_.successFiles(), notice_);
}

}  // namespace sonvarek

/*
 * The program's main window, a view over the shared ProgramSession. Each Command gets one QAction,
 * which the menus, the tool bar and the context menu reuse. The centre holds the drive box, the
 * disc headline, the track list and a player row with a seek slider, time and volume. Handlers
 * change the session, then call Render or RenderPlayer to redraw from it. The constructor builds
 * and places the window; Start then starts the session, fills the drive box and begins watching
 * media, the mixer and a 200 ms player tick. The session's shutdown runs once, from closeEvent or
 * else the destructor.
 */
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenuBar>
#include <QScreen>
#include <QSlider>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "cdrom/media_change_watcher.h"
#include "core/string_table.h"
#include "core/window_messages.h"
#include "session/window_placement.h"
#include "ui/dialog_support.h"
#include "ui/disc_headline_view.h"
#include "ui/icon_theme.h"
#include "ui/track_list_view.h"

namespace sonvarek {

MainWindow::MainWindow(ProgramSession& session, UserNotice& notice, QWidget* parent)
    : QMainWindow(parent), session_(session), notice_(notice) {
  // The sink forwards each window message to HandleMessage; closeEvent and the destructor both
  // close it.
  sink_ = std::make_unique<QtMessageSink>([this](const WindowMessage& message) { HandleMessage(message); });
  setWindowTitle(text::kMainWindowCaption);
  setWindowIcon(QIcon::fromTheme("media-optical-audio", QIcon::fromTheme("media-optical")));
  // Actions come first because the menus and the tool bar look them up in actions_. The centre
  // must exist before column widths and colours are applied to it.
  BuildActions();
  BuildMenus();
  BuildToolBar();
  BuildCentre();
  const Settings& settings = session_.settings();
  WindowGeometry geometry = PlacedOnItsScreen(GeometryFromSettings(settings));
  resize(geometry.width, geometry.height);
  move(geometry.left, geometry.top);
  list_->SetColumnWidths(geometry.columnWidths);
  ApplyColours();
  // Files dropped here are taken as those named on the command line.
  setAcceptDrops(true);
  playerTimer_.setInterval(200);
  // Each tick advances the player only while its timer runs, then redraws the player row; the
  // timer itself starts in Start.
  connect(&playerTimer_, &QTimer::timeout, this, [this] {
    if (CdPlayer* player = session_.player(); player && player->timerRunning()) {
      player->Tick();
      RenderPlayer();
    }
  });
}

// The screen the saved place lands on (its centre), else the primary one.
WindowGeometry MainWindow::PlacedOnItsScreen(const WindowGeometry& saved) {
  // A saved place at 100,50 of 800x600 has its centre at 500,350.
  QPoint centre(saved.left + saved.width / 2, saved.top + saved.height / 2);
  QScreen* screen = QGuiApplication::screenAt(centre);
  if (!screen) screen = QGuiApplication::primaryScreen();
  // With no screen at all, the saved geometry is kept unclamped.
  if (!screen) return saved;
  QRect area = screen->availableGeometry();
  return ClampedToScreen(saved, ScreenArea{area.x(), area.y(), area.width(), area.height()});
}

// The list in the user's colours; the time display too, as a small panel of the
// list's background with the status-line colour.
void MainWindow::ApplyColours() {
  const Settings& settings = session_.settings();
  list_->SetColours(settings);
  list_->viewport()->update();
  // Without auto-fill the label paints no background, and the Window colour would not show.
  time_->setAutoFillBackground(true);
  QPalette palette = time_->palette();
  palette.setColor(QPalette::Window, FromColourRef(settings.BackgroundColor));
  palette.setColor(QPalette::WindowText, FromColourRef(settings.StatusLineColor));
  time_->setPalette(palette);
}

MainWindow::~MainWindow() {
  // Stops any batch while the sink is still open and its messages can still be taken.
  StopBatch();
  sink_->Close();
  // Skipped when closeEvent has already shut the session down.
  if (!shutDown_) session_.Shutdown(Geometry());
}

void MainWindow::Start() {
  session_.Start();
  RenderDrives();
  Render();
  // The keys of the list (Enter, the arrows, Space) reach it without a click first.
  list_->setFocus();
  WatchMedia();
  WatchVolume();
  // The player tick starts only now, after the session has started.
  playerTimer_.start();
}

QAction* MainWindow::MakeAction(Command command, const char* text, const QKeySequence& keys, const char* status,
                                const char* icon, void (MainWindow::*slot)()) {
  // Status tip and icon are optional: a null pointer leaves them unset. Making the same command
  // twice replaces its earlier entry in actions_.
  auto* action = new QAction(Utf8(text), this);
  action->setShortcut(keys);
  if (status) action->setStatusTip(Utf8(status));
  if (icon) action->setIcon(QIcon::fromTheme(icon));
  connect(action, &QAction::triggered, this, slot);
  actions_[command] = action;
  return action;
}

void MainWindow::BuildActions() {
  using C = Command;
  MakeAction(C::EncodeMp3, text::kCommandEncodeMp3, {}, text::kStatusEncodeMp3, nullptr, &MainWindow::EncodeMp3);
  MakeAction(C::EncodeOgg, text::kCommandEncodeOgg, {}, nullptr, nullptr, &MainWindow::EncodeOgg);
  MakeAction(C::EncodeFlac, text::kCommandEncodeFlac, {}, nullptr, nullptr, &MainWindow::EncodeFlac);
  MakeAction(C::EncodeOpus, text::kCommandEncodeOpus, {}, nullptr, nullptr, &MainWindow::EncodeOpus);
  MakeAction(C::Decode, text::kCommandDecode, {}, nullptr, nullptr, &MainWindow::Decode);
  MakeAction(C::Normalize, text::kCommandNormalize, {}, nullptr, nullptr, &MainWindow::Normalize);
  MakeAction(C::ImportCdPlayerIni, text::kCommandImportCdPlayerIni, QKeySequence("Ctrl+R"),
             text::kStatusImportCdPlayerIni, nullptr, &MainWindow::ImportCdPlayerIni);
  MakeAction(C::ExportCdPlayerIni, text::kCommandExportCdPlayerIni, {}, text::kStatusExportCdPlayerIni, nullptr,
             &MainWindow::ExportCdPlayerIni);
  MakeAction(C::DefaultPlayer, text::kCommandDefaultPlayer, QKeySequence(Qt::Key_F12), text::kStatusDefaultPlayer,
             "audio-x-generic", &MainWindow::DefaultPlayer);
  MakeAction(C::ViewLog, text::kCommandViewLog, {}, text::kStatusViewLog, "text-x-generic", &MainWindow::ViewLog);
  MakeAction(C::Eject, text::kCommandEject, QKeySequence("Ctrl+E"), text::kStatusEject, "media-eject",
             &MainWindow::Eject);
  MakeAction(C::Exit, text::kCommandExit, {}, text::kStatusExit, "application-exit", &MainWindow::Exit);
  MakeAction(C::TrackInfo, text::kCommandTrackInfo, QKeySequence(Qt::Key_F2), text::kStatusTrackInfo,
             "document-properties", &MainWindow::TrackInfo);
  MakeAction(C::DiscInfo, text::kCommandDiscInfo, QKeySequence(Qt::Key_F3), text::kStatusDiscInfo, "media-optical",
             &MainWindow::DiscInfo);
  MakeAction(C::SelectAll, text::kCommandSelectAll, QKeySequence("Ctrl+A"), text::kStatusSelectAll, "edit-select-all",
             &MainWindow::SelectAll);
  MakeAction(C::SelectNone, text::kCommandSelectNone, QKeySequence("Ctrl+N"), text::kStatusSelectNone, nullptr,
             &MainWindow::SelectNone);
  MakeAction(C::InvertSelection, text::kCommandInvertSelection, {}, text::kStatusInvertSelection, nullptr,
             &MainWindow::InvertSelection);
  MakeAction(C::UpperCase, text::kCommandUpperCase, {}, nullptr, nullptr, &MainWindow::UpperCase);
  MakeAction(C::LowerCase, text::kCommandLowerCase, {}, nullptr, nullptr, &MainWindow::LowerCase);
  MakeAction(C::Capitalize, text::kCommandCapitalize, {}, nullptr, nullptr, &MainWindow::Capitalize);
  MakeAction(C::CopyToClipboard, text::kCommandCopyToClipboard, QKeySequence("Ctrl+C"), text::kStatusCopyToClipboard,
             "edit-copy", &MainWindow::CopyToClipboard);
  MakeAction(C::Options, text::kCommandOptions, QKeySequence("Ctrl+O"), text::kStatusOptions, "preferences-system",
             &MainWindow::Options);
  MakeAction(C::Extract, text::kCommandExtract, QKeySequence("Ctrl+X"), text::kStatusExtract, "media-record",
             &MainWindow::Extract);
  MakeAction(C::OpenOutputFolder, text::kCommandOpenOutputFolder, QKeySequence("Ctrl+F"),
             text::kStatusOpenOutputFolder, "folder-open", &MainWindow::OpenOutputFolder);
  MakeAction(C::RefreshToc, text::kCommandRefreshToc, QKeySequence(Qt::Key_F5), text::kStatusRefreshToc,
             "view-refresh", &MainWindow::RefreshToc);
  MakeAction(C::Query, text::kCommandQuery, QKeySequence("Ctrl+Q"), text::kStatusQuery, "edit-find",
             &MainWindow::Query);
  MakeAction(C::Submit, text::kCommandSubmit, {}, text::kStatusSubmit, "document-send", &MainWindow::Submit);
  MakeAction(C::PlaySelected, text::kCommandPlaySelected, QKeySequence("Ctrl+P"), text::kStatusPlaySelected,
             "media-playback-start", &MainWindow::PlaySelected);
  // Enter belongs to the list (a title being edited takes it first), so the menu only shows it.
  MakeAction(C::PlayHighlighted, text::kCommandPlayHighlighted, {}, text::kStatusPlayHighlighted, nullptr,
             &MainWindow::PlayHighlighted);
  // Text only, no shortcut: the tab puts Enter in the menu's shortcut column.
  actions_[C::PlayHighlighted]->setText(Utf8(text::kCommandPlayHighlighted) + "\tEnter");
  MakeAction(C::Stop, text::kCommandStop, QKeySequence("Ctrl+S"), text::kStatusStop, "media-playback-stop",
             &MainWindow::Stop);
  MakeAction(C::PreviousTrack, text::kCommandPreviousTrack, {}, text::kStatusPreviousTrack, "media-skip-backward",
             &MainWindow::PreviousTrack);
  MakeAction(C::NextTrack, text::kCommandNextTrack, {}, text::kStatusNextTrack, "media-skip-forward",
             &MainWindow::NextTrack);
  MakeAction(C::Pause, text::kCommandPause, QKeySequence("Ctrl+Space"), text::kStatusPause, "media-playback-pause",
             &MainWindow::Pause);
  // The keyboard's own pause and media keys do the same.
  actions_[C::Pause]->setShortcuts({QKeySequence("Ctrl+Space"), QKeySequence(Qt::Key_Pause),
                                    QKeySequence(Qt::Key_MediaPause), QKeySequence(Qt::Key_MediaTogglePlayPause)});
  // Checkable so that the menu and the tool bar show the paused state, which RenderPlayer copies
  // from the player.
  actions_[C::Pause]->setCheckable(true);
  MakeAction(C::VolumeControl, text::kCommandVolumeControl, QKeySequence("Ctrl+V"), text::kStatusVolumeControl,
             "audio-volume-high", &MainWindow::VolumeControl);
  MakeAction(C::Contents, text::kCommandContents, QKeySequence(Qt::Key_F1), text::kStatusContents, "help-contents",
             &MainWindow::Contents);
  MakeAction(C::HomePage, text::kCommandHomePage, {}, text::kStatusHomePage, "go-home", &MainWindow::HomePage);
  MakeAction(C::About, text::kCommandAbout, {}, text::kStatusAbout, "help-about", &MainWindow::About);
  MakeAction(C::MoveFirst, text::kCommandMoveFirst, {}, nullptr, "go-top", &MainWindow::MoveFirst);
  MakeAction(C::MoveUp, text::kCommandMoveUp, {}, nullptr, "go-up", &MainWindow::MoveUp);
  MakeAction(C::MoveDown, text::kCommandMoveDown, {}, nullptr, "go-down", &MainWindow::MoveDown);
  MakeAction(C::MoveLast, text::kCommandMoveLast, {}, nullptr, "go-bottom", &MainWindow::MoveLast);
  MakeAction(C::Minimize, text::kTipMinimize, {}, nullptr, nullptr, &MainWindow::Minimize);
  // The tool bar's buttons speak by their tool tips.
  const std::pair<Command, const char*> tips[] = {
      {C::Options, text::kTipOptions},     {C::Query, text::kTipQuery},
      {C::DefaultPlayer, text::kTipPlayer}, {C::OpenOutputFolder, text::kTipOpenOutputFolder},
      {C::Exit, text::kTipExit},           {C::TrackInfo, text::kTipTrackInfo},
      {C::MoveFirst, text::kCommandMoveFirst}, {C::MoveUp, text::kCommandMoveUp},
      {C::MoveDown, text::kCommandMoveDown}, {C::MoveLast, text::kCommandMoveLast},
      {C::Extract, text::kTipExtract},     {C::HomePage, text::kTipHomePage},
      {C::PreviousTrack, text::kTipPreviousTrack}, {C::PlaySelected, text::kTipPlay},
      {C::Pause, text::kTipPause},         {C::Stop, text::kTipStop},
      {C::Eject, text::kTipEject},         {C::NextTrack, text::kTipNextTrack},
  };
  // These replace the tool tips that QAction would otherwise derive from the menu text.
  for (const auto& [command, tip] : tips) actions_[command]->setToolTip(Utf8(tip));
  // Runs last, once every action has its final text, the Enter suffix included.
  SetMnemonics();
}

// Each menu entry's letter, unique within its menu (the menus themselves take F, E, A and H).
void MainWindow::SetMnemonics() {
  using C = Command;
  // A lower-case letter marks that letter as written, so EncodeOpus takes the first 'u' in its
  // text. Repeats such as 'D' for Decode and DiscInfo sit in different menus.
  const std::pair<Command, char> letters[] = {
      {C::EncodeMp3, 'E'}, {C::EncodeOgg, 'O'}, {C::EncodeFlac, 'F'}, {C::EncodeOpus, 'u'}, {C::Decode, 'D'}, {C::Normalize, 'N'},
      {C::ImportCdPlayerIni, 'I'}, {C::ExportCdPlayerIni, 'p'}, {C::DefaultPlayer, 'M'}, {C::ViewLog, 'L'},
      {C::Eject, 'j'}, {C::Exit, 'x'},
      {C::TrackInfo, 'T'}, {C::DiscInfo, 'D'}, {C::SelectAll, 'A'}, {C::SelectNone, 'N'},
      {C::InvertSelection, 'I'}, {C::UpperCase, 'U'}, {C::LowerCase, 'L'}, {C::Capitalize, 'C'},
      {C::CopyToClipboard, 'b'}, {C::Options, 'O'},
      {C::Extract, 'E'}, {C::OpenOutputFolder, 'O'}, {C::RefreshToc, 'R'}, {C::Query, 'Q'}, {C::Submit, 'S'},
      {C::PlaySelected, 'P'}, {C::PlayHighlighted, 'H'}, {C::Pause, 'a'}, {C::Stop, 't'},
      {C::PreviousTrack, 'v'}, {C::NextTrack, 'N'}, {C::VolumeControl, 'C'},
      {C::Contents, 'C'}, {C::HomePage, 'H'}, {C::About, 'A'},
  };
  for (const auto& [command, letter] : letters) {
    QAction* action = actions_[command];
    action->setText(WithMnemonic(action->text(), letter));
  }
}

void MainWindow::BuildMenus() {
  using C = Command;
  auto add = [this](QMenu* menu, std::initializer_list<C> commands) {
    for (C command : commands) {
      if (command == C::Minimize) {
        menu->addSeparator();
      } else {
        menu->addAction(actions_[command]);
      }
    }
  };
  // Minimize stands for a separator in these lists: it has no menu entry of its own.
  add(menuBar()->addMenu(text::kMenuFile),
      {C::EncodeMp3, C::EncodeOgg, C::EncodeFlac, C::EncodeOpus, C::Decode, C::Normalize, C::Minimize, C::ImportCdPlayerIni, C::ExportCdPlayerIni,
       C::Minimize, C::DefaultPlayer, C::ViewLog, C::Minimize, C::Eject, C::Minimize, C::Exit});
  add(menuBar()->addMenu(text::kMenuEdit),
      {C::TrackInfo, C::DiscInfo, C::Minimize, C::SelectAll, C::SelectNone, C::InvertSelection, C::Minimize,
       C::UpperCase, C::LowerCase, C::Capitalize, C::Minimize, C::CopyToClipboard, C::Minimize, C::Options});
  add(menuBar()->addMenu(text::kMenuAction),
      {C::Extract, C::OpenOutputFolder, C::Minimize, C::RefreshToc, C::Minimize, C::Query, C::Submit, C::Minimize,
       C::PlaySelected, C::PlayHighlighted, C::Pause, C::Stop, C::PreviousTrack, C::NextTrack, C::Minimize, C::VolumeControl});
  add(menuBar()->addMenu(text::kMenuHelp), {C::Contents, C::Minimize, C::HomePage, C::About});
  // While a menu is open the tool bar rests, so a click beside the menu only closes it.
  for (QAction* entry : menuBar()->actions()) {
    QMenu* menu = entry->menu();
    connect(menu, &QMenu::aboutToShow, this, [this] { findChild<QToolBar*>("toolBar")->setEnabled(false); });
    connect(menu, &QMenu::aboutToHide, this, [this] { findChild<QToolBar*>("toolBar")->setEnabled(true); });
  }
}

void MainWindow::BuildToolBar() {
  using C = Command;
  QToolBar* bar = addToolBar(text::kProductName);
  bar->setObjectName("toolBar");
  bar->setMovable(false);
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // The same separator marker as in the menus; this list fixes the buttons' left-to-right order.
  for (C command : {C::Extract, C::Query, C::TrackInfo, C::Options, C::Minimize, C::MoveFirst, C::MoveUp,
                    C::MoveDown, C::MoveLast, C::Minimize, C::PreviousTrack, C::PlaySelected, C::Pause, C::Stop,
                    C::NextTrack, C::Eject, C::Minimize, C::DefaultPlayer, C::OpenOutputFolder, C::HomePage}) {
    if (command == C::Minimize) {
      bar->addSeparator();
    } else {
      bar->addAction(actions_[command]);
    }
  }
  // The buttons draw their icons in the bar's text colour, so an enabled one never
  // passes for a disabled one, in a light theme or a dark one.
  const QColor ink = bar->palette().color(QPalette::Active, QPalette::ButtonText);
  for (QAction* action : bar->actions()) {
    // Separators and actions without an icon pass through unchanged, since InkedIcon returns a
    // null icon as it is.
    action->setIcon(InkedIcon(action->icon(), ink));
    // A screen reader names an icon-only button by its tool tip.
    if (QWidget* button = bar->widgetForAction(action); button && !action->isSeparator()) {
      button->setAccessibleName(action->toolTip());
    }
  }
}

void MainWindow::BuildCentre() {
  auto* centre = new QWidget(this);
  auto* layout = new QVBoxLayout(centre);

  auto* driveRow = new QHBoxLayout;
  auto* driveLabel = new QLabel(Utf8(text::kDriveLabel), centre);
  drives_ = new QComboBox(centre);
  drives_->setObjectName("driveBox");
  drives_->setAccessibleName(Utf8(text::kAccessibleDriveBox));
  drives_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  driveLabel->setBuddy(drives_);
  driveRow->addWidget(driveLabel);
  driveRow->addWidget(drives_, 1);
  layout->addLayout(driveRow);
  // activated fires only on the user's choice, so RenderDrives setting the index does not trigger
  // it. Choosing the drive already in use does nothing.
  connect(drives_, &QComboBox::activated, this, [this](int unit) {
    if (unit == session_.settings().CDROMDriver) return;
    session_.ChooseUnit(unit);
    Render();
  });

  headline_ = new DiscHeadlineView(centre);
  layout->addWidget(headline_);
  connect(headline_, &DiscHeadlineView::clicked, this, &MainWindow::DiscInfo);

  list_ = new TrackListView(centre);
  list_->setAccessibleName(Utf8(text::kAccessibleTrackList));
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(list_, 1);
  // Checking a row changes the session's track list, then the whole window is redrawn from it.
  connect(list_, &TrackListView::rowChecked, this, [this](int row, bool checked) {
    session_.disc().tracks().SetChecked(static_cast<size_t>(row), checked);
    Render();
  });
  // A title edit is stored, with the disc passed along, but not redrawn: the list already shows
  // the typed text.
  connect(list_, &TrackListView::titleEdited, this, [this](int row, const QString& title) {
    session_.disc().tracks().SetTitle(static_cast<size_t>(row), title.toStdString(), session_.disc().disc());
  });
  connect(list_, &TrackListView::rowHighlighted, this,
          [this](int row) { session_.disc().tracks().Highlight(static_cast<size_t>(row)); });
  connect(list_, &TrackListView::playRequested, this, &MainWindow::PlayHighlighted);
  // A menu built anew on each request and run modally. The point comes in viewport coordinates,
  // hence the mapping from the viewport.
  connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
    QMenu menu(this);
    menu.addAction(WithMnemonic(Utf8(text::kContextExtract), 'x'), this, &MainWindow::Extract);
    menu.addAction(WithMnemonic(Utf8(text::kContextPlay), 'P'), this, &MainWindow::PlayHighlighted);
    menu.addAction(Utf8(text::kContextEditTrackInfo), this, &MainWindow::TrackInfo);
    menu.addSeparator();
    menu.addAction(actions_[Command::SelectAll]);
    menu.addAction(actions_[Command::SelectNone]);
    menu.addAction(actions_[Command::InvertSelection]);
    menu.exec(list_->viewport()->mapToGlobal(point));
  });

  auto* playerRow = new QHBoxLayout;
  seek_ = new QSlider(Qt::Horizontal, centre);
  seek_->setObjectName("seekSlider");
  seek_->setToolTip(Utf8(text::kTipSeek));
  seek_->setAccessibleName(Utf8(text::kTipSeek));
  time_ = new QLabel("00:00", centre);
  time_->setObjectName("timeDisplay");
  // Never narrower than the zero time text plus 8 pixels.
  time_->setMinimumWidth(time_->fontMetrics().horizontalAdvance("00:00") + 8);
  volume_ = new QSlider(Qt::Horizontal, centre);
  volume_->setObjectName("volumeSlider");
  volume_->setToolTip(Utf8(text::kTipVolume));
  volume_->setAccessibleName(Utf8(text::kTipVolume));
  volume_->setMaximumWidth(120);
  auto* volumeIcon = new QLabel(centre);
  volumeIcon->setPixmap(QIcon::fromTheme("audio-volume-medium").pixmap(16, 16));
  playerRow->addWidget(seek_, 1);
  playerRow->addWidget(time_);
  playerRow->addSpacing(12);
  playerRow->addWidget(volumeIcon);
  playerRow->addWidget(volume_);
  layout->addLayout(playerRow);
  // Each move during a drag goes to SeekDragged, and the release sends the final value to
  // SeekReleased. Without a player neither is sent, but the row is redrawn either way.
  connect(seek_, &QSlider::sliderMoved, this, [this](int seconds) {
    if (CdPlayer* player = session_.player()) player->SeekDragged(seconds);
    RenderPlayer();
  });
  connect(seek_, &QSlider::sliderReleased, this, [this] {
    if (CdPlayer* player = session_.player()) player->SeekReleased(seek_->value());
    RenderPlayer();
  });
  // Every value change reaches the session, except those WatchVolume makes with signals blocked.
  connect(volume_, &QSlider::valueChanged, this, [this](int value) { session_.SetVolume(value); });

  setCentralWidget(centre);
  deviceLine_ = new QLabel(statusBar());
  deviceLine_->setObjectName("deviceLine");
  discLine_ = new QLabel(statusBar());
  discLine_->setObjectName("discLine");
  // Permanent widgets line up at the right in the order they are added, so the device line ends up
  // rightmost.
  statusBar()->addPermanentWidget(discLine_);
  statusBar()->addPermanentWidget(deviceLine_);
}

void MainWindow::RenderDrives() {
  drives_->clear();
  for (const std::string& label : UnitLabels(session_.disc().Units())) drives_->addItem(Utf8(label));
  // Box index and unit number are the same number: activated hands the index straight to
  // ChooseUnit.
  drives_->setCurrentIndex(session_.settings().CDROMDriver);
  // One drive or none leaves nothing to choose, so the box is disabled.
  drives_->setEnabled(drives_->count() > 1);
}

// Redraws the list, the headline and the player row from the session; handlers call it after
// changing the tracks.
void MainWindow::Render() {
  list_->Render(session_.disc().tracks());
  headline_->Render(HeadlineOf(session_.disc().disc()));
  headline_->setVisible(!session_.disc().tracks().Rows().empty());
  RenderPlayer();
}

// The sound system's trouble, told as the command line tells it. A player that could not
// play at all says so in a message box, from the event loop rather than inside a timer
// tick; sectors played as silence only pass on the status bar.
void MainWindow::ShowPlaybackTrouble() {
  std::optional<PlaybackTrouble> trouble = session_.TakePlaybackTrouble();
  if (!trouble) return;
  if (!trouble->stopped) {
    constexpr int kShownMs = 10000;
    statusBar()->showMessage(Utf8(trouble->text), kShownMs);
    return;
  }
  // Queued, so the notice opens after the current handler returns. The text is captured by value
  // because `trouble` ends with this call.
  QMetaObject::invokeMethod(
      this, [this, text = trouble->text] { notice_.Show(text, NoticeKind::Warning); }, Qt::QueuedConnection);
}

void MainWindow::RenderPlayer() {
  ShowPlaybackTrouble();  // first: a player that cannot play is stopped before it is drawn
  CdPlayer* player = session_.player();
  // The player's own status line wins when it is non-empty; otherwise, and whenever there is no
  // player, the session's device text is shown.
  deviceLine_->setText(Utf8(player && !player->statusLine().empty() ? player->statusLine() : session_.deviceText()));
  discLine_->setText(Utf8(session_.discText()));
  discLine_->setVisible(!session_.discText().empty());
  // Without a player, the time, the slider and the pause state keep what they last showed.
  if (!player) return;
  time_->setText(Utf8(player->timeText()));
  // Skipped while the user holds the thumb, or each tick would pull it back to the playing
  // position.
  if (!seek_->isSliderDown()) {
    seek_->setRange(0, player->sliderMaximum());
    seek_->setValue(player->sliderPosition());
  }
  actions_[Command::Pause]->setChecked(player->paused());
}

void MainWindow::HandleMessage(const WindowMessage& message) {
  if (message.id == Message::LogLine) {
    session_.log().Append(message.text);
    return;
  }
  // Any other message id is ignored.
  if (message.id != Message::SelectTrackRow) return;
  const std::vector<TrackRow>& rows = session_.disc().tracks().Rows();
  for (size_t row = 0; row < rows.size(); ++row) {
    // wParam is zero-based and the row's track one-based, so wParam 2 matches the row of track 3.
    // With no match nothing changes.
    if (rows[row].track - 1 != message.wParam) continue;
    session_.disc().tracks().Highlight(row);
    Render();
    return;
  }
}

void MainWindow::WatchMedia() {
  std::string error;
  media_ = MediaChangeWatcher::Open(error);
  if (!media_) return;  // without udev the user refreshes by hand
  // The notifier wakes when the watcher's descriptor turns readable.
  mediaNotifier_ = new QSocketNotifier(media_->Descriptor(), QSocketNotifier::Read, this);
  connect(mediaNotifier_, &QSocketNotifier::activated, this, [this] {
    // A wake-up with no events leaves the window as it is; a redraw follows only when MediaChanged
    // reports a change.
    if (media_->TakeEvents().empty()) return;
    if (session_.MediaChanged()) Render();
  });
}

void MainWindow::WatchVolume() {
  MasterVolumeControl* volume = session_.volume();
  // Without a mixer the slider stays disabled, and no callback or notifier is set up.
  volume_->setEnabled(volume && volume->IsAvailable());
  if (!volume || !volume->IsAvailable()) return;
  // Signals are blocked while the range and value are set, so the first fill does not go back to
  // the mixer through SetVolume.
  volume_->blockSignals(true);
  volume_->setRange(static_cast<int>(volume->GetMinimum()), static_cast<int>(volume->GetMaximum()));
  volume_->setValue(static_cast<int>(volume->GetVolume()));
  volume_->blockSignals(false);
  volume->SetChangeCallback([this](long value) {
    // A mixer change during a drag is dropped, so the thumb stays under the pointer.
    if (volume_->isSliderDown()) return;
    volume_->blockSignals(true);
    volume_->setValue(static_cast<int>(value));
    volume_->blockSignals(false);
  });
  // One notifier per mixer descriptor; each asks the session's volume control, looked up anew, to
  // handle its events.
  for (const pollfd& descriptor : volume->PollDescriptors()) {
    auto* notifier = new QSocketNotifier(descriptor.fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
      if (MasterVolumeControl* control = session_.volume()) control->HandleEvents();
    });
    volumeNotifiers_.push_back(notifier);
  }
}

WindowGeometry MainWindow::Geometry() const {
  WindowGeometry geometry;
  // move() and resize() take the frame's place and the inner size, so those are kept.
  QRect place = isMaximized() || isMinimized() ? normalGeometry() : QRect(pos(), size());
  geometry.left = place.x();
  geometry.top = place.y();
  geometry.width = place.width();
  geometry.height = place.height();
  geometry.columnWidths = list_->ColumnWidths();
  return geometry;
}

// Local files only: a URL from a browser names nothing this program can read.
static std::vector<std::string> DroppedFiles(const QMimeData* data) {
  std::vector<std::string> files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    // Non-file URLs are skipped one by one; a drop of only those yields an empty list.
    if (url.isLocalFile()) files.push_back(ToUtf8(url.toLocalFile()));
  }
  return files;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // A drag without a local file is not accepted, so the cursor shows it cannot be dropped.
  if (!DroppedFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  std::vector<std::string> files = DroppedFiles(event->mimeData());
  if (files.empty()) return;
  event->acceptProposedAction();
  Open(false, files);
}

// Does the destructor's steps and also stops the player tick; closing is always accepted.
void MainWindow::closeEvent(QCloseEvent* event) {
  StopBatch();
  playerTimer_.stop();
  sink_->Close();
  if (!shutDown_) {
    // Set before the shutdown so that the destructor does not run it again.
    shutDown_ = true;
    session_.Shutdown(Geometry());
  }
  event->accept();
}

// The batch window is modal, so a batch runs at the window's end only when the end came
// from outside (a signal, the session's end). The worker may be waiting for this thread
// to take a message, so events keep flowing while it stops.
void MainWindow::StopBatch() {
  // Nothing to do without a running batch.
  if (!session_.batches().IsRunning()) return;
  session_.batches().Cancel();
  // Waits in 20 ms steps. User input is kept out, so no click or key acts while the batch winds
  // down.
  while (!session_.batches().WaitFor(std::chrono::milliseconds(20))) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
}

void MainWindow::BringToFront() {
  // showNormal restores a minimized window; any other is only shown.
  if (isMinimized()) {
    showNormal();
  } else {
    show();
  }
  raise();
  // raise and activateWindow bring it above other windows and give it the focus, as far as the
  // window system allows.
  activateWindow();
}

}  // namespace sonvarek

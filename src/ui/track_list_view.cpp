/*
 * Draws and edits a four-column track list in the user's colours. The delegate lets the style draw
 * each cell's background, focus and check box with the selection flag cleared, then draws the text
 * itself, with an optional shadow, and makes an editor only for the title column. Render rebuilds
 * the items from a TrackList while `rendering_` is set, so the view's own changes are not reported
 * back. User actions reach the owner as rowHighlighted, rowChecked, titleEdited and playRequested.
 * Colours should be changed through the view's SetColours, which updates both the delegate and the
 * view's palette.
 */
#include "ui/track_list_view.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

#include "core/string_table.h"
#include "ui/colour_preview.h"
#include "ui/dialog_support.h"

namespace sonvarek {

// Caches the colours from the settings. paint and createEditor read only these copies, so a change
// in settings shows only after this is called again.
void TrackListDelegate::SetColours(const Settings& settings) {
  text_ = FromColourRef(settings.TextColor);
  selectedText_ = FromColourRef(settings.TextSelColor);
  background_ = FromColourRef(settings.BackgroundColor);
  shadow_ = FromColourRef(settings.TextShadowColor);
  shadowOn_ = settings.BoolShadowColor != 0;
}

QWidget* TrackListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
  // Only the title column (1) gets an editor. Render makes every item editable, so returning null
  // here is what keeps number, length and size read-only.
  if (index.column() != 1) return nullptr;
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  if (!editor) return nullptr;
  // The edited row is the highlighted one: its text colour on the list's background,
  // whatever the desktop's theme would have drawn there.
  QPalette palette = editor->palette();
  // Both the Active and Inactive groups are set so the colours still hold when the editor's window
  // loses focus.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Base, background_);
    palette.setColor(group, QPalette::Window, background_);
    palette.setColor(group, QPalette::Text, selectedText_);
    palette.setColor(group, QPalette::WindowText, selectedText_);
    palette.setColor(group, QPalette::Highlight, selectedText_);
    // Selected text inside the editor is drawn inverted: the background colour on the text colour.
    palette.setColor(group, QPalette::HighlightedText, background_);
  }
  editor->setPalette(palette);
  // Without this the editor would not paint its own background from the palette, and the cell
  // underneath could show through.
  editor->setAutoFillBackground(true);
  return editor;
}

void TrackListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The option is copied and filled from the model (text, font, check state, alignment), so the
  // caller's option stays untouched.
  QStyleOptionViewItem cell = option;
  initStyleOption(&cell, index);
  // Selection is read here, before the flag is cleared below; it chooses both the lighter fill and
  // the selected text colour.
  bool selected = (cell.state & QStyle::State_Selected) != 0;
  QString text = cell.text;
  // The style is given no text to draw; the saved text is drawn afterwards by DrawShadowedText.
  cell.text.clear();
  // The style draws the background, focus and check box; the text is drawn here in the user's colours.
  painter->fillRect(cell.rect, background_);
  cell.backgroundBrush = QBrush(background_);
  // With the Selected flag cleared, the style cannot paint its theme's highlight over the user's
  // background.
  cell.state &= ~QStyle::State_Selected;
  // The check box is drawn in the text's colour, so it shows on any background.
  cell.palette.setColor(QPalette::Text, text_);
  cell.palette.setColor(QPalette::WindowText, text_);
  cell.palette.setColor(QPalette::Base, background_);
  cell.palette.setColor(QPalette::Window, background_);
  cell.palette.setColor(QPalette::Button, background_);
  // A selected row is shown by a lighter fill: lighter(160) multiplies the colour's value by 1.6,
  // for example 100 becomes 160.
  if (selected) painter->fillRect(cell.rect, background_.lighter(160));
  const QWidget* widget = cell.widget;
  // With no widget there is no style. The cell then gets only the fill and its text, and the text
  // uses the whole cell's rect.
  QStyle* style = widget ? widget->style() : nullptr;
  if (style) style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
  QRect textRect = style ? style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget) : cell.rect;
  // Vertical centring is always added to the item's own horizontal alignment, which Render sets to
  // centred for columns 0, 2 and 3.
  int alignment = static_cast<int>(cell.displayAlignment) | Qt::AlignVCenter;
  // Saving and restoring the painter keeps the font change from reaching the next cell drawn with
  // the same painter.
  painter->save();
  painter->setFont(cell.font);
  DrawShadowedText(*painter, textRect, alignment, text, selected ? selectedText_ : text_,
                   shadowOn_ ? std::optional<QColor>(shadow_) : std::nullopt);
  painter->restore();
}

// The delegate is parented to the view, so it is freed together with the view.
TrackListView::TrackListView(QWidget* parent) : QTreeWidget(parent), delegate_(new TrackListDelegate(this)) {
  setObjectName("trackList");
  setColumnCount(4);
  setHeaderLabels({text::kColumnNumber, text::kColumnTitle, text::kColumnLength, text::kColumnSize});
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // A title is edited by clicking a row that is already selected; the delegate limits this to the
  // title column.
  setEditTriggers(QAbstractItemView::SelectedClicked);
  setItemDelegate(delegate_);
  header()->setStretchLastSection(false);
  // The title takes what the window gains or loses; the other columns keep their widths.
  header()->setSectionResizeMode(1, QHeaderView::Stretch);
  header()->setDefaultAlignment(Qt::AlignCenter);
  connect(this, &QTreeWidget::itemChanged, this, &TrackListView::ItemChanged);
  // While Render runs, highlight changes are not reported. A null item, which is what a cleared
  // list gives, emits nothing.
  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (!rendering_ && item) emit rowHighlighted(indexOfTopLevelItem(item));
  });
  // A double click on the title column is left for editing; a double click on any other column
  // asks for playback.
  connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int column) {
    if (column != 1) emit playRequested();
  });
}

// The delegate colours the cells, and the palette's Base colours the empty area below the last
// row. The viewport update repaints both at once.
void TrackListView::SetColours(const Settings& settings) {
  delegate_->SetColours(settings);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, FromColourRef(settings.BackgroundColor));
  setPalette(palette);
  viewport()->update();
}

void TrackListView::SetColumnWidths(const std::array<int32_t, 4>& widths) {
  for (int column = 0; column < 4; ++column) setColumnWidth(column, widths[static_cast<size_t>(column)]);
}

std::array<int32_t, 4> TrackListView::ColumnWidths() const {
  std::array<int32_t, 4> widths{};
  for (int column = 0; column < 4; ++column) widths[static_cast<size_t>(column)] = columnWidth(column);
  return widths;
}

// There is no row when nothing is current, and also when indexOfTopLevelItem answers -1.
std::optional<size_t> TrackListView::CurrentRow() const {
  int row = currentItem() ? indexOfTopLevelItem(currentItem()) : -1;
  if (row < 0) return std::nullopt;
  return static_cast<size_t>(row);
}

// Existing items are reused. Extras are deleted from the end and blanks are appended, then every
// item's flags, texts and check state are rewritten. `rendering_` keeps itemChanged and
// currentItemChanged from reporting these writes as user actions.
void TrackListView::Render(const TrackList& list) {
  rendering_ = true;
  const std::vector<TrackRow>& rows = list.Rows();
  while (topLevelItemCount() > static_cast<int>(rows.size())) delete takeTopLevelItem(topLevelItemCount() - 1);
  while (topLevelItemCount() < static_cast<int>(rows.size())) addTopLevelItem(new QTreeWidgetItem);
  for (size_t i = 0; i < rows.size(); ++i) {
    const TrackRow& row = rows[i];
    QTreeWidgetItem* item = topLevelItem(static_cast<int>(i));
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
    // Only non-data rows let the user toggle the check box.
    if (!row.isData) flags |= Qt::ItemIsUserCheckable;
    item->setFlags(flags);
    // Column 0 shows the 1-based track number, while UserRole below stores the 0-based index:
    // track 3 stores 2.
    item->setText(0, QString::asprintf(text::kTrackNumberFormat, row.track));
    item->setText(1, Utf8(row.title));
    item->setText(2, Utf8(row.lengthText));
    item->setText(3, Utf8(row.sizeText));
    item->setData(0, Qt::UserRole, row.track - 1);  // the item value: the track index
    item->setCheckState(0, row.checked ? Qt::Checked : Qt::Unchecked);
    for (int column : {0, 2, 3}) item->setTextAlignment(column, Qt::AlignCenter);
  }
  std::optional<size_t> highlighted = list.Highlighted();
  // A highlight past the last row, or no highlight at all, leaves the list with no current item.
  if (highlighted && *highlighted < rows.size()) {
    QTreeWidgetItem* item = topLevelItem(static_cast<int>(*highlighted));
    setCurrentItem(item);
    scrollToItem(item);
  } else {
    setCurrentItem(nullptr);
  }
  rendering_ = false;
}

// Only user changes are reported. Column 0 means the check box was toggled, column 1 means a title
// edit was committed, and other columns are ignored.
void TrackListView::ItemChanged(QTreeWidgetItem* item, int column) {
  if (rendering_) return;
  int row = indexOfTopLevelItem(item);
  if (column == 0) emit rowChecked(row, item->checkState(0) == Qt::Checked);
  if (column == 1) emit titleEdited(row, item->text(1));
}

// Return or Enter outside editing plays the track. While an editor is open the keys pass to the
// base class, so the edit is committed instead.
void TrackListView::keyPressEvent(QKeyEvent* event) {
  // Enter plays the highlighted track; F2 is Track Info, so titles are edited by a click on the highlighted row.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
    emit playRequested();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

}  // namespace sonvarek

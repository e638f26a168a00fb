#include "ui/log_window.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtMath>

#include "core/string_table.h"
#include "ui/dialog_support.h"
#include "ui/fixed_pitch_font.h"

namespace sonvarek {
namespace {

// Drive errors carry the system's text with its line break; the stored line keeps
// it, but in a one-line-per-entry list it would only add an empty row.
QString ShownLine(const std::string& line) {
  size_t end = line.find_last_not_of("\r\n");
  return QString::fromUtf8(line.data(), end == std::string::npos ? 0 : static_cast<qsizetype>(end + 1));
}

// A log line laid out in rows of at most `width` pixels: at blanks where it can, inside
// a word (a long path) where it must.
class WrappedText {
 public:
  WrappedText(const QString& text, const QFont& font, int width) : layout_(text, font) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_.setTextOption(option);
    layout_.beginLayout();
    for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
      line.setLineWidth(std::max(width, 1));
      line.setPosition(QPointF(0, height_));
      height_ += line.height();
    }
    layout_.endLayout();
  }
  int Height() const { return qCeil(height_); }
  void Draw(QPainter* painter, QPoint topLeft) const { layout_.draw(painter, topLeft); }

 private:
  QTextLayout layout_;
  qreal height_ = 0;
};

// Each line of the log wrapped to the list's width, so that no line hides its end
// behind a horizontal scroll bar; the rows still select and copy as lines.
class WrappingLineDelegate final : public QStyledItemDelegate {
 public:
  explicit WrappingLineDelegate(QListWidget* list) : QStyledItemDelegate(list), list_(list) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int width = list_->viewport()->width();
    const WrappedText text(index.data().toString(), option.font, TextWidth(width));
    return {width, text.Height() + 2 * kVerticalMargin};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString line = item.text;
    item.text.clear();  // the style draws the row's background, selection and focus; we the text
    QStyle* style = list_->style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, list_);
    painter->save();
    painter->setFont(item.font);
    const bool selected = (item.state & QStyle::State_Selected) != 0;
    painter->setPen(item.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const WrappedText text(line, item.font, TextWidth(item.rect.width()));
    text.Draw(painter, item.rect.topLeft() + QPoint(Margin(), kVerticalMargin));
    painter->restore();
  }

 private:
  static constexpr int kVerticalMargin = 1;
  int Margin() const { return list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 1; }
  int TextWidth(int rowWidth) const { return rowWidth - 2 * Margin(); }

  QListWidget* list_;
};

}  // namespace

LogWindow::LogWindow(JobLog& log, QWidget* parent) : QDialog(parent), log_(log), lines_(new QListWidget(this)) {
  setObjectName("logWindow");
  setWindowTitle(text::kLogWindowCaption);
  setSizeGripEnabled(true);

  auto* caption = new QLabel(text::kProductName, this);
  QFont captionFont = caption->font();
  captionFont.setBold(true);
  captionFont.setItalic(true);
  captionFont.setPointSizeF(captionFont.pointSizeF() * 1.4);
  caption->setFont(captionFont);

  lines_->setObjectName("logLines");
  lines_->setFont(FixedPitchFont());
  lines_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lines_->setItemDelegate(new WrappingLineDelegate(lines_));
  lines_->setWordWrap(true);
  lines_->setUniformItemSizes(false);
  lines_->setResizeMode(QListView::Adjust);  // a narrower window wraps anew
  lines_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  for (const std::string& line : log_.Lines()) lines_->addItem(ShownLine(line));
  lines_->scrollToBottom();

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* clear = buttons->addButton(text::kLogClearButton, QDialogButtonBox::ResetRole);
  clear->setObjectName("clearButton");
  clear->setAutoDefault(false);
  QPushButton* ok = buttons->addButton(text::kOkButton, QDialogButtonBox::AcceptRole);
  ok->setObjectName("okButton");
  ok->setDefault(true);
  connect(clear, &QPushButton::clicked, this, &LogWindow::Clear);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(caption);
  layout->addWidget(lines_, 1);
  layout->addWidget(buttons);
  resize(760, 360);
  AssignMnemonics(this);
}

void LogWindow::Clear() {
  log_.Clear();
  lines_->clear();
}

}  // namespace sonvarek

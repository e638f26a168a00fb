/*
 * A clickable frame that shows a disc's headline as two plain-text lines, a bold, larger album
 * line over a byline. At its left is a 64-pixel cover slot that stays hidden until it is shown
 * through cover(). Render only swaps the two texts. A left-button release inside the frame, or
 * Return, Enter or Space while it has the focus, emits clicked.
 */
#include "ui/disc_headline_view.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "core/string_table.h"
#include "ui/dialog_support.h"

namespace sonvarek {

DiscHeadlineView::DiscHeadlineView(QWidget* parent)
    : QFrame(parent), cover_(new QLabel(this)), album_(new QLabel(this)), byline_(new QLabel(this)) {
  setObjectName("discHeadline");
  setFrameShape(QFrame::StyledPanel);
  setCursor(Qt::PointingHandCursor);
  // Tab reaches it, but a click does not move the keyboard focus off the control that had it.
  setFocusPolicy(Qt::TabFocus);
  setToolTip(Utf8(text::kTipDiscHeadline));
  setAccessibleName(Utf8(text::kCommandDiscInfo));
  cover_->setObjectName("discCover");
  cover_->setFixedSize(64, 64);
  cover_->setScaledContents(true);
  cover_->hide();
  album_->setObjectName("discAlbum");
  byline_->setObjectName("discByline");
  QFont albumFont = album_->font();
  albumFont.setBold(true);
  albumFont.setPointSizeF(albumFont.pointSizeF() * 1.25);
  album_->setFont(albumFont);
  // Plain text, so an album or byline containing markup characters shows them literally.
  for (QLabel* line : {album_, byline_}) line->setTextFormat(Qt::PlainText);
  auto* lines = new QVBoxLayout;
  lines->setSpacing(0);
  lines->addWidget(album_);
  lines->addWidget(byline_);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 4, 6, 4);
  layout->addWidget(cover_);
  layout->addLayout(lines, 1);
}

void DiscHeadlineView::Render(const DiscHeadline& headline) {
  album_->setText(Utf8(headline.album));
  byline_->setText(Utf8(headline.byline));
}

void DiscHeadlineView::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the frame emits nothing, so a press dragged away before release is
  // cancelled.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
  QFrame::mouseReleaseEvent(event);
}

void DiscHeadlineView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    emit clicked();
    return;
  }
  QFrame::keyPressEvent(event);
}

}  // namespace sonvarek

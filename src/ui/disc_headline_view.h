#pragma once

#include <QFrame>

#include "session/disc_session.h"

class QLabel;

namespace sonvarek {

// The disc's album, artist and year above the track list; a click (or Enter while it
// has the focus) asks for Disc Info. The cover's place at its left stays empty, and
// hidden, until there is a cover to show.
class DiscHeadlineView final : public QFrame {
  Q_OBJECT

 public:
  explicit DiscHeadlineView(QWidget* parent = nullptr);

  void Render(const DiscHeadline& headline);
  QLabel* cover() const { return cover_; }

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel* cover_;
  QLabel* album_;
  QLabel* byline_;
};

}  // namespace sonvarek

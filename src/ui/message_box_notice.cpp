#include "ui/message_box_notice.h"

#include <QMessageBox>
#include <QPushButton>

#include "core/string_table.h"

namespace sonvarek {

void MessageBoxNotice::Show(std::string_view text, NoticeKind kind) {
  QString message = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  QString caption = QString::fromUtf8(text::kProductName);
  switch (kind) {
    case NoticeKind::Information: QMessageBox::information(parent_, caption, message); break;
    case NoticeKind::Warning: QMessageBox::warning(parent_, caption, message); break;
    case NoticeKind::Error: QMessageBox::critical(parent_, caption, message); break;
  }
}

size_t MessageBoxNotice::Ask(std::string_view text, const std::vector<std::string_view>& answers) {
  if (answers.empty()) return 0;
  QMessageBox box(QMessageBox::Question, QString::fromUtf8(text::kProductName),
                  QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::NoButton, parent_);
  box.setObjectName("question");
  std::vector<QPushButton*> buttons;
  for (size_t i = 0; i < answers.size(); ++i) {
    // The last answer changes nothing: Escape and closing the box choose it.
    const QMessageBox::ButtonRole role = i + 1 == answers.size() ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
    const std::string_view answer = answers[i];
    buttons.push_back(box.addButton(QString::fromUtf8(answer.data(), static_cast<qsizetype>(answer.size())), role));
  }
  // Enter, like Escape, takes the answer that changes nothing: a key pressed by habit
  // must not replace a user's files.
  box.setDefaultButton(buttons.back());
  box.setEscapeButton(buttons.back());
  box.exec();
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (box.clickedButton() == buttons[i]) return i;
  }
  return answers.size() - 1;
}

}  // namespace sonvarek

/*
 * Reads a rip log file and shows its text in a read-only, non-wrapping, resizable window with one
 * Close button. OpenRipLogWindow reports a read failure through the notice and returns null.
 * Otherwise it opens a window that deletes itself when closed and blocks only its parent's window,
 * so the pointer it returns dangles once the window closes.
 */
#include "ui/rip_log_window.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/string_table.h"
#include "core/text_format.h"
#include "ui/dialog_support.h"
#include "ui/fixed_pitch_font.h"

namespace sonvarek {

RipLogWindow::RipLogWindow(const QString& text, const QString& fileName, QWidget* parent)
    : QDialog(parent), text_(new QPlainTextEdit(this)) {
  setObjectName("ripLogWindow");
  // Only the file name goes into the caption: for "/x/y/rip.log" it is "rip.log".
  setWindowTitle(Utf8(FormatText(text::kRipLogCaption, ToUtf8(fileName))));
  setSizeGripEnabled(true);

  text_->setObjectName("ripLogText");
  text_->setReadOnly(true);
  // The log's columns line up only in a fixed-pitch font; long lines scroll, not wrap.
  text_->setFont(FixedPitchFont());
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setPlainText(text);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->setObjectName("buttons");
  buttons->button(QDialogButtonBox::Close)->setDefault(true);
  // The Close button has the reject role, so it emits rejected.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_, 1);
  layout->addWidget(buttons);
  resize(760, 480);
  AssignMnemonics(this);
}

RipLogWindow* OpenRipLogWindow(const std::string& path, UserNotice& notice, QWidget* parent) {
  QFile file(Utf8(path));
  QByteArray bytes;
  if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
  // One check covers both a failed open and a failed read. An empty file that reads without error
  // opens an empty window.
  if (file.error() != QFileDevice::NoError) {
    notice.Show(FormatText(text::kCantReadRipLog, path, ToUtf8(file.errorString())), NoticeKind::Error);
    return nullptr;
  }
  auto* window = new RipLogWindow(QString::fromUtf8(bytes), QFileInfo(Utf8(path)).fileName(), parent);
  window->setAttribute(Qt::WA_DeleteOnClose);
  // show returns at once, unlike exec, and window modality blocks only the parent's window.
  window->setWindowModality(Qt::WindowModal);
  window->show();
  return window;
}

}  // namespace sonvarek

/*
 * A multi-file open dialog for one batch kind. The kind picks the caption and the name filters. An
 * extra row with a hint and an Options button is appended to Qt's own dialog layout, and a click
 * on that button is forwarded as optionsRequested. Choose runs the dialog modally and converts the
 * selection to strings.
 */
#include "ui/file_batch_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "core/string_table.h"

namespace sonvarek {
namespace {

const char* CaptionOf(BatchKind kind) {
  switch (kind) {
    case BatchKind::EncodeMp3: return text::kFileDialogEncodeMp3;
    case BatchKind::EncodeOgg: return text::kFileDialogEncodeOgg;
    case BatchKind::EncodeFlac: return text::kFileDialogEncodeFlac;
    case BatchKind::EncodeOpus: return text::kFileDialogEncodeOpus;
    case BatchKind::Decode: return text::kFileDialogDecode;
    // Normalize, and any kind not listed above, gets this caption.
    default: return text::kFileDialogNormalize;
  }
}

}  // namespace

FileBatchDialog::FileBatchDialog(BatchKind kind, const std::string& folder, QWidget* parent)
    : QFileDialog(parent, CaptionOf(kind), QString::fromStdString(folder)) {
  bool decoding = kind == BatchKind::Decode;
  // The extra panel needs Qt's own dialog: a desktop portal's dialog cannot carry it.
  setOption(QFileDialog::DontUseNativeDialog);
  setOption(QFileDialog::ReadOnly);
  setFileMode(QFileDialog::ExistingFiles);
  setAcceptMode(QFileDialog::AcceptOpen);
  if (decoding) {
    setNameFilters({text::kFileFilterDecoded, text::kFileFilterAll});
  } else {
    setNameFilter(text::kFileFilterWave);
  }
  // For the WAV batches a name typed without an extension gets .wav appended; decoding accepts
  // names as typed.
  setDefaultSuffix(decoding ? "" : "wav");
  // The row is added only when the dialog's layout is a grid; otherwise the dialog works without
  // the Options button.
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    auto* panel = new QHBoxLayout;
    auto* hint = new QLabel(text::kFileDialogOptionsHint, this);
    auto* options = new QPushButton(text::kCommandOptions, this);
    options->setObjectName("optionsButton");
    options->setAutoDefault(false);
    panel->addStretch(1);
    panel->addWidget(hint);
    panel->addWidget(options);
    grid->addLayout(panel, grid->rowCount(), 0, 1, grid->columnCount());
    connect(options, &QPushButton::clicked, this, &FileBatchDialog::optionsRequested);
  }
}

std::vector<std::string> FileBatchDialog::Choose() {
  std::vector<std::string> files;
  // A rejected or closed dialog gives an empty list.
  if (exec() != QDialog::Accepted) return files;
  for (const QString& file : selectedFiles()) files.push_back(file.toStdString());
  return files;
}

}  // namespace sonvarek

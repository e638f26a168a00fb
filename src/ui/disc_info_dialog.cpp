/*
 * A modal editor for the disc's information. The constructor copies the session editor's fields
 * into line edits, a genre box and a comment box, and Read copies them back. OK reads, stores
 * through the editor, emits stored and closes. The copy button reads, hands the fields to the
 * editor's CopyInfoToEachTrack, emits stored and leaves the dialog open. Both paths read first, so
 * the editor never acts on fields older than the widgets.
 */
#include "ui/disc_info_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/string_table.h"
#include "ui/dialog_support.h"

namespace sonvarek {

DiscInfoDialog::DiscInfoDialog(DiscSession& session, QWidget* parent) : QDialog(parent), editor_(session) {
  setObjectName("discInfoDialog");
  setWindowTitle(Utf8(text::kDiscInfoCaption));
  setModal(true);
  const DiscInfoFields& f = editor_.fields;
  album_ = MakeLineEdit(f.album, "albumEdit", this);
  artist_ = MakeLineEdit(f.artist, "artistEdit", this);
  year_ = MakeLineEdit(f.year, "yearEdit", this);
  AcceptDigitsOnly(year_);
  genre_ = MakeGenreBox(f.genre, this);
  // A negative position means the genre is not one of the listed names, so the box keeps what
  // MakeGenreBox set up from the text.
  if (f.genrePosition >= 0) genre_->setCurrentIndex(f.genrePosition);
  comment_ = MakeCommentEdit(f.comment, this);
  composer_ = MakeLineEdit(f.composer, "composerEdit", this);
  origArtist_ = MakeLineEdit(f.origArtist, "origArtistEdit", this);
  copyright_ = MakeLineEdit(f.copyright, "copyrightEdit", this);
  url_ = MakeLineEdit(f.url, "urlEdit", this);
  encodedBy_ = MakeLineEdit(f.encodedBy, "encodedByEdit", this);

  auto* form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignRight);
  form->addRow(BuddyLabel(text::kDiscInfoAlbumLabel, album_, this), album_);
  form->addRow(BuddyLabel(text::kDiscInfoArtistLabel, artist_, this), artist_);
  form->addRow(BuddyLabel(text::kDiscInfoYearLabel, year_, this), year_);
  form->addRow(BuddyLabel(text::kDiscInfoGenreLabel, genre_, this), genre_);
  form->addRow(BuddyLabel(text::kDiscInfoCommentLabel, comment_, this), comment_);
  form->addRow(Utf8(text::kInfoComposerLabel), composer_);
  form->addRow(Utf8(text::kInfoOrigArtistLabel), origArtist_);
  form->addRow(Utf8(text::kInfoCopyrightLabel), copyright_);
  form->addRow(Utf8(text::kInfoUrlLabel), url_);
  form->addRow(Utf8(text::kInfoEncodedByLabel), encodedBy_);

  auto* volume = new QLabel(Utf8(editor_.VolumeText()), this);
  volume->setObjectName("volumeText");
  volume->setTextInteractionFlags(Qt::TextSelectableByMouse);

  // Made in the order they stand in the row, which is the order Tab visits them.
  auto* copy = new QPushButton(Utf8(text::kDiscInfoCopyToTracks), this);
  copy->setObjectName("copyButton");
  // Not auto-default, so Enter in a field presses OK, the default button, rather than copying.
  copy->setAutoDefault(false);
  auto* ok = new QPushButton(Utf8(text::kDiscInfoOkButton), this);
  ok->setObjectName("okButton");
  ok->setDefault(true);
  auto* cancel = new QPushButton(Utf8(text::kDiscInfoCancelButton), this);
  cancel->setObjectName("cancelButton");
  connect(ok, &QPushButton::clicked, this, &DiscInfoDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &DiscInfoDialog::reject);
  connect(copy, &QPushButton::clicked, this, &DiscInfoDialog::CopyInfoToEachTrack);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(copy);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MakeTitleBand(this));
  layout->addLayout(form);
  layout->addWidget(volume);
  layout->addLayout(buttons);
  // The album edit's minimum of 48 average characters sets the form's width, since the other edits
  // share its column.
  album_->setMinimumWidth(album_->fontMetrics().averageCharWidth() * 48);
  // Runs last, once every label and button exists, so each gets a mnemonic distinct from the
  // others.
  AssignMnemonics(this);
}

void DiscInfoDialog::Read() {
  DiscInfoFields& f = editor_.fields;
  f.album = ToUtf8(album_->text());
  f.artist = ToUtf8(artist_->text());
  f.year = ToUtf8(year_->text());
  f.genre = ToUtf8(genre_->currentText());
  // Exact and case-sensitive: typed "rock" against a listed "Rock" gives -1, the same as text not
  // in the list at all.
  f.genrePosition = genre_->findText(genre_->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
  f.comment = ToUtf8(comment_->toPlainText());
  f.composer = ToUtf8(composer_->text());
  f.origArtist = ToUtf8(origArtist_->text());
  f.copyright = ToUtf8(copyright_->text());
  f.url = ToUtf8(url_->text());
  f.encodedBy = ToUtf8(encodedBy_->text());
}

// Storing and the stored signal come before the base accept closes the dialog, so listeners see
// the new fields while the dialog still exists.
void DiscInfoDialog::accept() {
  Read();
  editor_.Store();
  emit stored();
  QDialog::accept();
}

void DiscInfoDialog::CopyInfoToEachTrack() {
  Read();
  editor_.CopyInfoToEachTrack();
  emit stored();
}

}  // namespace sonvarek

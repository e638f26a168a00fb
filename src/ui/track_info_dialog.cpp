/*
 * A modal dialog that edits one track's tag fields. An extended part holding more fields is shown
 * or hidden by a More/Less button, and Previous/Next buttons step between tracks. The dialog's own
 * TrackInfoEditor holds the fields, the current track and the expanded state. Load copies the
 * editor into the widgets and sets the caption and the Previous/Next states; Read copies the
 * widgets back. OK, Previous and Next each call Read, then the editor's action, then emit stored;
 * Previous and Next then Load the new track.
 */
#include "ui/track_info_dialog.h"

#include <algorithm>
#include <initializer_list>

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/string_table.h"
#include "ui/dialog_support.h"

namespace sonvarek {
namespace {

QPushButton* MakeButton(const char* label, const char* name, QWidget* parent) {
  auto* button = new QPushButton(Utf8(label), parent);
  button->setObjectName(name);
  // Push buttons in a dialog are auto-default, so a focused button would take Enter. Turning that
  // off leaves Enter to OK alone.
  button->setAutoDefault(false);
  return button;
}

// The upper and the extended part are two forms; labels of one width line them up.
class LabelMaker {
 public:
  LabelMaker(QWidget& dialog, std::initializer_list<const char*> texts) {
    // All labels get the widest text's width in the dialog's font: with texts 40 and 72 px wide,
    // every label is at least 72 px. An empty list leaves 0.
    for (const char* text : texts) width_ = std::max(width_, dialog.fontMetrics().horizontalAdvance(Utf8(text)));
  }
  QLabel* operator()(const char* text, QWidget* buddy, QWidget* parent) const {
    auto* label = new QLabel(Utf8(text), parent);
    label->setBuddy(buddy);
    label->setMinimumWidth(width_);
    // Right alignment puts each label's text next to its field.
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
  }

 private:
  int width_ = 0;
};

}  // namespace

TrackInfoDialog::TrackInfoDialog(TrackInfoEditor editor, QWidget* parent)
    : QDialog(parent), editor_(std::move(editor)) {
  setObjectName("trackInfoDialog");
  setModal(true);
  // The fields start empty; Load fills them at the end of the constructor.
  title_ = MakeLineEdit({}, "titleEdit", this);
  artist_ = MakeLineEdit({}, "artistEdit", this);
  album_ = MakeLineEdit({}, "albumEdit", this);
  year_ = MakeLineEdit({}, "yearEdit", this);
  genre_ = MakeGenreBox({}, this);
  comment_ = MakeCommentEdit({}, this);

  // Every label text used below must be in this list, or that label could be narrower and the two
  // forms would not line up.
  const LabelMaker label(*this, {text::kTrackInfoTitleLabel, text::kTrackInfoArtistLabel, text::kTrackInfoAlbumLabel,
                                 text::kTrackInfoYearLabel, text::kTrackInfoGenreLabel, text::kTrackInfoCommentLabel,
                                 text::kInfoComposerLabel, text::kInfoOrigArtistLabel, text::kInfoCopyrightLabel,
                                 text::kInfoUrlLabel, text::kInfoEncodedByLabel});
  auto* form = new QFormLayout;
  form->addRow(label(text::kTrackInfoTitleLabel, title_, this), title_);
  form->addRow(label(text::kTrackInfoArtistLabel, artist_, this), artist_);
  form->addRow(label(text::kTrackInfoAlbumLabel, album_, this), album_);
  form->addRow(label(text::kTrackInfoYearLabel, year_, this), year_);
  form->addRow(label(text::kTrackInfoGenreLabel, genre_, this), genre_);
  form->addRow(label(text::kTrackInfoCommentLabel, comment_, this), comment_);

  // The extended part, below the marker line, shown only while expanded.
  extended_ = new QWidget(this);
  extended_->setObjectName("extendedPart");
  auto* extendedLayout = new QVBoxLayout(extended_);
  extendedLayout->setContentsMargins(0, 0, 0, 0);
  auto* marker = new QFrame(extended_);
  marker->setFrameShape(QFrame::HLine);
  marker->setFrameShadow(QFrame::Sunken);
  extendedLayout->addWidget(marker);
  auto* extendedForm = new QFormLayout;
  composer_ = MakeLineEdit({}, "composerEdit", extended_);
  origArtist_ = MakeLineEdit({}, "origArtistEdit", extended_);
  copyright_ = MakeLineEdit({}, "copyrightEdit", extended_);
  url_ = MakeLineEdit({}, "urlEdit", extended_);
  encodedBy_ = MakeLineEdit({}, "encodedByEdit", extended_);
  extendedForm->addRow(label(text::kInfoComposerLabel, composer_, extended_), composer_);
  extendedForm->addRow(label(text::kInfoOrigArtistLabel, origArtist_, extended_), origArtist_);
  extendedForm->addRow(label(text::kInfoCopyrightLabel, copyright_, extended_), copyright_);
  extendedForm->addRow(label(text::kInfoUrlLabel, url_, extended_), url_);
  extendedForm->addRow(label(text::kInfoEncodedByLabel, encodedBy_, extended_), encodedBy_);
  extendedLayout->addLayout(extendedForm);

  // Made in the order they stand in the row, which is the order Tab visits them.
  previous_ = MakeButton(text::kTrackInfoPreviousButton, "previousButton", this);
  next_ = MakeButton(text::kTrackInfoNextButton, "nextButton", this);
  more_ = MakeButton(text::kTrackInfoMoreButton, "moreButton", this);
  auto* ok = MakeButton(text::kTrackInfoOkButton, "okButton", this);
  // The only default button, so Enter accepts.
  ok->setDefault(true);
  auto* cancel = MakeButton(text::kTrackInfoCancelButton, "cancelButton", this);
  connect(ok, &QPushButton::clicked, this, &TrackInfoDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &TrackInfoDialog::reject);
  connect(more_, &QPushButton::clicked, this, &TrackInfoDialog::ToggleExpanded);
  connect(previous_, &QPushButton::clicked, this, &TrackInfoDialog::Previous);
  connect(next_, &QPushButton::clicked, this, &TrackInfoDialog::Next);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(previous_);
  buttons->addWidget(next_);
  buttons->addWidget(more_);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);  // collapsing cuts the dialog at the marker
  layout->addWidget(MakeTitleBand(this));
  layout->addLayout(form);
  layout->addWidget(extended_);
  layout->addLayout(buttons);
  // The layout holds the dialog at its size hint, so this width sets how wide the dialog is at the
  // least.
  title_->setMinimumWidth(title_->fontMetrics().averageCharWidth() * 48);

  // Starts in whatever expanded state the editor carries.
  extended_->setVisible(editor_.expanded());
  // "<< &Less" keeps the letter of "&More >>", so it is reserved before the others choose.
  AssignMnemonics(this, QString(MnemonicOf(Utf8(text::kTrackInfoLessButton))));
  // Runs last, when every widget exists.
  Load();
}

void TrackInfoDialog::Load() {
  const TrackInfoFields& f = editor_.fields;
  // Pairs each line edit with its field. Genre and comment use other widget types and are set
  // after the loop.
  const std::pair<QLineEdit*, const std::string*> edits[] = {
      {title_, &f.title},         {artist_, &f.artist},         {album_, &f.album},
      {year_, &f.year},           {composer_, &f.composer},     {origArtist_, &f.origArtist},
      {copyright_, &f.copyright}, {url_, &f.url},               {encodedBy_, &f.encodedBy}};
  for (const auto& [edit, value] : edits) edit->setText(Utf8(*value));
  genre_->setEditText(Utf8(f.genre));
  comment_->setPlainText(Utf8(f.comment));
  setWindowTitle(Utf8(editor_.Caption()));
  previous_->setEnabled(editor_.PreviousEnabled());
  next_->setEnabled(editor_.NextEnabled());
  // Focus and selection on the title mean typing replaces it at once.
  title_->setFocus(Qt::OtherFocusReason);
  title_->selectAll();
}

void TrackInfoDialog::Read() {
  // Positional: the order must match the members of TrackInfoFields, or values would land in the
  // wrong fields. Genre is read with currentText, since Load sets it as edit text.
  editor_.fields = {ToUtf8(title_->text()),      ToUtf8(artist_->text()),    ToUtf8(album_->text()),
                    ToUtf8(year_->text()),       ToUtf8(genre_->currentText()), ToUtf8(comment_->toPlainText()),
                    ToUtf8(composer_->text()),   ToUtf8(origArtist_->text()), ToUtf8(copyright_->text()),
                    ToUtf8(url_->text()),        ToUtf8(encodedBy_->text())};
}

void TrackInfoDialog::accept() {
  // The edits go into the editor before Store saves them and before stored tells listeners.
  Read();
  editor_.Store();
  emit stored();
  QDialog::accept();
}

void TrackInfoDialog::Previous() {
  Read();
  // The current track's edits go into the editor before it moves to another track.
  editor_.Previous();
  emit stored();
  Load();
}

void TrackInfoDialog::Next() {
  Read();
  editor_.Next();
  emit stored();
  Load();
}

void TrackInfoDialog::ToggleExpanded() {
  editor_.ToggleExpanded();
  // With the fixed-size layout, hiding the part shrinks the dialog to the marker.
  extended_->setVisible(editor_.expanded());
  more_->setText(Utf8(editor_.ToggleText()));
}

}  // namespace sonvarek

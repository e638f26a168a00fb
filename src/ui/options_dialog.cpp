/*
 * Builds the modal options sheet: a tree of page names beside a stack of ten pages, whose controls
 * are filled from and read back into an OptionsSheet copy of the live settings. The tree row, the
 * stack index and OptionsPage share one numbering, so ShowPage and currentPage convert between
 * them by a plain cast. On OK, accept reads every control into the sheet and lets the sheet
 * decide; a refusal keeps the dialog open on the refusing page. Colour buttons write straight into
 * the sheet's appearance record. Check boxes that govern other controls call UpdateEnabling, which
 * needs every page to be built first.
 */
#include "ui/options_dialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/string_table.h"
#include "ui/colour_preview.h"
#include "ui/dialog_support.h"

namespace sonvarek {
namespace {

// The page's colour of each button, in the order of OptionsDialog::Colour.
constexpr int32_t AppearancePage::*kColourFields[] = {&AppearancePage::text, &AppearancePage::highlightedText,
                                                      &AppearancePage::textShadow, &AppearancePage::statusLine,
                                                      &AppearancePage::background};

// Keeps the table in step with the five colour buttons; a new Colour value needs its field added
// here at the same position.
static_assert(std::size(kColourFields) == 5, "one field per colour button");

// Uses the enum's value as the table index, so Colour::Background (4) yields page.background; the
// value must lie in 0..4.
int32_t& ColourOf(AppearancePage& page, OptionsDialog::Colour which) {
  return page.*kColourFields[static_cast<size_t>(which)];
}

// Builds a 16×16 icon of the colour with a dark grey outline; the rectangle ends at 15 so the
// border stays inside the pixmap.
QIcon Swatch(int32_t colourRef) {
  QPixmap pixmap(16, 16);
  pixmap.fill(FromColourRef(colourRef));
  QPainter painter(&pixmap);
  painter.setPen(Qt::darkGray);
  painter.drawRect(0, 0, 15, 15);
  return QIcon(pixmap);
}

}  // namespace

OptionsDialog::OptionsDialog(const Settings& live, std::vector<std::string> unitNames, PlatformFolders folders,
                             UserNotice& notice, QWidget* parent)
    : QDialog(parent), sheet_(live, std::move(unitNames), folders), folders_(std::move(folders)), notice_(notice) {
  setObjectName("optionsDialog");
  setWindowTitle(Utf8(text::kProductName));
  setModal(true);

  tree_ = new QTreeWidget(this);
  tree_->setObjectName("pageTree");
  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(false);
  // Row i of the tree is page i, because the stack below is filled in the same order.
  for (const char* name : text::kOptionsPageNames) tree_->addTopLevelItem(new QTreeWidgetItem({Utf8(name)}));
  int widest = 0;
  // Fixes the tree at the widest page name plus 40 pixels, so no name is cut and the tree keeps
  // that width when the dialog is resized.
  for (const char* name : text::kOptionsPageNames) widest = std::max(widest, fontMetrics().horizontalAdvance(Utf8(name)));
  tree_->setFixedWidth(widest + 40);

  pages_ = new QStackedWidget(this);
  pages_->setObjectName("pages");
  // This order must match text::kOptionsPageNames and OptionsPage, since a tree row, a stack index
  // and a page value are converted into one another directly.
  for (QWidget* page : {MakeOutputPage(), MakeMp3Page(), MakeOggPage(), MakeFlacPage(), MakeOpusPage(),
                        MakeFreedbPage(), MakeCdRomPage(), MakeAppearancePage(), MakeMisc1Page(), MakeMisc2Page()}) {
    pages_->addWidget(page);
  }
  // The item is null when the tree loses its current item, and the shown page then stays as it
  // was.
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (item) pages_->setCurrentIndex(tree_->indexOfTopLevelItem(item));
  });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName("buttons");
  connect(buttons, &QDialogButtonBox::accepted, this, &OptionsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &OptionsDialog::reject);

  auto* right = new QVBoxLayout;
  right->addWidget(MakeTitleBand(this));
  right->addWidget(pages_, 1);
  auto* body = new QHBoxLayout;
  body->addWidget(tree_);
  body->addLayout(right, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addWidget(buttons);

  // A page's letters are its own (only the page shown answers), beside the sheet's buttons.
  QString sheetLetters = AssignMnemonics(buttons);
  for (int page = 0; page < pages_->count(); ++page) AssignMnemonics(pages_->widget(page), sheetLetters);
  // Runs only once every page exists, as it reads check boxes on the MP3, Freedb and CD-ROM pages
  // and enables controls there.
  UpdateEnabling();
  ShowPage(OptionsPage::Output);
}

// Sets the tree row, whose change signal also switches the stack, and sets the stack itself, so
// both agree even when that row was already current.
void OptionsDialog::ShowPage(OptionsPage page) {
  tree_->setCurrentItem(tree_->topLevelItem(static_cast<int>(page)));
  pages_->setCurrentIndex(static_cast<int>(page));
}

OptionsPage OptionsDialog::currentPage() const { return static_cast<OptionsPage>(pages_->currentIndex()); }

// The controls are copied into the sheet before it judges them. On a refusal the method returns
// without calling QDialog::accept, so the dialog stays open and accepted_ stays unset.
void OptionsDialog::accept() {
  ReadPages();
  OptionsAcceptance result = sheet_.Accept(notice_);
  if (!result.accepted()) {
    ShowPage(result.page);
    if (QWidget* target = FocusTarget(result.focus)) {
      target->setFocus(Qt::OtherFocusReason);
      // Selecting the refused text lets the next keystrokes replace it.
      if (auto* edit = qobject_cast<QLineEdit*>(target)) edit->selectAll();
    }
    return;
  }
  // accepted_ is filled only here, so accepted() reports settings only after an OK that the sheet
  // agreed to.
  accepted_ = std::move(result.settings);
  QDialog::accept();
}

// Maps the refused field to its control; None, and any value not listed, give null, and accept
// then moves no focus.
QWidget* OptionsDialog::FocusTarget(OptionsField field) const {
  switch (field) {
    case OptionsField::None: return nullptr;
    case OptionsField::OutputFolder: return outputFolder_;
    case OptionsField::NamingRule: return namingRule_;
    case OptionsField::NormalizeRatio: return normalizeRatio_;
    case OptionsField::LeadingFrames: return leadingFrames_;
    case OptionsField::TrailingFrames: return trailingFrames_;
    case OptionsField::RetryTimes: return retryTimes_;
    case OptionsField::BufferSize: return bufferSize_;
    case OptionsField::Server: return server_;
    case OptionsField::TemporaryFolder: return temporaryFolder_;
  }
  return nullptr;
}

// The rule functions take page records, so throwaway records are filled with only the check-box
// states they read. Each rule sees the fields set above it and leaves the rest at their defaults.
void OptionsDialog::UpdateEnabling() {
  Mp3Page mp3;
  mp3.enableVbr = enableVbr_->isChecked();
  for (QWidget* control : {static_cast<QWidget*>(maxBitRate_), static_cast<QWidget*>(mpegQuality_),
                           static_cast<QWidget*>(vbrQuality_), static_cast<QWidget*>(writeVbrHeader_)}) {
    control->setEnabled(VbrControlsEnabled(mp3));
  }
  FreedbPage freedb;
  freedb.useProxy = useProxy_->isChecked();
  freedb.authorization = authorization_->isChecked();
  proxyServer_->setEnabled(ProxyFieldsEnabled(freedb));
  proxyPort_->setEnabled(ProxyFieldsEnabled(freedb));
  authorization_->setEnabled(ProxyFieldsEnabled(freedb));
  userName_->setEnabled(ProxyCredentialsEnabled(freedb));
  password_->setEnabled(ProxyCredentialsEnabled(freedb));
  CdRomPage cdRom;
  cdRom.deleteSilence = deleteSilence_->isChecked();
  leadingFrames_->setEnabled(SilentFramesEnabled(cdRom));
  cdRom.secureMode = secureMode_->isChecked();
  trailingFrames_->setEnabled(SilentFramesEnabled(cdRom));
  secureRetries_->setEnabled(SecureRetriesEnabled(cdRom));
  cdRom.accurateRipLookup = accurateRipLookup_->isChecked();
  accurateRipServer_->setEnabled(AccurateRipServerEnabled(cdRom));
}

// Reads the shadow box into the sheet first, so the preview and the five swatches all show the
// sheet's current state.
void OptionsDialog::UpdatePreview() {
  ReadAppearance();
  const AppearancePage& page = sheet_.appearance;
  for (size_t i = 0; i < colourButtons_.size(); ++i) colourButtons_[i]->setIcon(Swatch(page.*kColourFields[i]));
  preview_->SetColours(page);
}

void OptionsDialog::SetColour(Colour which, int32_t colourRef) {
  // Keeps only the low 24 bits, so 0x12345678 is stored as 0x00345678; the top byte never reaches
  // the sheet.
  ColourOf(sheet_.appearance, which) = colourRef & 0x00FFFFFF;
  UpdatePreview();
}

// The chooser's custom colours come from the program folder and go back there
// whatever the answer, as the user may have made some before cancelling.
void OptionsDialog::ChooseColour(Colour which) {
  CustomColours custom = LoadCustomColours(folders_.programFolder);
  for (size_t i = 0; i < custom.size(); ++i) QColorDialog::setCustomColor(static_cast<int>(i), FromColourRef(custom[i]));
  QColorDialog chooser(FromColourRef(ColourOf(sheet_.appearance, which)), this);
  chooser.setOptions(QColorDialog::DontUseNativeDialog);
  bool chosen = chooser.exec() == QDialog::Accepted;
  for (size_t i = 0; i < custom.size(); ++i) custom[i] = ToColourRef(QColorDialog::customColor(static_cast<int>(i)));
  std::string error;
  // A failed save only shows a warning, and a colour the user chose is still applied on the next
  // line.
  if (!SaveCustomColours(folders_.programFolder, custom, &error)) notice_.Show(error, NoticeKind::Warning);
  if (chosen) SetColour(which, ToColourRef(chooser.selectedColor()));
}

// The three header bits are edited in their own dialog and written into sheet_.mp3 only on its OK.
// ReadPages leaves these bits as they are, so Cancel here keeps the earlier values.
void OptionsDialog::RunAdvanced() {
  QDialog dialog(this);
  dialog.setObjectName("advancedDialog");
  dialog.setWindowTitle(Utf8(text::kOptionsAdvancedCaption));
  auto* layout = new QVBoxLayout(&dialog);
  Mp3Page& page = sheet_.mp3;
  auto* copyright = new QCheckBox(Utf8(text::kOptionsCopyrightBit), &dialog);
  auto* original = new QCheckBox(Utf8(text::kOptionsOriginalBit), &dialog);
  auto* privateBit = new QCheckBox(Utf8(text::kOptionsPrivateBit), &dialog);
  copyright->setObjectName("copyrightBox");
  original->setObjectName("originalBox");
  privateBit->setObjectName("privateBox");
  copyright->setChecked(page.copyright);
  original->setChecked(page.original);
  privateBit->setChecked(page.privateBit);
  for (QCheckBox* box : {copyright, original, privateBit}) layout->addWidget(box);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  AssignMnemonics(&dialog);
  if (dialog.exec() != QDialog::Accepted) return;
  page.copyright = copyright->isChecked();
  page.original = original->isChecked();
  page.privateBit = privateBit->isChecked();
}

}  // namespace sonvarek

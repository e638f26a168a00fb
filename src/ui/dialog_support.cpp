#include "ui/dialog_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QColor>
#include <QComboBox>
#include <QCompleter>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "core/records.h"
#include "core/string_table.h"

namespace sonvarek {

QColor FromColourRef(int32_t colour) { return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

int32_t ToColourRef(const QColor& colour) {
  return static_cast<int32_t>(colour.red()) | (colour.green() << 8) | (colour.blue() << 16);
}

QLabel* MakeTitleBand(QWidget* parent) {
  auto* band = new QLabel(Utf8(text::kProductName), parent);
  band->setObjectName("titleBand");
  // The font is asked for by name; fontconfig stands in a sans face where it is missing.
  QFont font(QString::fromLatin1(text::kDialogTitleFont));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(18);
  font.setWeight(QFont::Bold);
  band->setFont(font);
  band->setAutoFillBackground(true);
  band->setBackgroundRole(QPalette::Highlight);
  band->setForegroundRole(QPalette::HighlightedText);
  band->setMargin(6);
  return band;
}

QChar MnemonicOf(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] != '&') return text[i + 1].toUpper();
    ++i;  // "&&" is a literal ampersand
  }
  return {};
}

QString WithMnemonic(QString text, QChar letter) {
  qsizetype place = text.indexOf(letter);
  if (place >= 0) text.insert(place, '&');
  return text;
}

namespace {

// The places of the letters of `text` in the order a mnemonic is looked for: those
// that start a word first, then the others.
std::vector<qsizetype> MnemonicCandidates(const QString& text) {
  std::vector<qsizetype> places;
  for (bool wordStarts : {true, false}) {
    for (qsizetype i = 0; i < text.size(); ++i) {
      bool wordStart = i == 0 || !text[i - 1].isLetterOrNumber();
      if (text[i].isLetterOrNumber() && wordStart == wordStarts) places.push_back(i);
    }
  }
  return places;
}

// Letters matched to texts so that as many texts as possible get one (augmenting
// paths): a text whose wanted letter another holds moves that one on when it can.
class LetterMatching {
 public:
  LetterMatching(std::vector<QString> texts, const QString& fixed) : texts_(std::move(texts)), fixed_(fixed) {
    chosen_.assign(texts_.size(), -1);
    for (size_t i = 0; i < texts_.size(); ++i) {
      std::vector<bool> visited(texts_.size(), false);
      Place(i, visited);
    }
  }
  qsizetype chosen(size_t text) const { return chosen_[text]; }

 private:
  bool Place(size_t text, std::vector<bool>& visited) {
    for (qsizetype place : MnemonicCandidates(texts_[text])) {
      QChar letter = texts_[text][place].toUpper();
      if (fixed_.contains(letter)) continue;
      std::optional<size_t> holder = HolderOf(letter);
      if (holder && (visited[*holder] || *holder == text)) continue;
      if (holder) {
        visited[*holder] = true;
        if (!Place(*holder, visited)) continue;
      }
      chosen_[text] = place;
      return true;
    }
    return false;
  }
  std::optional<size_t> HolderOf(QChar letter) const {
    for (size_t i = 0; i < texts_.size(); ++i) {
      if (chosen_[i] >= 0 && texts_[i][chosen_[i]].toUpper() == letter) return i;
    }
    return std::nullopt;
  }

  std::vector<QString> texts_;
  QString fixed_;
  std::vector<qsizetype> chosen_;
};

// The text of a control that a mnemonic can reach, with the setter that changes it.
struct MnemonicText {
  QString text;
  std::function<void(const QString&)> set;
};

std::vector<MnemonicText> MnemonicTexts(QWidget* root) {
  std::vector<MnemonicText> texts;
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy() && label->textFormat() != Qt::RichText) {
      texts.push_back({label->text(), [label](const QString& text) { label->setText(text); }});
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !button->text().isEmpty() &&
                                                                        !widget->inherits("QToolButton")) {
      texts.push_back({button->text(), [button](const QString& text) { button->setText(text); }});
    } else if (auto* group = qobject_cast<QGroupBox*>(widget); group && group->isCheckable()) {
      texts.push_back({group->title(), [group](const QString& text) { group->setTitle(text); }});
    }
  }
  return texts;
}

}  // namespace

namespace {

// The text as shown: "&&" is one ampersand, a single '&' only marks its letter.
QString ShownText(const QString& text) {
  QString shown;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    shown += text[i];
  }
  return shown;
}

// `shown` with its ampersands kept literal and the mnemonic on the letter at `place`.
QString MarkedText(const QString& shown, qsizetype place) {
  QString text;
  for (qsizetype i = 0; i < shown.size(); ++i) {
    if (i == place) text += '&';
    text += shown[i] == '&' ? QStringLiteral("&&") : QString(shown[i]);
  }
  return text;
}

}  // namespace

QString AssignMnemonics(QWidget* root, QString taken) {
  std::vector<MnemonicText> texts = MnemonicTexts(root);
  std::vector<bool> keeps(texts.size(), false);
  // A letter a control before it already has would reach only one of the two: the later
  // one gives its letter up and takes a free one below.
  for (size_t i = 0; i < texts.size(); ++i) {
    QChar letter = MnemonicOf(texts[i].text);
    if (letter.isNull() || taken.contains(letter)) continue;
    taken += letter;
    keeps[i] = true;
  }
  std::vector<size_t> open;
  std::vector<QString> shown;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (keeps[i]) continue;
    open.push_back(i);
    shown.push_back(ShownText(texts[i].text));
  }
  LetterMatching matching(shown, taken);
  for (size_t k = 0; k < open.size(); ++k) {
    qsizetype place = matching.chosen(k);
    if (place < 0) continue;
    taken += shown[k][place].toUpper();
    texts[open[k]].set(MarkedText(shown[k], place));
  }
  return taken;
}

QLineEdit* MakeLineEdit(const std::string& text, const char* name, QWidget* parent, int maxLength) {
  auto* edit = new QLineEdit(Utf8(text), parent);
  edit->setObjectName(name);
  if (maxLength > 0) edit->setMaxLength(maxLength);
  return edit;
}

QLabel* BuddyLabel(const char* text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(Utf8(text), parent);
  label->setBuddy(buddy);
  return label;
}

void AcceptDigitsOnly(QLineEdit* edit) {
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
}

QPlainTextEdit* MakeCommentEdit(const std::string& text, QWidget* parent) {
  auto* edit = new QPlainTextEdit(Utf8(text), parent);
  edit->setObjectName("commentEdit");
  edit->setTabChangesFocus(true);
  edit->setFixedHeight(edit->fontMetrics().lineSpacing() * 3 + 12);
  return edit;
}

QLabel* PaneLabel(const QString& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

void WaitCursor::Set(bool on) {
  if (on == on_) return;
  on_ = on;
  if (on) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

QComboBox* MakeGenreBox(const std::string& genre, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName("genreBox");
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  // With the default case-blind completer the box replaces a typed "rock" by the
  // list's "Rock" when the focus leaves it; what the user typed is kept as typed.
  box->completer()->setCaseSensitivity(Qt::CaseSensitive);
  box->setMaxVisibleItems(16);
  for (std::string_view name : GenreTable()) box->addItem(Utf8(name));
  box->setEditText(Utf8(genre));
  return box;
}

}  // namespace sonvarek

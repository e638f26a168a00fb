#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <initializer_list>

#include "ui/dialog_support.h"

namespace sonvarek::test {

// What a person pressing Alt would miss under `roots` taken together: a labelled control
// with no mnemonic, or a letter that two controls share. Empty when every control
// answers to a letter of its own.
inline QStringList MnemonicProblems(std::initializer_list<const QWidget*> roots) {
  QStringList problems;
  QString letters;
  auto check = [&](const QString& text) {
    if (!std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); })) return;  // "..."
    QChar letter = MnemonicOf(text);
    if (letter.isNull()) {
      problems << "no letter: " + text;
    } else if (letters.contains(letter)) {
      problems << "shared letter: " + text;
    }
    letters += letter;
  };
  for (const QWidget* root : roots) {
    for (const QLabel* label : root->findChildren<QLabel*>()) {
      if (label->buddy()) check(label->text());
    }
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
      if (!button->inherits("QToolButton") && !button->text().isEmpty()) check(button->text());
    }
  }
  return problems;
}

}  // namespace sonvarek::test

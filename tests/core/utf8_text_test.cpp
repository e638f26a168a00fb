/*
 * Checks that ValidUtf8 keeps well-formed UTF-8 and turns every other byte into its Latin-1
 * character encoded as UTF-8. Also checks that CutAtCharacter shortens text to a byte limit
 * without splitting a character. Each test runs a table of cases and reports the failing one by
 * its name or limit.
 */
#include "core/utf8_text.h"

#include <gtest/gtest.h>

namespace sonvarek {
namespace {

TEST(ValidUtf8, KeepsUtf8AndReadsEveryOtherByteAsLatin1) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"ASCII", "Back In Black", "Back In Black"},
      {"UTF-8 of every length", "J\xc3\xb3ga \xe2\x82\xac \xf0\x9f\x8e\xb5", "J\xc3\xb3ga \xe2\x82\xac \xf0\x9f\x8e\xb5"},
      {"Latin-1", "Caf\xe9 Bj\xf6rk", "Caf\xc3\xa9 Bj\xc3\xb6rk"},
      {"both in one text", "\xc3\xa9 \xe9", "\xc3\xa9 \xc3\xa9"},
      {"a cut sequence at the end", "ab\xe2\x82", "ab\xc3\xa2\xc2\x82"},
      {"overlong slash", "\xc0\xaf", "\xc3\x80\xc2\xaf"},
      {"surrogate", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},
      {"above U+10FFFF", "\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},
  };
  // Each byte of a cut, overlong, surrogate or too-large sequence becomes its own two-byte
  // character, so the cut "\xe2\x82" grows from 2 to 4 bytes.
  for (const Case& c : cases) EXPECT_EQ(ValidUtf8(c.text), c.expected) << c.name;
}

TEST(CutAtCharacter, NeverEndsInsideACharacter) {
  std::string accents;
  // 126 two-byte characters make 252 bytes, so a limit of 251 keeps 250 and stops before the
  // character that would be split.
  for (int i = 0; i < 126; ++i) accents += "\xc3\xa9";
  struct Case {
    std::string text;
    size_t maxBytes;
    size_t kept;
  } cases[] = {
      {"short", 255, 5},
      {accents, 251, 250},
      {accents, 250, 250},
      {"a\xf0\x9f\x8e\xb5", 4, 1},
      {"a\xf0\x9f\x8e\xb5", 5, 5},
      {"\xe9\xe9\xe9", 2, 2},  // bytes of no character stand alone
  };
  for (const Case& c : cases) EXPECT_EQ(CutAtCharacter(c.text, c.maxBytes).size(), c.kept) << c.maxBytes;
}

}  // namespace
}  // namespace sonvarek

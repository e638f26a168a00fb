/*
 * Checks that EscapeControlCharacters writes control bytes, DEL, NUL and the high bytes of the
 * last two cases as \xNN or C escapes such as \n and \t. Printable text, backslashes and the
 * two-byte character of the first case pass through unchanged.
 */
#include "core/escaped_text.h"

#include <gtest/gtest.h>

namespace sonvarek {
namespace {

TEST(EscapeControlCharacters, ShowsControlsAndStrayBytesAsCEscapesAndKeepsTheRest) {
  struct Case {
    std::string text;
    std::string shown;
  } cases[] = {
      {"Back\\In Black / J\xc3\xb3ga", "Back\\In Black / J\xc3\xb3ga"},
      {"\x1b]0;pwned\x07 title", "\\x1b]0;pwned\\x07 title"},
      {"\x1b[2J", "\\x1b[2J"},
      {"bad\nalbum\r\tx\x7f", "bad\\nalbum\\r\\tx\\x7f"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"c1 \xc2\x9b" "2J", "c1 \\xc2\\x9b2J"},
      {"latin-1 \x9b" "2J caf\xe9", "latin-1 \\x9b2J caf\\xe9"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeControlCharacters(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace sonvarek

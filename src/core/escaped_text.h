#pragma once

#include <string>
#include <string_view>

namespace sonvarek {

// A text fit to print on a terminal: a disc text from a server or a file may hold
// escape sequences that would retitle, clear or rewrite the user's terminal. Control
// characters are written in C escapes: "\n", "\r", "\t", every other one "\xHH" per
// byte (ESC is "\x1b"; C1 controls U+0080..U+009F give their two UTF-8 bytes), as do
// bytes that are not part of a well-formed UTF-8 character. Everything else, the
// backslash included, is kept, so an ordinary text prints unchanged.
std::string EscapeControlCharacters(std::string_view text);

}  // namespace sonvarek

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sonvarek {

// Texts are UTF-8 in memory, but disc texts from old caches, cdplayer.ini or a server
// may be in another character set; these helpers never fail on such bytes.

// The bytes (1 to 4) of the well-formed UTF-8 character at `position`, or 0 when the
// bytes there are not one (a stray continuation byte, a cut sequence, an overlong
// form, a surrogate, a value above U+10FFFF).
size_t Utf8CharacterLength(std::string_view text, size_t position);

// `text` as valid UTF-8: well-formed characters stay as they are and every other byte
// is read as an ISO-8859-1 character. Valid UTF-8 comes back unchanged. Every text
// written into a Vorbis comment (Ogg Vorbis, FLAC, Opus) goes through this.
std::string ValidUtf8(std::string_view text);

// The longest start of `text` of at most `maxBytes` bytes that does not end inside a
// well-formed UTF-8 character (a byte that is not part of one counts alone).
std::string_view CutAtCharacter(std::string_view text, size_t maxBytes);

}  // namespace sonvarek

/*
 * Walks the text one UTF-8 character at a time and rewrites control characters and malformed bytes
 * as C escapes, copying everything else unchanged.
 */
#include "core/escaped_text.h"

#include "core/text_format.h"
#include "core/utf8_text.h"

namespace sonvarek {
namespace {

void AppendEscaped(std::string& out, std::string_view bytes) {
  for (char c : bytes) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      // For example, ESC (0x1B) becomes "\x1b", and a two-byte C1 control becomes two such
      // escapes.
      default: out += FormatText("\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(c))); break;
    }
  }
}

bool IsControlCharacter(std::string_view character) {
  // The view is never empty here, because the caller always takes at least one byte.
  const auto lead = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) return lead < 0x20 || lead == 0x7F;
  // U+0080..U+009F are C2 80..C2 9F.
  return character.size() == 2 && lead == 0xC2 && static_cast<unsigned char>(character[1]) <= 0x9F;
}

}  // namespace

std::string EscapeControlCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t position = 0; position < text.size();) {
    const size_t length = Utf8CharacterLength(text, position);
    // A length of 0 marks a byte that starts no well-formed character. Only that one byte is
    // escaped, and the scan resumes at the next byte, so a valid character that follows is kept.
    const std::string_view character = text.substr(position, length == 0 ? 1 : length);
    position += character.size();
    if (length == 0 || IsControlCharacter(character)) {
      AppendEscaped(out, character);
    } else {
      out.append(character);
    }
  }
  return out;
}

}  // namespace sonvarek

/*
 * Checks UTF-8 one character at a time by decoding the lead byte and its continuation bytes, then
 * rejecting overlong, surrogate and out-of-range values. ValidUtf8 and CutAtCharacter both walk
 * text with that check and treat a rejected byte as a single unit.
 */
#include "core/utf8_text.h"

namespace sonvarek {

size_t Utf8CharacterLength(std::string_view text, size_t position) {
  const auto lead = static_cast<unsigned char>(text[position]);
  if (lead < 0x80) return 1;
  // Bytes 0x80 to 0xBF are continuation bytes and cannot start a character, so they get length 0.
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || position + length > text.size()) return 0;
  // The mask keeps the lead's payload bits: for length 2 it is 0x1F, so lead 0xC3 starts the value
  // at 3.
  char32_t value = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[position + i]);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  // This is indexed by length and rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return length;
}

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t position = 0; position < text.size();) {
    if (size_t length = Utf8CharacterLength(text, position); length > 0) {
      out.append(text.substr(position, length));
      position += length;
      continue;
    }
    // An ISO-8859-1 byte is the code point of the same value, 0x80 to 0xFF here.
    const auto byte = static_cast<unsigned char>(text[position++]);
    // For example, byte 0xE9 becomes C3 A9.
    out += static_cast<char>(0xC0 | (byte >> 6));
    out += static_cast<char>(0x80 | (byte & 0x3F));
  }
  return out;
}

std::string_view CutAtCharacter(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  size_t end = 0;
  while (end < text.size()) {
    const size_t length = Utf8CharacterLength(text, end);
    // A rejected byte advances the cut by one so the loop always moves.
    const size_t next = end + (length == 0 ? 1 : length);
    if (next > maxBytes) break;
    end = next;
  }
  return text.substr(0, end);
}

}  // namespace sonvarek

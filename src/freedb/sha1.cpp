/*
 * Computes a SHA-1 digest of a whole input in one pass. Every full 64-byte block goes through
 * CompressBlock, then the padded tail makes one or two more blocks. CompressBlock expands a block
 * into 80 words, runs the four 20-round stages and adds the result into the five-word state.
 */
#include "freedb/sha1.h"

#include <bit>

namespace sonvarek {
namespace {

constexpr size_t kBlockBytes = 64;

uint32_t BigEndianWord(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | uint32_t{bytes[3]};
}

void CompressBlock(std::array<uint32_t, 5>& state, const uint8_t* block) {
  std::array<uint32_t, 80> w{};
  // Message words are read big-endian, as SHA-1 requires.
  for (size_t t = 0; t < 16; ++t) w[t] = BigEndianWord(block + 4 * t);
  for (size_t t = 16; t < 80; ++t) w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (size_t t = 0; t < 80; ++t) {
    uint32_t f = 0, k = 0;
    if (t < 20) {
      f = (b & c) | (~b & d), k = 0x5A827999;
    } else if (t < 40) {
      f = b ^ c ^ d, k = 0x6ED9EBA1;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d, k = 0xCA62C1D6;
    }
    const uint32_t next = std::rotl(a, 5) + f + e + k + w[t];
    e = d, d = c, c = std::rotl(b, 30), b = a, a = next;
  }
  state[0] += a, state[1] += b, state[2] += c, state[3] += d, state[4] += e;
}

}  // namespace

std::array<uint8_t, 20> Sha1(std::string_view bytes) {
  std::array<uint32_t, 5> state{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  // Rounded down to a multiple of 64: 130 bytes give 128 here and leave a 2-byte tail.
  size_t whole = bytes.size() / kBlockBytes * kBlockBytes;
  for (size_t at = 0; at < whole; at += kBlockBytes) CompressBlock(state, data + at);

  // The tail, the 0x80 marker, zeros and the length in bits fill one or two last blocks.
  std::array<uint8_t, 2 * kBlockBytes> tail{};
  const size_t rest = bytes.size() - whole;
  for (size_t i = 0; i < rest; ++i) tail[i] = data[whole + i];
  tail[rest] = 0x80;
  // The marker and the 8 length bytes must fit after the tail: 55 leftover bytes need one block
  // (55 + 9 = 64), while 56 need two (65 > 64).
  const size_t tailBytes = rest + 9 <= kBlockBytes ? kBlockBytes : 2 * kBlockBytes;
  const uint64_t bits = uint64_t{bytes.size()} * 8;
  // The length in bits is written big-endian into the last 8 bytes of the padding.
  for (size_t i = 0; i < 8; ++i) tail[tailBytes - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
  for (size_t at = 0; at < tailBytes; at += kBlockBytes) CompressBlock(state, tail.data() + at);

  std::array<uint8_t, 20> digest{};
  // Each state word gives four digest bytes, most significant first.
  for (size_t i = 0; i < 20; ++i) digest[i] = static_cast<uint8_t>(state[i / 4] >> (24 - 8 * (i % 4)));
  return digest;
}

}  // namespace sonvarek

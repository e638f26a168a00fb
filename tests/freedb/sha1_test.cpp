/*
 * Checks Sha1 against known digests by writing each 20-byte result as lower-case hex.
 */
#include "freedb/sha1.h"

#include <gtest/gtest.h>

#include <string>

namespace sonvarek {
namespace {

// Each byte becomes two digits, high nibble first, so 0x0f gives "0f".
std::string Hex(const std::array<uint8_t, 20>& digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t byte : digest) text += {kDigits[byte >> 4], kDigits[byte & 15]};
  return text;
}

// The FIPS 180 examples, and lengths around the one- and two-block padding edges
// (55, 56 and 64 bytes), checked with sha1sum.
TEST(Sha1, KnownDigests) {
  struct Case {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
      {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
      {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  // The failure message shows only the input length, since the million-byte input is too long to
  // print.
  for (const Case& c : cases) EXPECT_EQ(Hex(Sha1(c.input)), c.digest) << c.input.size() << " bytes";
}

}  // namespace
}  // namespace sonvarek

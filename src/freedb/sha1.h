#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace sonvarek {

// The SHA-1 digest of `bytes` (FIPS 180-4). Only the MusicBrainz disc id needs it, where
// it names a disc and protects nothing, so a small one of our own does instead of a
// cryptography library.
std::array<uint8_t, 20> Sha1(std::string_view bytes);

}  // namespace sonvarek

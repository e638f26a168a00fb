#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sonvarek {

// Linux file systems hold at most 255 bytes in one file or folder name; a longer name
// fails only when the file is opened, after the work that made its contents.
inline constexpr size_t kMaxFileNameBytes = 255;

struct FittedName {
  std::string name;
  bool cut = false;  // some part had to be shortened
};

// One file name cut to kMaxFileNameBytes bytes at a character boundary, keeping its
// extension (from its last dot, when that is not the first byte) whole.
FittedName FitFileName(std::string_view name);

// Every '/'-separated component of `path` fitted: folders cut, the last component by
// FitFileName. Separators and short components are kept as they stand.
FittedName FitPathComponents(std::string_view path);

}  // namespace sonvarek

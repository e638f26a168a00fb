/*
 * Shortens file and folder names to kMaxFileNameBytes at UTF-8 character boundaries and reports
 * whether any part was shortened.
 */
#include "core/file_name_length.h"

#include "core/utf8_text.h"

namespace sonvarek {

FittedName FitFileName(std::string_view name) {
  if (name.size() <= kMaxFileNameBytes) return {std::string(name), false};
  const size_t dot = name.find_last_of('.');
  // The extension must leave room for at least one stem byte. For example, a 300-byte name ending
  // in ".flac" keeps at most 250 stem bytes plus ".flac". A dot at byte 0 belongs to the stem.
  const bool keepsExtension = dot != std::string_view::npos && dot > 0 && name.size() - dot < kMaxFileNameBytes;
  const std::string_view extension = keepsExtension ? name.substr(dot) : std::string_view();
  const std::string_view stem = name.substr(0, name.size() - extension.size());
  std::string fitted(CutAtCharacter(stem, kMaxFileNameBytes - extension.size()));
  fitted.append(extension);
  return {fitted, true};
}

FittedName FitPathComponents(std::string_view path) {
  FittedName result;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) break;
    const std::string_view folder = path.substr(start, slash - start);
    // Folder names are cut plainly, with no extension handling. An empty component from "//" stays
    // empty.
    const std::string_view kept = CutAtCharacter(folder, kMaxFileNameBytes);
    result.cut = result.cut || kept.size() != folder.size();
    result.name.append(kept);
    result.name += '/';
    start = slash + 1;
  }
  FittedName last = FitFileName(path.substr(start));
  result.name += last.name;
  result.cut = result.cut || last.cut;
  return result;
}

}  // namespace sonvarek

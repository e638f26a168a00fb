/*
 * Turns a conversion job's texts and the naming rule into an output file path. Each disc text
 * loses its control characters and forbidden characters before it fills a token of the rule. The
 * expanded rule then has its dot-only components defused and each component fitted to the length
 * limit before it is joined to the folder. BuildOutputPath refuses a path that leads out of the
 * folder before it creates any subfolder. Naming-rule validation and free-space queries are here
 * too.
 */
#include "core/output_naming.h"

#include <filesystem>

#include "core/string_table.h"
#include "core/text_format.h"
#include "platform/folders.h"

namespace sonvarek {
namespace {

// Entry i pairs with ReplaceStr[i]; this order decides which replacement runs first.
constexpr std::array<char, 10> kForbidden = {'*', ':', '?', '"', '|', '/', '\\', '<', '>', ' '};
// This order matches the values array built in ExpandOutputPath.
constexpr std::array<const char*, 5> kTokens = {"<artist>", "<album>", "<title>", "<number>", "<year>"};

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string result;
  size_t start = 0;
  // The search resumes after each inserted replacement, so text produced by `to` is not matched
  // again within the same call. For example, ReplaceAll("a..b", ".", "#") gives "a##b".
  for (size_t found = text.find(from); found != std::string_view::npos; found = text.find(from, start)) {
    result.append(text.substr(start, found - start));
    result.append(to);
    start = found + from.size();
  }
  result.append(text.substr(start));
  return result;
}

std::string OrDefault(const std::string& value, const char* fallback) { return value.empty() ? fallback : value; }

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// A replacement string may never make a subfolder or smuggle in a control character.
std::array<std::string, 10> SafeReplacements(const std::array<std::string, 10>& replacements) {
  std::array<std::string, 10> safe;
  for (size_t i = 0; i < replacements.size(); ++i) {
    for (char c : replacements[i]) {
      // Only separators and control bytes are dropped. Other forbidden characters may remain, and
      // the later passes in ReplaceWithSafe handle them.
      if (c != '/' && c != '\\' && !IsControl(c)) safe[i] += c;
    }
  }
  return safe;
}

bool IsOnlyDots(std::string_view component) {
  return !component.empty() && component.find_first_not_of('.') == std::string_view::npos;
}

// A component of dots alone would name the folder itself or its parent.
std::string DefuseDotComponents(std::string_view relative, const std::string& starReplacement) {
  // Index 0 is the '*' replacement. If it were empty or only dots, the component would end up
  // empty or still made of dots, so "#" is used instead.
  std::string replacement = IsOnlyDots(starReplacement) || starReplacement.empty() ? "#" : starReplacement;
  std::string result;
  size_t start = 0;
  // The `<=` lets an empty last component after a trailing separator be visited. '/' and '\' both
  // split components, and both are rejoined as '/'. For example, "a\..\b" becomes "a/##/b".
  while (start <= relative.size()) {
    size_t end = relative.find_first_of("/\\", start);
    std::string_view component = relative.substr(start, end == std::string_view::npos ? end : end - start);
    result += IsOnlyDots(component) ? ReplaceAll(component, ".", replacement) : std::string(component);
    if (end == std::string_view::npos) break;
    result += '/';
    start = end + 1;
  }
  return result;
}

// ReplaceForbiddenCharacters with replacements already made safe.
std::string ReplaceWithSafe(std::string_view text, const std::array<std::string, 10>& safe) {
  std::string result(text);
  for (size_t i = 0; i < kForbidden.size(); ++i) {
    // Each pass runs on the previous pass's result. For example, a '*' replacement of "?" is then
    // replaced again by the '?' replacement.
    result = ReplaceAll(result, std::string_view(&kForbidden[i], 1), safe[i]);
  }
  return result;
}

}  // namespace

std::string ControlCharactersToBlanks(std::string text) {
  for (char& c : text) {
    if (IsControl(c)) c = ' ';
  }
  return text;
}

std::string ReplaceForbiddenCharacters(std::string_view text, const std::array<std::string, 10>& replacements) {
  return ReplaceWithSafe(text, SafeReplacements(replacements));
}

std::string NameFromText(std::string_view text, const Settings& settings) {
  return ReplaceWithSafe(ControlCharactersToBlanks(std::string(text)), SafeReplacements(settings.ReplaceStr));
}

OutputPath ExpandOutputPath(const ConversionJob& job, std::string_view folder, std::string_view extension,
                            const Settings& settings) {
  const std::array<std::string, 10> safe = SafeReplacements(settings.ReplaceStr);
  auto value = [&settings](const std::string& text) { return NameFromText(text, settings); };
  std::array<std::string, 5> values = {
      value(OrDefault(job.tags.Artist, text::kUnknownArtist)),
      value(OrDefault(job.tags.Album, text::kUnknownAlbum)),
      value(job.sourceName),
      FormatText("%02d", job.trackIndex + 1),
      value(OrDefault(job.tags.Year, text::kUnknownYear)),
  };
  // The rule only has its control characters blanked, so its '\' and '/' still make subfolders.
  // The token values were already cleaned, so a disc text never adds a separator.
  std::string expanded = ControlCharactersToBlanks(settings.NamingRule);
  for (size_t i = 0; i < kTokens.size(); ++i) expanded = ReplaceAll(expanded, kTokens[i], values[i]);

  // The extension is appended before fitting, so it counts toward the last component's byte limit.
  const FittedName relative = FitPathComponents(DefuseDotComponents(expanded, safe[0]) + std::string(extension));
  std::string path = WithoutTrailingSlashes(folder);
  // A folder of "/" does not get a second slash.
  if (path != "/") path += '/';
  return {path + relative.name, relative.cut};
}

bool LiesInsideFolder(std::string_view path, std::string_view folder) {
  namespace fs = std::filesystem;
  fs::path inside = fs::path(path).lexically_normal();
  fs::path base = fs::path(WithoutTrailingSlashes(folder)).lexically_normal();
  fs::path relative = inside.lexically_relative(base);
  // The folder itself, or a path for which lexically_relative gives nothing (for example one
  // relative path and one absolute), counts as outside.
  if (relative.empty() || relative == ".") return false;
  for (const fs::path& part : relative) {
    if (part == "..") return false;
  }
  return true;
}

std::optional<std::string> BuildOutputPath(const ConversionJob& job, std::string_view folder,
                                           std::string_view extension, const Settings& settings) {
  std::string path = ExpandOutputPath(job, folder, extension, settings).path;
  if (!LiesInsideFolder(path, folder)) return std::nullopt;
  // Folders are made only after the containment check has passed.
  MakeSureDirectoryPathExists(path);
  return path;
}

OutputPath ConvertedOutputPath(std::string_view sourcePath, std::string_view folder, std::string_view extension) {
  size_t slash = sourcePath.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? sourcePath : sourcePath.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  // The dot > 0 test keeps a name such as ".hidden" whole.
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  std::string path = WithoutTrailingSlashes(folder);
  if (path != "/") path += '/';
  const FittedName fitted = FitFileName(std::string(name) + std::string(extension));
  return {path + fitted.name, fitted.cut};
}

NamingRuleCheck CheckNamingRule(std::string& rule) {
  // The caller's rule is changed in place.
  if (rule.empty()) rule = "<title>";
  for (const char* token : kTokens) {
    if (rule.find(token) != std::string::npos) return NamingRuleCheck::Accepted;
  }
  return NamingRuleCheck::Refused;
}

FreeSpace GetFreeDiskSpace(std::string_view path, const DiskSpaceProbe& probe) { return probe.Query(path); }

FreeSpaceCheck CheckFreeDiskSpace(std::string_view path, uint64_t requiredBytes, const DiskSpaceProbe& probe) {
  FreeSpace space = probe.Query(path);
  // The comparison is strict: with 100 bytes required and 100 free, the check fails.
  return {!space.queried || space.freeBytes > requiredBytes, space.folder};
}

}  // namespace sonvarek

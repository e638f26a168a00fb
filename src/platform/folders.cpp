/*
 * Builds folder paths and names the program's folders from the environment. MakeDirectoryPath
 * walks a path one separator at a time and makes each folder with MakeOneFolder. The trimming
 * helpers normalize folder strings before other helpers append to them. The default output and
 * temporary folders come from HOME, from user-dirs.dirs under XDG_CONFIG_HOME, and from TMPDIR.
 */
#include "platform/folders.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sonvarek {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// 0, or the errno of the failing mkdir (ENOTDIR when a file already holds the name).
int MakeOneFolder(const std::string& folder) {
  // An existing name passes here and is checked by the stat below, which follows links, so a link
  // to a folder counts as a folder.
  if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return errno;
  struct stat status {};
  if (stat(folder.c_str(), &status) != 0) return errno;
  return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  std::string folder = WithoutTrailingSlashes(home != nullptr ? home : "");
  // Empty when HOME is unset, blank or the root alone.
  return folder.empty() || folder == "/" ? std::string() : folder;
}

// Reads XDG_MUSIC_DIR="$HOME/…" from user-dirs.dirs; empty when absent.
std::string XdgMusicFolder() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  std::string config = configHome != nullptr && *configHome != '\0' ? configHome : HomeFolder() + "/.config";
  std::ifstream file(config + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_MUSIC_DIR=";
  while (std::getline(file, line)) {
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    // Only the first XDG_MUSIC_DIR line counts; with HOME=/home/u, "$HOME/Music" in quotes gives
    // /home/u/Music, and a value that is not absolute gives empty.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) value = HomeFolder() + value.substr(5);
    return value.empty() || value.front() != '/' ? std::string() : value;
  }
  return {};
}

}  // namespace

int MakeDirectoryPath(std::string_view path) {
  std::string current;
  for (char c : path) {
    if (!IsSeparator(c)) {
      current += c;
      continue;
    }
    // Empty (root or doubled separator) components need no folder.
    if (!current.empty() && !IsSeparator(current.back())) {
      if (int error = MakeOneFolder(current); error != 0) return error;
    }
    // Backslashes are stored as '/', and a folder is made at each separator: "a\b/c" makes a, then
    // a/b, and never c.
    current += '/';
  }
  return 0;
}

bool MakeSureDirectoryPathExists(std::string_view path) { return MakeDirectoryPath(path) == 0; }

std::string WithoutTrailingSlashes(std::string_view folder) {
  size_t begin = 0;
  while (begin < folder.size() && IsSpace(folder[begin])) ++begin;
  size_t end = folder.size();
  while (end > begin && (IsSpace(folder[end - 1]) || IsSeparator(folder[end - 1]))) --end;
  // Leading spaces go too; a string of only separators and spaces, such as " // ", becomes "/".
  if (end == begin && begin < folder.size() && IsSeparator(folder[begin])) return "/";
  return std::string(folder.substr(begin, end - begin));
}

std::string WithOneTrailingSlash(std::string_view folder) {
  std::string trimmed = WithoutTrailingSlashes(folder);
  // Empty or blank input also comes out as "/".
  if (trimmed == "/") return trimmed;
  return trimmed + '/';
}

std::optional<std::string> CreateUniqueTemporaryFile(std::string_view folder, std::string_view prefix) {
  std::string pattern = WithOneTrailingSlash(folder) + std::string(prefix) + "XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkstemp replaces the six X's in place, hence the writable copy; the file is closed but stays
  // on disk for the caller.
  int descriptor = mkstemp(name.data());
  if (descriptor < 0) return std::nullopt;
  close(descriptor);
  return std::string(name.data());
}

std::string SystemTemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  return WithOneTrailingSlash(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
}

std::string DefaultOutputFolder() {
  std::string music = XdgMusicFolder();
  if (music.empty()) music = HomeFolder() + "/Music";
  return WithoutTrailingSlashes(music) + "/Sonvarek Maker";
}

}  // namespace sonvarek

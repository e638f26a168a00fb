/*
 * Reads, edits and writes INI-style profile files, keeping every line as text so that comments,
 * blank lines, unknown keys, a UTF-8 byte order mark and CRLF line ends survive a round trip. Load
 * caps the bytes read and reports how the read went, then Parse splits the text into lines. A
 * lookup finds a section body, then a key line inside it; both matches ignore case and take the
 * first hit. Setters rewrite or insert single lines, and Save writes through a staged file that
 * keeps the old file's permission bits. LoadForUpdate decides whether a loaded profile may be
 * written back.
 */
#include "core/profile_file.h"

#include <filesystem>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <sys/stat.h>

#include "platform/file.h"
#include "platform/staged_file.h"

namespace sonvarek {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Only ASCII letters are lowered; every other byte, UTF-8 included, compares as it is.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool IsComment(std::string_view trimmed) {
  return !trimmed.empty() && (trimmed.front() == ';' || trimmed.front() == '#');
}

// The name of a "[section]" line, or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
  std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() != '[') return std::nullopt;
  size_t close = trimmed.find(']');
  // Without a ']' the rest of the line is the name, and text after a ']' is ignored. For example,
  // "[ Main ] x" gives "Main".
  std::string_view name = trimmed.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
  return Trim(name);
}

struct KeyValue {
  std::string_view key;
  std::string_view value;
};

std::optional<KeyValue> SplitKeyLine(std::string_view line) {
  std::string_view trimmed = Trim(line);
  // Section headers and comments are never keys.
  if (trimmed.empty() || IsComment(trimmed) || trimmed.front() == '[') return std::nullopt;
  size_t equals = trimmed.find('=');
  // A line without '=' is a key with an empty value.
  if (equals == std::string_view::npos) return KeyValue{trimmed, {}};
  return KeyValue{Trim(trimmed.substr(0, equals)), Trim(trimmed.substr(equals + 1))};
}

std::string Unquoted(std::string_view value) {
  // Only one enclosing pair of quotes is removed, which undoes what Quoted adds.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return std::string(value);
}

// Values that would not read back as written (outer blanks, an enclosing pair of
// quotes) are written quoted.
std::string Quoted(std::string_view value) {
  // A value is one line: a line break would end it and start a line of its own (a
  // forged key or section).
  if (value.find_first_of("\r\n") != std::string_view::npos) return Quoted(LineBreaksAsBlanks(value));
  // For example, " x" is written as "\" x\"", and "\"a\"" as "\"\"a\"\"", which Unquoted reads
  // back as "\"a\"". Inner quotes without an enclosing pair stay unquoted.
  bool needsQuotes = !value.empty() && (IsSpace(value.front()) || IsSpace(value.back()) ||
                                        (value.size() >= 2 && value.front() == '"' && value.back() == '"'));
  return needsQuotes ? "\"" + std::string(value) + "\"" : std::string(value);
}

// Cuts at most to `limit` bytes without splitting a UTF-8 sequence.
std::string CutUtf8(std::string text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = limit;
  // A character has at most three continuation bytes; a longer run is no UTF-8 and is
  // cut where the limit falls, not walked back to the start of the value.
  while (end > 0 && limit - end < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

// Grows with what is read, so a small file costs no more than its size. Nothing
// when the file fails while it is read.
std::optional<std::string> ReadAtMost(File& file, size_t limit) {
  std::string text;
  std::array<char, 16384> block{};
  while (text.size() < limit) {
    // Each read asks only for what fits under the limit, so the text never exceeds it.
    int64_t count = file.Read(block.data(), std::min(block.size(), limit - text.size()));
    if (count < 0) return std::nullopt;
    if (count == 0) break;
    text.append(block.data(), static_cast<size_t>(count));
  }
  return text;
}

}  // namespace

// Reads leading digits as atoi does: trailing text is ignored, and no leading digit gives 0. While
// reading, the magnitude is capped at INT32_MAX + 1 so the int64 cannot overflow and INT32_MIN
// stays exact. A positive value above that limit then clamps to INT32_MAX. For example, " 42abc"
// gives 42, "99999999999" gives 2147483647, "-99999999999" gives -2147483648, and "+-1" gives 0.
int32_t ParseProfileInt(std::string_view text) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() < '0' || text.front() > '9') return 0;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

ProfileFile ProfileFile::Load(const std::string& path, ProfileLoad* outcome) {
  // Opened the way every input is: a FIFO or a device is refused without waiting on it.
  File file = File::Open(path, File::Mode::Read);
  // Set before the open check. A read that fails after a successful open also returns with this
  // value, not with a read outcome.
  if (outcome != nullptr) *outcome = file.NotRegular() ? ProfileLoad::NotRegular : ProfileLoad::Missing;
  if (!file.IsOpen()) return ProfileFile();
  // One byte past the limit tells a file of exactly the limit from a larger one.
  std::optional<std::string> read = ReadAtMost(file, kLargestProfileBytes + 1);
  if (!read) return ProfileFile();
  std::string text = std::move(*read);
  const bool cut = text.size() > kLargestProfileBytes;
  if (cut) {
    // The text is cut after the last line break within the limit, so a partial line is never
    // parsed. If there is no '\n' in the first kLargestProfileBytes bytes, the text is empty.
    size_t lastBreak = text.rfind('\n', kLargestProfileBytes - 1);
    text.resize(lastBreak == std::string::npos ? 0 : lastBreak + 1);
  }
  // A cut profile is still parsed, but LoadForUpdate will not let it be written back.
  if (outcome != nullptr) *outcome = cut ? ProfileLoad::Cut : ProfileLoad::Whole;
  return Parse(text);
}

ProfileFile ProfileFile::Parse(std::string_view text) {
  ProfileFile profile;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    profile.byteOrderMark_ = true;
    text.remove_prefix(3);
  }
  size_t firstBreak = text.find('\n');
  // The line-end style comes from the first line alone; otherwise lineEnd_ keeps its default.
  if (firstBreak != std::string_view::npos && firstBreak > 0 && text[firstBreak - 1] == '\r') profile.lineEnd_ = "\r\n";
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A trailing '\r' is removed from every line, whatever the style. A final line break adds no
    // empty line, and Text writes a line end after each line, so a file without a final break
    // gains one.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    profile.lines_.push_back({std::string(line)});
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return profile;
}

std::optional<std::pair<size_t, size_t>> ProfileFile::SectionBody(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    std::optional<std::string_view> name = SectionName(lines_[i].text);
    if (!name || !EqualNoCase(*name, section)) continue;
    size_t end = i + 1;
    while (end < lines_.size() && !SectionName(lines_[end].text)) ++end;
    return std::make_pair(i + 1, end);
  }
  return std::nullopt;
}

std::optional<size_t> ProfileFile::KeyLine(size_t begin, size_t end, std::string_view key) const {
  for (size_t i = begin; i < end; ++i) {
    std::optional<KeyValue> pair = SplitKeyLine(lines_[i].text);
    if (pair && EqualNoCase(pair->key, key)) return i;
  }
  return std::nullopt;
}

std::optional<std::string> ProfileFile::Find(std::string_view section, std::string_view key) const {
  auto body = SectionBody(section);
  if (!body) return std::nullopt;
  std::optional<size_t> line = KeyLine(body->first, body->second, key);
  if (!line) return std::nullopt;
  // The dereference holds because KeyLine only returns lines that SplitKeyLine accepts.
  return Unquoted(SplitKeyLine(lines_[*line].text)->value);
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key, std::string_view fallback,
                                   size_t bufferSize) const {
  std::optional<std::string> value = Find(section, key);
  std::string result = value ? std::move(*value) : std::string(fallback);
  // bufferSize counts a terminating byte as in a C buffer: 0 or 1 gives "", and 10 gives at most 9
  // bytes. The fallback is cut the same way.
  return CutUtf8(std::move(result), bufferSize == 0 ? 0 : bufferSize - 1);
}

int32_t ProfileFile::GetInt(std::string_view section, std::string_view key, int32_t fallback) const {
  std::optional<std::string> value = Find(section, key);
  return value ? ParseProfileInt(*value) : fallback;
}

void ProfileFile::SetString(std::string_view section, std::string_view key, std::string_view value) {
  // The key is written as given; only the value is quoted.
  std::string line = std::string(key) + "=" + Quoted(value);
  auto body = SectionBody(section);
  if (!body) {
    // A blank line separates the new section, unless the profile is empty or already ends with a
    // blank line.
    if (!lines_.empty() && !Trim(lines_.back().text).empty()) lines_.push_back({""});
    lines_.push_back({"[" + std::string(section) + "]"});
    lines_.push_back({std::move(line)});
    return;
  }
  if (std::optional<size_t> existing = KeyLine(body->first, body->second, key)) {
    lines_[*existing].text = std::move(line);
    return;
  }
  // After the section's last non-blank line, so a blank line before the next section stays.
  size_t insertAt = body->second;
  while (insertAt > body->first && Trim(lines_[insertAt - 1].text).empty()) --insertAt;
  // For example, with body lines "a=1", "" and "", the new key goes right after "a=1".
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), Line{std::move(line)});
}

void ProfileFile::SetInt(std::string_view section, std::string_view key, long value) {
  SetString(section, key, std::to_string(value));
}

void ProfileFile::RemoveKey(std::string_view section, std::string_view key) {
  auto body = SectionBody(section);
  if (!body) return;
  if (std::optional<size_t> line = KeyLine(body->first, body->second, key)) {
    // Only the first matching line is removed. A duplicate later in the section then becomes what
    // Find returns.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*line));
  }
}

std::string ProfileFile::Text() const {
  // The byte order mark is written only when one was read.
  std::string text = byteOrderMark_ ? "\xEF\xBB\xBF" : "";
  for (const Line& line : lines_) {
    text += line.text;
    text += lineEnd_;
  }
  return text;
}

bool ProfileFile::Save(const std::string& path, std::string* errorText) const {
  const std::string target = PathThroughLinks(path);
  struct stat old {};
  // The old file's permission and mode bits (07777) are kept; a new file gets 0644. Both the stat
  // and the staged file use the path that PathThroughLinks returns.
  const mode_t mode = stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  const std::string text = Text();
  StagedFile file = StagedFile::Create(target, mode);
  if (file.IsOpen() && file.file().WriteAll(text.data(), text.size()) && file.Commit()) return true;
  // The write's error text is preferred when the write set an error code; otherwise the staged
  // file's text is used.
  if (errorText != nullptr) *errorText = file.file().error() != 0 ? file.file().ErrorText() : file.ErrorText();
  return false;
}

bool LoadForUpdate(const std::string& path, ProfileFile& profile) {
  ProfileLoad outcome = ProfileLoad::Missing;
  profile = ProfileFile::Load(path, &outcome);
  if (outcome == ProfileLoad::Whole) return true;
  std::error_code error;
  // Writing back is allowed only for a fully read file, or when nothing exists at the path. A cut
  // file, a non-regular file, an existing file that failed to open or read, or a failed existence
  // check all give false, so a save cannot replace content it never read.
  return outcome == ProfileLoad::Missing && !std::filesystem::exists(path, error) && !error;
}

std::string LineBreaksAsBlanks(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    // Each break becomes one blank, so "\r\n" gives two blanks.
    if (c == '\r' || c == '\n') c = ' ';
  }
  return line;
}

}  // namespace sonvarek

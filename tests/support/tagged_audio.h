#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <string>

#include "support/run_program.h"

namespace sonvarek::test {

// The four formats that carry ReplayGain tags, each made from a WAV file by its own
// Debian encoder with a title (and, in MP3, an ID3v1 tag beside the ID3v2 one).
struct TaggedFormat {
  const char* extension;
  const char* encode;  // %in, %out, %title
};
inline constexpr TaggedFormat kTaggedFormats[] = {
    {"flac", "flac -s -f --tag=TITLE=%title -o %out %in"},
    {"ogg", "oggenc -Q -t %title -o %out %in"},
    {"opus", "opusenc --quiet --title %title %in %out"},
    {"mp3", "lame -S --quiet --add-id3v2 --tt %title %in %out"},
};

inline std::string Replaced(std::string text, const std::string& key, const std::string& value) {
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size())) {
    text.replace(at, key.size(), value);
  }
  return text;
}

inline bool EncodeTagged(const TaggedFormat& format, const std::string& wav, const std::string& out,
                         const std::string& title) {
  std::string command = Replaced(format.encode, "%in", ShellQuoted(wav));
  command = Replaced(command, "%out", ShellQuoted(out));
  command = Replaced(command, "%title", ShellQuoted(title));
  return RunProgram(command + " >/dev/null 2>&1").status == 0;
}

// NAME=value lines of a tool's listing into a map, names in upper case; for MP3 the
// TXXX frames count by their description, and TIT2 stands for TITLE.
inline std::map<std::string, std::string> TagLines(const std::string& listing, const std::string& prefix) {
  std::map<std::string, std::string> tags;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    line.erase(0, line.find_first_not_of(" \t"));
    if (line.rfind(prefix, 0) != 0) continue;
    line.erase(0, prefix.size());
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string name = line.substr(0, equals);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    tags[name] = line.substr(equals + 1);
  }
  return tags;
}

// The file's tags as Debian's own readers list them: metaflac, vorbiscomment, opusinfo, mid3v2.
inline std::map<std::string, std::string> ReadTags(const std::string& path) {
  const std::string quoted = ShellQuoted(path);
  const std::string extension = path.substr(path.rfind('.') + 1);
  if (extension == "flac") return TagLines(RunProgram("metaflac --export-tags-to=- " + quoted).out, "");
  if (extension == "ogg") return TagLines(RunProgram("vorbiscomment -l " + quoted).out, "");
  if (extension == "opus") return TagLines(RunProgram("opusinfo " + quoted).out, "");
  std::map<std::string, std::string> tags = TagLines(RunProgram("mid3v2 -l " + quoted).out, "TXXX=");
  std::map<std::string, std::string> frames = TagLines(RunProgram("mid3v2 -l " + quoted).out, "");
  if (frames.count("TIT2") != 0) tags["TITLE"] = frames["TIT2"];
  return tags;
}

// The decoded audio's MD5 as ffmpeg gives it: the same for files whose tags alone differ.
inline std::string AudioMd5(const std::string& path) {
  return RunProgram("ffmpeg -v error -i " + ShellQuoted(path) + " -map 0:a -f md5 - 2>/dev/null").out;
}

}  // namespace sonvarek::test

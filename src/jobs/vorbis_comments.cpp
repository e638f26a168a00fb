/*
 * Builds the Vorbis comments a job's FLAC or Opus file carries from its tag set, its track
 * position and its extra comments. Add drops empty values and names a Vorbis comment cannot hold,
 * and turns each value it keeps into valid UTF-8.
 */
#include "jobs/vorbis_comments.h"

#include <algorithm>
#include <string_view>

#include "core/string_table.h"
#include "core/utf8_text.h"

namespace sonvarek {
namespace {

// A field name is printable ASCII but '=' and is not empty; readers compare names
// without regard to case.
bool IsFieldName(std::string_view name) {
  // The range ends at '}' (0x7D), so '~' is refused along with '=' and control characters.
  auto fieldCharacter = [](char c) { return c >= 0x20 && c <= 0x7D && c != '='; };
  return !name.empty() && std::all_of(name.begin(), name.end(), fieldCharacter);
}

void Add(std::vector<VorbisComment>& comments, std::string_view name, std::string_view value) {
  if (value.empty() || !IsFieldName(name)) return;
  comments.push_back({std::string(name), ValidUtf8(value)});
}

}  // namespace

std::string EncoderCommentValue() { return std::string(text::kProductName) + " " + SONVAREK_VERSION; }

std::vector<VorbisComment> VorbisCommentsOf(const ConversionJob& job) {
  const TagSet& tags = job.tags;
  std::vector<VorbisComment> comments;
  Add(comments, "TITLE", tags.Title);
  Add(comments, "ARTIST", tags.Artist);
  Add(comments, "ALBUM", tags.Album);
  Add(comments, "DATE", tags.Year);
  Add(comments, "GENRE", tags.GenreName);
  // trackIndex counts from zero: index 0 writes TRACKNUMBER "1", and a negative index writes no
  // track number.
  if (job.trackIndex >= 0) Add(comments, "TRACKNUMBER", std::to_string(job.trackIndex + 1));
  if (job.trackTotal > 0) Add(comments, "TRACKTOTAL", std::to_string(job.trackTotal));
  Add(comments, "COMMENT", tags.Comment);
  Add(comments, "ENCODER", EncoderCommentValue());
  for (const auto& [name, value] : job.extraComments) Add(comments, name, value);
  return comments;
}

}  // namespace sonvarek

#pragma once

#include <string>
#include <vector>

#include "core/records.h"

namespace sonvarek {

// One Vorbis comment: a field name (printable ASCII without '=') and a UTF-8 value.
struct VorbisComment {
  std::string name;
  std::string value;

  bool operator==(const VorbisComment&) const = default;
};

// The comments that FLAC and Opus files carry for a job, in this order: TITLE, ARTIST,
// ALBUM, DATE (the year), GENRE, TRACKNUMBER and TRACKTOTAL (a disc's track), COMMENT,
// ENCODER (the program and its version), then the job's extra comments. An empty
// value is left out, as is an extra comment whose name a Vorbis comment cannot carry;
// every value is made valid UTF-8 (texts of old caches may be ISO-8859-1).
std::vector<VorbisComment> VorbisCommentsOf(const ConversionJob& job);

// The ENCODER comment's value.
std::string EncoderCommentValue();

}  // namespace sonvarek

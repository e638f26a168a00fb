#pragma once

#include <string>

#include "jobs/replaygain_values.h"

namespace sonvarek {

// Writes `tags` into the finished audio file `path`, whose kind is told by its content
// (AudioFileKindOf): Vorbis comments REPLAYGAIN_* in FLAC (native or in Ogg) and Ogg
// Vorbis, TXXX frames REPLAYGAIN_* in MP3's ID3v2 tag (its version kept, 2.3 for a new
// tag; an ID3v1 tag is left as it is), R128_* comments in Opus (the header's output
// gain untouched). Earlier fields of those names go, so a file never mixes two runs'
// values; every other tag stays.
//
// Whole or nothing: a copy staged beside the file (its permissions kept, through a
// symbolic link to its target) is edited, read back and renamed over it. Returns an
// empty text on success, else why it failed; the file is then as it was.
std::string WriteReplayGainTags(const std::string& path, const ReplayGainTags& tags);

}  // namespace sonvarek

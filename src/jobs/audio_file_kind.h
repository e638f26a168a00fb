#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sonvarek {

// Which decoder a file to decode goes to, told by its first bytes, never by its name.
enum class AudioFileKind {
  Mpeg,       // anything else: the MPEG decoder says whether it is MPEG audio
  Flac,       // "fLaC", also after a leading ID3v2 tag
  OggFlac,    // an Ogg stream whose first packet is FLAC's ("\x7F" "FLAC")
  OggVorbis,  // an Ogg stream whose first packet is Vorbis's identification header
  Opus,       // an Ogg stream whose first packet is "OpusHead"
  OggOther,   // an Ogg stream of some other codec
};

// The bytes a kind is told from: the first Ogg page's header with its longest segment table
// and the first packet's signature.
inline constexpr size_t kAudioSniffBytes = 27 + 255 + 8;

// The kind of a file whose first `size` bytes (up to kAudioSniffBytes count) are `head`, or,
// after a leading ID3v2 tag, the bytes after that tag.
AudioFileKind SniffAudioFileKind(const uint8_t* head, size_t size, bool afterId3v2Tag);

// The kind of the file at `path`: its first bytes, and after a leading ID3v2 tag the bytes
// after the tag. A file that cannot be read counts as Mpeg, whose decoder logs why.
AudioFileKind AudioFileKindOf(const std::string& path);

}  // namespace sonvarek

#include "jobs/audio_file_kind.h"

#include <array>
#include <cstring>

#include "mpegdec/frame_walker.h"
#include "platform/file.h"

namespace sonvarek {
namespace {

bool HasAt(const uint8_t* head, size_t size, size_t at, const char* text, size_t length) {
  return size >= at + length && std::memcmp(head + at, text, length) == 0;
}

// The first packet of an Ogg stream starts after the first page's 27-byte header and its
// segment table (as many bytes as byte 26 says).
AudioFileKind OggKind(const uint8_t* head, size_t size) {
  if (size < 27) return AudioFileKind::OggOther;
  const size_t packet = 27 + size_t{head[26]};
  if (HasAt(head, size, packet, "\x01vorbis", 7)) return AudioFileKind::OggVorbis;
  if (HasAt(head, size, packet, "OpusHead", 8)) return AudioFileKind::Opus;
  if (HasAt(head, size, packet, "\x7F" "FLAC", 5)) return AudioFileKind::OggFlac;
  return AudioFileKind::OggOther;
}

}  // namespace

AudioFileKind SniffAudioFileKind(const uint8_t* head, size_t size, bool afterId3v2Tag) {
  if (HasAt(head, size, 0, "fLaC", 4)) return AudioFileKind::Flac;
  // libvorbisfile and libopusfile want the Ogg stream at the start of the file.
  if (!afterId3v2Tag && HasAt(head, size, 0, "OggS", 4)) return OggKind(head, size);
  return AudioFileKind::Mpeg;
}

AudioFileKind AudioFileKindOf(const std::string& path) {
  File file = File::Open(path, File::Mode::Read);
  std::array<uint8_t, kAudioSniffBytes> head{};
  const int64_t got = file.IsOpen() ? file.Read(head.data(), head.size()) : -1;
  if (got < 0) return AudioFileKind::Mpeg;
  auto size = static_cast<size_t>(got);
  const uint64_t tag = size >= 10 ? mpegdec::Id3v2AnnouncedSize(head.data()) : 0;
  if (tag == 0) return SniffAudioFileKind(head.data(), size, false);
  if (!file.Seek(static_cast<int64_t>(tag))) return AudioFileKind::Mpeg;
  const int64_t after = file.Read(head.data(), head.size());
  if (after < 0) return AudioFileKind::Mpeg;
  return SniffAudioFileKind(head.data(), static_cast<size_t>(after), true);
}

}  // namespace sonvarek

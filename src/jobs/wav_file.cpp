/*
 * Reads and writes RIFF/WAVE headers. ParseWavHeader and SerializeWavHeader map the fixed 44-byte
 * form field by field, and WriteCdWavHeader writes that form for CD audio. OpenWavForReader checks
 * "RIFF"/"WAVE" in the first 12 bytes and then walks the chunks with FindSamples to the "fmt " and
 * "data" chunks. It then asks Accepts whether that format suits the reader. It returns the file
 * positioned at the first sample, or a status with the reader's log line.
 */
#include "jobs/wav_file.h"

#include <algorithm>
#include <cstring>

#include "jobs/job_log.h"
#include "jobs/log_formats.h"
#include "platform/folders.h"

namespace sonvarek {
namespace {

// Little-endian: byte 0 is the low byte, so the bytes 0x44 0xAC read as 0xAC44, which is 44100.
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
void Write16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
// Writes the least significant byte first, the mirror of Read32.
void Write32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
std::array<char, 4> Tag(const uint8_t* p) { return {char(p[0]), char(p[1]), char(p[2]), char(p[3])}; }
std::array<char, 4> Tag(const char (&text)[5]) { return {text[0], text[1], text[2], text[3]}; }

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// KSDATAFORMAT_SUBTYPE_PCM after its first two bytes (which hold the format tag 1).
constexpr uint8_t kPcmSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// An extensible "fmt " body is 40 bytes: the 16 base bytes, cbSize, and 22 more. FindSamples reads
// at most this much, and ReadFormatChunk needs all of it for an extensible format.
constexpr uint32_t kMaxFormatChunk = 40;

// The lossless and the resampling encoders take 24-bit samples too, in frames of
// exactly their channels' bytes.
bool AcceptsHighResolution(const WavHeader& header, uint32_t lowestRate, uint32_t highestRate) {
  const bool bits = header.bitsPerSample == 16 || header.bitsPerSample == 24;
  // The frame must be exactly the channels' sample bytes. Stereo 24-bit needs a blockAlign of 6,
  // so 24-bit samples in 4-byte slots (blockAlign 8) are refused.
  const bool packed = header.blockAlign == header.channels * (header.bitsPerSample / 8);
  const bool rate = header.samplesPerSecond >= lowestRate && header.samplesPerSecond <= highestRate;
  return bits && packed && rate && header.channels <= 2;
}

bool Accepts(WavReader reader, const WavHeader& header) {
  // Zero channels is refused for every reader, including Scaler, whose own case tests only the
  // sample size.
  if (header.channels == 0) return false;
  const bool sixteenBits = header.bitsPerSample == 16;
  switch (reader) {
    case WavReader::Mp3Encoder: return sixteenBits && header.channels <= 2;
    case WavReader::OggEncoder:
    case WavReader::Normalizer: return sixteenBits && header.samplesPerSecond == 44100 && header.channels == 2;
    case WavReader::Scaler: return sixteenBits;
    case WavReader::FlacEncoder: return AcceptsHighResolution(header, 1, 1048575);  // the format's largest rate
    case WavReader::OpusEncoder: return AcceptsHighResolution(header, 8000, 192000);
  }
  // Reached only for a value outside the enum's named cases.
  return false;
}

// Normalizer and Scaler are not encoders: they log a different can't-open line and are not held to
// the 44-byte minimum size.
bool IsEncoder(WavReader reader) { return reader != WavReader::Normalizer && reader != WavReader::Scaler; }

OpenedWav Refused(WavOpenStatus status, std::string line) {
  OpenedWav result;
  result.status = status;
  result.logLine = std::move(line);
  return result;
}

// Fills the format fields from a "fmt " chunk's body; false when it is not PCM.
bool ReadFormatChunk(const uint8_t* body, uint32_t size, WavHeader& header) {
  // The 16 base bytes are needed to reach bitsPerSample. `size` is the declared chunk size, while
  // `body` holds at most its first 40 bytes, zero-filled past the chunk.
  if (size < 16) return false;
  header.formatSize = size;
  header.formatTag = Read16(&body[0]);
  header.channels = Read16(&body[2]);
  header.samplesPerSecond = Read32(&body[4]);
  header.bytesPerSecond = Read32(&body[8]);
  header.blockAlign = Read16(&body[12]);
  header.bitsPerSample = Read16(&body[14]);
  if (header.formatTag == kFormatPcm) return true;
  // An extensible format needs the full 40 bytes, and any other format tag is refused.
  if (header.formatTag != kFormatExtensible || size < kMaxFormatChunk) return false;
  // cbSize 22, then valid bits, channel mask and the sub-format GUID.
  const uint16_t validBits = Read16(&body[18]);
  const bool pcm = Read16(&body[24]) == kFormatPcm && std::memcmp(&body[26], kPcmSubFormatTail, 14) == 0;
  // cbSize must be at least 22, and the valid bits must equal the container's bits, so 20 valid
  // bits in 24-bit samples are refused.
  return pcm && Read16(&body[16]) >= 22 && validBits == header.bitsPerSample;
}

enum class ChunkWalk { Found, Short, NotWave };

// Walks the chunks from byte 12 to the "fmt " chunk and then the "data" chunk.
ChunkWalk FindSamples(File& file, uint64_t fileSize, WavHeader& header, uint64_t& dataOffset, uint64_t& dataSize) {
  bool haveFormat = false;
  uint64_t position = 12;
  // The walk stops once fewer than 8 bytes remain for a chunk header.
  while (position + 8 <= fileSize) {
    uint8_t chunk[8];
    if (!file.Seek(static_cast<int64_t>(position)) || file.Read(chunk, 8) != 8) return ChunkWalk::Short;
    const uint32_t size = Read32(&chunk[4]);
    const uint64_t body = position + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      uint8_t format[kMaxFormatChunk] = {};
      // A longer "fmt " chunk has only its first 40 bytes read; position moves past the rest
      // below.
      const uint32_t wanted = std::min(size, kMaxFormatChunk);
      if (file.Read(format, wanted) != static_cast<int64_t>(wanted)) return ChunkWalk::Short;
      // A second "fmt " chunk makes the file NotWave.
      if (haveFormat || !ReadFormatChunk(format, size, header)) return ChunkWalk::NotWave;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // A "data" chunk before any "fmt " chunk cannot be read as samples, so the file is NotWave.
      if (!haveFormat) return ChunkWalk::NotWave;
      header.data = Tag(chunk);
      header.dataSize = size;
      dataOffset = body;
      // header.dataSize keeps the declared size, while dataSize is cut to the file. Example: a
      // declared 1,000,000 with 600,000 bytes left after body gives 600,000.
      dataSize = std::min<uint64_t>(size, fileSize - body);
      return file.Seek(static_cast<int64_t>(body)) ? ChunkWalk::Found : ChunkWalk::Short;
    }
    // Example: a chunk at 12 with size 17 puts the next chunk at 12 + 8 + 17 + 1 = 38.
    position = body + size + (size & 1);  // chunks are padded to an even length
  }
  // Running off the end with a format but no "data" chunk is NotWave; running off without even a
  // format is Short.
  return haveFormat ? ChunkWalk::NotWave : ChunkWalk::Short;
}

}  // namespace

WavHeader ParseWavHeader(const std::array<uint8_t, kWavHeaderSize>& b) {
  WavHeader h;
  h.riff = Tag(&b[0]);
  h.riffSize = Read32(&b[4]);
  h.wave = Tag(&b[8]);
  h.fmt = Tag(&b[12]);
  h.formatSize = Read32(&b[16]);
  h.formatTag = Read16(&b[20]);
  h.channels = Read16(&b[22]);
  h.samplesPerSecond = Read32(&b[24]);
  h.bytesPerSecond = Read32(&b[28]);
  h.blockAlign = Read16(&b[32]);
  h.bitsPerSample = Read16(&b[34]);
  h.data = Tag(&b[36]);
  h.dataSize = Read32(&b[40]);
  return h;
}

std::array<uint8_t, kWavHeaderSize> SerializeWavHeader(const WavHeader& h) {
  std::array<uint8_t, kWavHeaderSize> b{};
  std::memcpy(&b[0], h.riff.data(), 4);
  Write32(&b[4], h.riffSize);
  std::memcpy(&b[8], h.wave.data(), 4);
  std::memcpy(&b[12], h.fmt.data(), 4);
  Write32(&b[16], h.formatSize);
  Write16(&b[20], h.formatTag);
  Write16(&b[22], h.channels);
  Write32(&b[24], h.samplesPerSecond);
  Write32(&b[28], h.bytesPerSecond);
  Write16(&b[32], h.blockAlign);
  Write16(&b[34], h.bitsPerSample);
  std::memcpy(&b[36], h.data.data(), 4);
  Write32(&b[40], h.dataSize);
  return b;
}

WavHeader CdWavHeader(uint32_t dataSize) {
  WavHeader h;
  h.riff = Tag("RIFF");
  // 36 counts the header's bytes after the RIFF size field other than the samples (44 - 8).
  h.riffSize = dataSize + 36;
  h.wave = Tag("WAVE");
  h.fmt = Tag("fmt ");
  h.formatSize = 16;
  h.formatTag = 1;
  h.channels = 2;
  h.samplesPerSecond = 44100;
  // 44100 frames of 4 bytes each (2 channels × 2 bytes) give 176400.
  h.bytesPerSecond = 176400;
  h.blockAlign = 4;
  h.bitsPerSample = 16;
  h.data = Tag("data");
  h.dataSize = dataSize;
  return h;
}

bool WriteCdWavHeader(File& file, uint32_t dataSize) {
  std::array<uint8_t, kWavHeaderSize> bytes = SerializeWavHeader(CdWavHeader(dataSize));
  // Seeking to 0 first lets this rewrite the header of a file that already holds samples.
  return file.Seek(0) && file.WriteAll(bytes.data(), bytes.size());
}

OpenedWav OpenWavForReader(WavReader reader, const std::string& path) {
  // Scaler opens for writing too, because ScaleWavFile rewrites the samples in place.
  File file = File::Open(path, reader == WavReader::Scaler ? File::Mode::ReadWrite : File::Mode::Read);
  if (file.NotRegular()) return Refused(WavOpenStatus::NotRegular, FormatLogLine(logformat::kWavNotRegular, path));
  if (!file.IsOpen()) {
    // Encoders log the general can't-open error line, while Normalizer and Scaler log the
    // WAV-specific one.
    const char* format = IsEncoder(reader) ? logformat::kErrorCantOpenFile : logformat::kWavCantOpen;
    return Refused(WavOpenStatus::CantOpen, FormatLogLine(format, path));
  }
  std::optional<int64_t> fileSize = file.Size();
  uint8_t riff[12];
  if (!fileSize || file.Read(riff, sizeof riff) != static_cast<int64_t>(sizeof riff)) {
    return Refused(WavOpenStatus::CantRead, FormatLogLine(logformat::kWavCantRead, path));
  }
  // The encoders cannot read a file too short for even the canonical header, whatever
  // its first bytes look like.
  if (IsEncoder(reader) && static_cast<uint64_t>(*fileSize) < kWavHeaderSize) {
    return Refused(WavOpenStatus::CantRead, FormatLogLine(logformat::kWavCantRead, path));
  }
  if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(&riff[8], "WAVE", 4) != 0) {
    return Refused(WavOpenStatus::Unsupported, FormatLogLine(logformat::kWavUnsupported, path));
  }
  OpenedWav result;
  result.header.riff = Tag(&riff[0]);
  result.header.riffSize = Read32(&riff[4]);
  result.header.wave = Tag(&riff[8]);
  // The chunk walk fills every other field, and "fmt " is set here because it is the name of the
  // chunk the walk found.
  result.header.fmt = Tag("fmt ");
  ChunkWalk walk = FindSamples(file, static_cast<uint64_t>(*fileSize), result.header, result.dataOffset,
                               result.dataSize);
  // Short covers failed reads and files that end before the chunks are found, so they are
  // CantRead; a bad or refused format is Unsupported.
  if (walk == ChunkWalk::Short) return Refused(WavOpenStatus::CantRead, FormatLogLine(logformat::kWavCantRead, path));
  if (walk == ChunkWalk::NotWave || !Accepts(reader, result.header)) {
    return Refused(WavOpenStatus::Unsupported, FormatLogLine(logformat::kWavUnsupported, path));
  }
  result.status = WavOpenStatus::Ok;
  // The file moves into the result only on success, so a refused result holds a default File.
  result.file = std::move(file);
  return result;
}

std::optional<std::string> CreateTemporaryWavFile(std::string_view temporaryFolder) {
  return CreateUniqueTemporaryFile(temporaryFolder, "PW");
}

}  // namespace sonvarek

#include "jobs/ogg_decoding.h"

// Only ov_fopen is used; the header's static callback tables would be unused.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <opus/opus.h>
#include <opus/opusfile.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

#include "jobs/decoded_wav_output.h"
#include "jobs/job_log.h"
#include "jobs/log_formats.h"
#include "jobs/progress_fraction.h"

namespace sonvarek {
namespace {

constexpr uint32_t kOpusRate = 48000;

// Reads of a whole decoded block: the bytes written at the output's Room(), 0 at the end of
// the stream, below 0 for a stream that cannot be read on.
enum class ReadEnd { Completed, Cancelled, BadStream, WriteFailed };

template <typename Read, typename Position>
ReadEnd ReadToEnd(ConversionBatch& batch, DecodedWavOutput& output, Read read, Position position) {
  for (int64_t reads = 0;; ++reads) {
    if (DecodingCancelled(batch)) return ReadEnd::Cancelled;
    if (reads % kBlocksPerProgress == 0) output.PostProgress(position());
    const long got = read();
    if (got == 0) return ReadEnd::Completed;
    if (got < 0) return ReadEnd::BadStream;
    if (!output.Add(static_cast<size_t>(got))) return ReadEnd::WriteFailed;
  }
}

// The step's result for how the reading ended.
int Conclude(ReadEnd end, DecodedWavOutput& output, ConversionBatch& batch, const char* badFormat,
             const char* okFormat) {
  switch (end) {
    case ReadEnd::Completed: return output.Finish(okFormat);
    case ReadEnd::Cancelled: return 1;  // the staged output goes unnamed
    case ReadEnd::BadStream: batch.Log(FormatLogLine(badFormat)); return 0;
    case ReadEnd::WriteFailed: return 0;  // the output logged it
  }
  return 0;
}

int64_t ByteProgress(int64_t position, int64_t total) {
  if (position < 0 || total <= 0) return 0;
  return ProgressThousandths(static_cast<uint64_t>(position), static_cast<uint64_t>(total));
}

// An open Ogg Vorbis file, cleared on every exit.
class VorbisFile {
 public:
  VorbisFile() = default;
  VorbisFile(const VorbisFile&) = delete;
  VorbisFile& operator=(const VorbisFile&) = delete;
  ~VorbisFile() {
    if (open_) ov_clear(&file_);
  }
  // ov_fopen's result: 0, -1 when the file cannot be opened, another negative code for a
  // file that is no Vorbis stream.
  int Open(const std::string& path) {
    const int result = ov_fopen(path.c_str(), &file_);
    open_ = result == 0;
    return result;
  }
  OggVorbis_File* get() { return &file_; }

 private:
  OggVorbis_File file_{};
  bool open_ = false;
};

// An open Opus file and the stream it reads, freed on every exit.
class OpusFile {
 public:
  OpusFile() = default;
  OpusFile(const OpusFile&) = delete;
  OpusFile& operator=(const OpusFile&) = delete;
  ~OpusFile() {
    if (file_ != nullptr) {
      op_free(file_);  // closes the stream too
    } else if (stream_ != nullptr) {
      callbacks_.close(stream_);
    }
  }
  // -1 when the file cannot be opened, another negative code for no Opus stream, else 0.
  int Open(const std::string& path) {
    stream_ = op_fopen(&callbacks_, path.c_str(), "rb");
    if (stream_ == nullptr) return -1;
    int error = 0;
    file_ = op_open_callbacks(stream_, &callbacks_, nullptr, 0, &error);
    return file_ != nullptr ? 0 : (error < 0 ? error : OP_EFAULT);
  }
  OggOpusFile* get() { return file_; }

 private:
  OpusFileCallbacks callbacks_{};
  void* stream_ = nullptr;
  OggOpusFile* file_ = nullptr;
};

// Whether an open failed for want of the file (its own line) or of a stream (`badFormat`).
bool OpenedOrLogged(int result, const std::string& input, ConversionBatch& batch, const char* badFormat) {
  if (result == 0) return true;
  if (result == -1) {
    batch.Log(FormatLogLine(logformat::kDecodeCantOpenInput, input));
  } else {
    batch.Log(FormatLogLine(badFormat));
  }
  return false;
}

// 120 ms at 48 kHz, libopusfile's longest packet.
constexpr size_t kOpusReadSamples = 5760;

int16_t FloatToSample(float value) {
  return static_cast<int16_t>(std::lrint(std::clamp(value * 32768.0f, -32768.0f, 32767.0f)));
}

// Up to `room` float values (all channels together) of the next packets, stepping over
// holes; sample frames, 0 at the end, below 0 for a stream that cannot be read on.
int ReadOpusFloat(OggOpusFile* file, float* pcm, int room, bool mono) {
  for (;;) {
    const int got = mono ? op_read_float(file, pcm, room, nullptr) : op_read_float_stereo(file, pcm, room);
    if (got != OP_HOLE) return got;
  }
}

bool AllLinksMono(const OggOpusFile* file) {
  for (int link = 0; link < op_link_count(file); ++link) {
    if (op_channel_count(file, link) != 1) return false;
  }
  return true;
}

}  // namespace

int DecodeOggVorbisFile(const std::string& input, const std::string& output, ConversionBatch& batch) {
  AnnounceDecoding(input, DecoderCode::OggVorbis, batch);
  VorbisFile file;
  if (!OpenedOrLogged(file.Open(input), input, batch, logformat::kDecodeBadVorbis)) return 0;
  OggVorbis_File* vf = file.get();
  const vorbis_info* info = ov_info(vf, -1);
  if (info == nullptr || info->channels < 1 || info->channels > 2 || info->rate <= 0 || info->rate > INT32_MAX) {
    batch.Log(FormatLogLine(logformat::kDecodeBadVorbis));
    return 0;
  }
  const int channels = info->channels;
  const long rate = info->rate;
  DecodedWavOutput wav(input, output, batch);
  if (!wav.Create() || !wav.Start({1, static_cast<uint16_t>(channels), static_cast<uint32_t>(rate), 16})) return 0;

  const int frameBytes = 2 * channels;
  const auto read = [&]() -> long {
    const int room = static_cast<int>(std::min<size_t>(wav.RoomBytes(), INT_MAX)) / frameBytes * frameBytes;
    for (;;) {
      int link = 0;
      const long got = ov_read(vf, reinterpret_cast<char*>(wav.Room()), room, 0, 2, 1, &link);
      if (got == OV_HOLE) continue;
      if (got <= 0) return got;
      const vorbis_info* now = ov_info(vf, link);
      if (now == nullptr || now->channels != channels || now->rate != rate) return -1;
      return got;
    }
  };
  const auto position = [&] { return ByteProgress(ov_raw_tell(vf), ov_raw_total(vf, -1)); };
  return Conclude(ReadToEnd(batch, wav, read, position), wav, batch, logformat::kDecodeBadVorbis,
                  logformat::kDecodeVorbisOk);
}

int DecodeOpusFile(const std::string& input, const std::string& output, ConversionBatch& batch) {
  AnnounceDecoding(input, DecoderCode::Opus, batch);
  OpusFile file;
  if (!OpenedOrLogged(file.Open(input), input, batch, logformat::kDecodeBadOpus)) return 0;
  OggOpusFile* of = file.get();
  const bool mono = AllLinksMono(of);
  const int channels = mono ? 1 : 2;
  DecodedWavOutput wav(input, output, batch);
  if (!wav.Create() || !wav.Start({1, static_cast<uint16_t>(channels), kOpusRate, 16})) return 0;

  // Float samples rounded to the nearest step, without dither, as opusdec --no-dither writes
  // them; peaks beyond full scale (a loud downmix, a gain) are soft-clipped as opusdec does.
  std::vector<float> decoded(kOpusReadSamples * 2);
  std::array<float, 2> softClip{};
  const auto read = [&]() -> long {
    const size_t room = std::min(wav.RoomBytes() / 2, decoded.size()) / static_cast<size_t>(channels);
    const int frames = ReadOpusFloat(of, decoded.data(), static_cast<int>(room) * channels, mono);
    if (frames <= 0) return frames;
    opus_pcm_soft_clip(decoded.data(), frames, channels, softClip.data());
    auto* pcm = wav.Room();
    for (size_t i = 0; i < static_cast<size_t>(frames) * static_cast<size_t>(channels); ++i) {
      const auto sample = static_cast<uint16_t>(FloatToSample(decoded[i]));
      pcm[2 * i] = static_cast<uint8_t>(sample);
      pcm[2 * i + 1] = static_cast<uint8_t>(sample >> 8);
    }
    return long{frames} * 2 * channels;
  };
  const auto position = [&] { return ByteProgress(op_raw_tell(of), op_raw_total(of, -1)); };
  return Conclude(ReadToEnd(batch, wav, read, position), wav, batch, logformat::kDecodeBadOpus,
                  logformat::kDecodeOpusOk);
}

}  // namespace sonvarek

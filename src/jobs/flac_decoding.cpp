/*
 * Decodes a FLAC stream, native or in Ogg, into a WAV file through libFLAC's callback decoder.
 * DecodeFlacFile builds a FlacDecoding and calls Run, which opens the decoder, starts the WAV
 * output with STREAMINFO's layout, then drives libFLAC one frame at a time. libFLAC calls back
 * into OnMetadata to record the layout, OnWrite to hand over each decoded frame, which WriteFrame
 * interleaves into the output's free room, and OnError to flag a bad stream. The callbacks only
 * set flags (streamError_, writeFailed_), which the driving loop checks after every libFLAC call;
 * after the last frame, finishing the decoder compares the MD5 signature.
 */
#include "jobs/flac_decoding.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <memory>

#include "jobs/decoded_wav_output.h"
#include "jobs/job_log.h"
#include "jobs/log_formats.h"
#include "jobs/progress_fraction.h"

namespace sonvarek {
namespace {

// Lets decoder_ release the decoder through libFLAC's own delete function.
struct FlacDecoderDeleter {
  void operator()(FLAC__StreamDecoder* decoder) const { FLAC__stream_decoder_delete(decoder); }
};

// Samples of `bits` bits go into WAV samples of the next whole byte.
uint16_t ContainerBits(uint32_t bits) { return static_cast<uint16_t>((bits + 7) / 8 * 8); }

// Interleaves `frames` sample frames from `first` on into `out` as little-endian samples of
// `Bytes` bytes, each shifted up by `shift`; 8-bit WAV samples are unsigned.
template <size_t Bytes>
void Interleave(const FLAC__int32* const channels[], unsigned channelCount, size_t first, size_t frames,
                unsigned shift, uint8_t* out) {
  // Frames are read from index `first`, so a block can be written in pieces at different offsets.
  for (size_t i = first; i < first + frames; ++i) {
    for (unsigned c = 0; c < channelCount; ++c) {
      // The cast to uint32_t keeps the left shift defined for negative samples. Truncating the
      // result to Bytes bytes keeps the two's-complement bits: a 20-bit sample of -1 shifted by 4
      // becomes 0xFFFFFFF0 and is written as F0 FF FF.
      const auto value = static_cast<uint32_t>(channels[c][i]) << shift;
      // For 8 bits, adding 128 maps -128..127 onto 0..255. For example, -128 is 0xFFFFFF80, and
      // adding 128 wraps it to 0.
      if constexpr (Bytes == 1) {
        *out++ = static_cast<uint8_t>(value + 128);
      } else {
        // Byte b takes bits 8b to 8b+7, so the low byte comes first.
        for (size_t b = 0; b < Bytes; ++b) *out++ = static_cast<uint8_t>(value >> (8 * b));
      }
    }
  }
}

// The common case, CD audio, in a loop the compiler can vectorize.
void InterleaveStereo16(const FLAC__int32* left, const FLAC__int32* right, size_t frames, uint8_t* out) {
  // Each frame takes four bytes: left then right, each low byte first. The uint16_t cast keeps a
  // sample's low 16 bits, so -2 is written as FE FF.
  for (size_t i = 0; i < frames; ++i) {
    const auto l = static_cast<uint16_t>(left[i]);
    const auto r = static_cast<uint16_t>(right[i]);
    out[4 * i] = static_cast<uint8_t>(l);
    out[4 * i + 1] = static_cast<uint8_t>(l >> 8);
    out[4 * i + 2] = static_cast<uint8_t>(r);
    out[4 * i + 3] = static_cast<uint8_t>(r >> 8);
  }
}

// One file's decoding: libFLAC's decoder, what STREAMINFO says and the output.
class FlacDecoding {
 public:
  // input_ only refers to `input`, so that string must outlive this object; DecodeFlacFile's
  // parameter does.
  FlacDecoding(const std::string& input, const std::string& output, ConversionBatch& batch)
      : input_(input), batch_(batch), output_(input, output, batch) {}

  // Returns 0 after a logged failure and 1 after a cancel; otherwise it returns what
  // output_.Finish returns.
  int Run(FlacContainer container);

 private:
  // libFLAC calls these static callbacks; `self` is the FlacDecoding passed to the init call in
  // Open.
  static FLAC__StreamDecoderWriteStatus OnWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                const FLAC__int32* const buffer[], void* self);
  static void OnMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* self);
  static void OnError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self);

  // Logs the line and returns 0, so `return Fail(...)` serves as Run's failure result, and
  // `Fail(...) != 0` turns it into false inside the bool methods.
  int Fail(const char* format) const {
    batch_.Log(FormatLogLine(format));
    return 0;
  }
  bool Open(FlacContainer container);
  bool WriteFrame(const FLAC__Frame& frame, const FLAC__int32* const buffer[]);
  // Picks the template by container width; any width other than 1, 2 or 3 bytes goes through the
  // 4-byte version.
  void InterleaveAny(const FLAC__int32* const buffer[], size_t first, size_t frames, size_t bytes, unsigned shift,
                     uint8_t* out) const {
    switch (bytes) {
      case 1: Interleave<1>(buffer, channels_, first, frames, shift, out); break;
      case 2: Interleave<2>(buffer, channels_, first, frames, shift, out); break;
      case 3: Interleave<3>(buffer, channels_, first, frames, shift, out); break;
      default: Interleave<4>(buffer, channels_, first, frames, shift, out); break;
    }
  }
  enum class LoopEnd { Completed, Cancelled, Failed };
  LoopEnd DecodeFrames();

  const std::string& input_;
  ConversionBatch& batch_;
  DecodedWavOutput output_;
  std::unique_ptr<FLAC__StreamDecoder, FlacDecoderDeleter> decoder_;
  // Set only by OnMetadata. Open refuses a stream that has no STREAMINFO block.
  bool haveInfo_ = false;
  bool streamError_ = false;  // libFLAC reported an error in the stream
  bool writeFailed_ = false;  // the output logged its failure
  unsigned channels_ = 0;
  unsigned bits_ = 0;
  unsigned rate_ = 0;
  uint64_t totalSamples_ = 0;  // per channel, 0 when STREAMINFO does not say
  // The per-channel samples written so far. It drives the progress fraction and is compared with
  // totalSamples_ after the end.
  uint64_t decodedSamples_ = 0;
};

// Returning ABORT stops libFLAC; DecodeFrames then finds writeFailed_ or streamError_ set.
FLAC__StreamDecoderWriteStatus FlacDecoding::OnWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                     const FLAC__int32* const buffer[], void* self) {
  return static_cast<FlacDecoding*>(self)->WriteFrame(*frame, buffer) ? FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE
                                                                       : FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
}

void FlacDecoding::OnMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* self) {
  auto& decoding = *static_cast<FlacDecoding*>(self);
  // Only STREAMINFO is kept; any other metadata block is ignored.
  if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO) return;
  const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
  decoding.haveInfo_ = true;
  decoding.channels_ = info.channels;
  decoding.bits_ = info.bits_per_sample;
  decoding.rate_ = info.sample_rate;
  decoding.totalSamples_ = info.total_samples;
}

// A callback cannot end the decoding itself, so it only records the error for Open and
// DecodeFrames to check after their libFLAC calls.
void FlacDecoding::OnError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self) {
  static_cast<FlacDecoding*>(self)->streamError_ = true;
}

bool FlacDecoding::WriteFrame(const FLAC__Frame& frame, const FLAC__int32* const buffer[]) {
  const FLAC__FrameHeader& header = frame.header;
  // The WAV header was written with STREAMINFO's layout, so a frame that changes channels, depth
  // or rate counts as a stream error. An error flagged earlier also stops any further writing.
  if (streamError_ || header.channels != channels_ || header.bits_per_sample != bits_ || header.sample_rate != rate_) {
    streamError_ = true;
    return false;
  }
  // With 24-bit stereo: bytes is 3, shift is 0 and frameBytes is 6. With 12-bit samples:
  // ContainerBits gives 16, so bytes is 2 and shift is 4.
  const size_t bytes = ContainerBits(bits_) / 8u;
  const auto shift = static_cast<unsigned>(ContainerBits(bits_) - bits_);
  const size_t frameBytes = bytes * channels_;
  // The block goes out in pieces, each as many whole frames as the output's free room holds, until
  // all header.blocksize frames are written.
  for (size_t done = 0; done < header.blocksize;) {
    const size_t frames = std::min<size_t>(header.blocksize - done, output_.RoomBytes() / frameBytes);
    uint8_t* out = output_.Room();
    if (bytes == 2 && shift == 0 && channels_ == 2) {
      InterleaveStereo16(buffer[0] + done, buffer[1] + done, frames, out);
    } else {
      InterleaveAny(buffer, done, frames, bytes, shift, out);
    }
    done += frames;
    // Commits the bytes just interleaved into Room(). A false return means the output has already
    // logged its failure.
    if (!output_.Add(frames * frameBytes)) {
      writeFailed_ = true;
      return false;
    }
  }
  // Counted once per block, per channel, the same unit as STREAMINFO's total_samples.
  decodedSamples_ += header.blocksize;
  return true;
}

// Starts libFLAC on the input and reads the metadata; false after the log line.
bool FlacDecoding::Open(FlacContainer container) {
  decoder_.reset(FLAC__stream_decoder_new());
  if (!decoder_) return Fail(logformat::kDecodeCantAllocateBuffer) != 0;
  // Set before init, as libFLAC requires; the signature is then compared when the decoder is
  // finished in Run.
  FLAC__stream_decoder_set_md5_checking(decoder_.get(), true);
  // Both init functions share one signature, so the container only picks the function pointer.
  const auto init = container == FlacContainer::Ogg ? FLAC__stream_decoder_init_ogg_file : FLAC__stream_decoder_init_file;
  const FLAC__StreamDecoderInitStatus status =
      init(decoder_.get(), input_.c_str(), OnWrite, OnMetadata, OnError, this);
  // A file that cannot be opened gets a line naming the input. Every other init failure gets the
  // generic line.
  if (status == FLAC__STREAM_DECODER_INIT_STATUS_ERROR_OPENING_FILE) {
    batch_.Log(FormatLogLine(logformat::kDecodeCantOpenInput, input_));
    return false;
  }
  if (status != FLAC__STREAM_DECODER_INIT_STATUS_OK) return Fail(logformat::kDecodeInitFailed) != 0;
  // Reading the metadata first runs OnMetadata, so channels_, bits_ and rate_ are known before Run
  // starts the WAV output.
  if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder_.get()) || streamError_ || !haveInfo_) {
    return Fail(logformat::kDecodeBadFlac) != 0;
  }
  return true;
}

// Decodes one frame per pass and checks the cancel before each one.
FlacDecoding::LoopEnd FlacDecoding::DecodeFrames() {
  for (int64_t frames = 0;; ++frames) {
    if (DecodingCancelled(batch_)) return LoopEnd::Cancelled;
    // Progress is posted on the first pass and then every kBlocksPerProgress frames. Without a
    // total sample count it stays at 0.
    if (frames % kBlocksPerProgress == 0) {
      output_.PostProgress(totalSamples_ == 0 ? 0 : ProgressThousandths(decodedSamples_, totalSamples_));
    }
    const bool ok = FLAC__stream_decoder_process_single(decoder_.get());
    // A write failure is checked before the stream error because the output has already logged it;
    // this avoids a second log line.
    if (writeFailed_) return LoopEnd::Failed;
    if (!ok || streamError_) {
      Fail(logformat::kDecodeBadFlac);
      return LoopEnd::Failed;
    }
    // Reaching end of stream after a successful frame means every frame was read.
    if (FLAC__stream_decoder_get_state(decoder_.get()) == FLAC__STREAM_DECODER_END_OF_STREAM) return LoopEnd::Completed;
  }
}

int FlacDecoding::Run(FlacContainer container) {
  // The output is created only after Open has succeeded, so a FLAC file that cannot be read leaves
  // no output file.
  if (!Open(container) || !output_.Create()) return 0;
  // The header uses STREAMINFO's channels and rate, with the depth rounded up to whole bytes; 20
  // bits becomes 24.
  if (!output_.Start({1, static_cast<uint16_t>(channels_), rate_, ContainerBits(bits_)})) return 0;
  switch (DecodeFrames()) {
    case LoopEnd::Cancelled: return 1;  // the staged output goes unnamed
    case LoopEnd::Failed: return 0;
    case LoopEnd::Completed: break;
  }
  // finish() is where the MD5 signature is compared; a stream cut short ends early.
  const bool signatureMatches = FLAC__stream_decoder_finish(decoder_.get());
  // A STREAMINFO that gives 0 samples skips the count check; only the MD5 comparison applies then.
  if (!signatureMatches || (totalSamples_ != 0 && decodedSamples_ != totalSamples_)) {
    return Fail(logformat::kDecodeBadFlac);
  }
  return output_.Finish(logformat::kDecodeFlacOk);
}

}  // namespace

// Announces the decoding before anything is opened, so even a failed open follows the announcement
// in the log.
int DecodeFlacFile(const std::string& input, const std::string& output, FlacContainer container,
                   ConversionBatch& batch) {
  AnnounceDecoding(input, DecoderCode::Flac, batch);
  FlacDecoding decoding(input, output, batch);
  return decoding.Run(container);
}

}  // namespace sonvarek

/*
 * Encodes PCM into a FLAC file as a CallbackEncoder driven by EncodeWith: Open, one Write per
 * chunk, then Finish, or Discard on any failure. Open builds the metadata blocks (comments,
 * optional cover, seek table, padding), configures libFLAC and starts it with write, seek and tell
 * callbacks onto the inherited output_. Write widens each chunk's little-endian samples into
 * samples_ and passes them to libFLAC. Finish ends the stream; libFLAC then seeks back to rewrite
 * STREAMINFO and the seek table, and the output is closed. blocks_ must stay alive until the
 * stream ends, because libFLAC reads and fills them until then.
 */
#include "jobs/flac_encoder.h"

#include <algorithm>
#include <cstdlib>
#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>
#include <memory>
#include <string>
#include <vector>

#include "jobs/callback_encoder.h"
#include "jobs/job_log.h"
#include "jobs/log_formats.h"
#include "jobs/vorbis_comments.h"
#include "platform/buffer_resize.h"
#include "platform/staged_file.h"

namespace sonvarek {
namespace {

// The level used when the FlacLevel setting lies outside 0..8.
constexpr int32_t kDefaultLevel = 5;
// Seek points are this many seconds of samples apart: at 44100 Hz, one every 441,000 samples.
constexpr uint32_t kSecondsPerSeekPoint = 10;
// Room for tags and pictures added later without rewriting the whole file.
constexpr uint32_t kPaddingBytes = 8192;

// Deleting a running encoder also finishes its stream, which is why Discard detaches the output
// first.
struct EncoderDeleter {
  void operator()(FLAC__StreamEncoder* encoder) const { FLAC__stream_encoder_delete(encoder); }
};
struct MetadataDeleter {
  void operator()(FLAC__StreamMetadata* block) const { FLAC__metadata_object_delete(block); }
};
using MetadataBlock = std::unique_ptr<FLAC__StreamMetadata, MetadataDeleter>;

// A setting of 8 gives 8, while -1 or 9 gives kDefaultLevel.
uint32_t CompressionLevel(int32_t setting) {
  return static_cast<uint32_t>(setting >= 0 && setting <= 8 ? setting : kDefaultLevel);
}

// Returns null on any failure, which makes MakeBlocks fail the set-up. A job without comments
// still gets an empty comment block.
MetadataBlock CommentBlock(const ConversionJob& job) {
  MetadataBlock block(FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT));
  if (!block) return block;
  for (const VorbisComment& comment : VorbisCommentsOf(job)) {
    FLAC__StreamMetadata_VorbisComment_Entry entry;
    // Builds a "NAME=value" entry in memory that libFLAC allocates and the entry then owns.
    if (!FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, comment.name.c_str(),
                                                                        comment.value.c_str())) {
      return nullptr;
    }
    // The block takes the entry's bytes over only when the append succeeds.
    if (!FLAC__metadata_object_vorbiscomment_append_comment(block.get(), entry, /*copy=*/false)) {
      // With copy=false, a failed append leaves the entry's memory with us, so it is freed here.
      std::free(entry.entry);
      return nullptr;
    }
  }
  return block;
}

// Width, height and colour depth stay 0, "not known": readers take them from the image.
MetadataBlock PictureBlock(const FrontCover& cover) {
  // Returns null when allocation, any setter, or libFLAC's legality check fails.
  MetadataBlock block(FLAC__metadata_object_new(FLAC__METADATA_TYPE_PICTURE));
  if (!block) return block;
  block->data.picture.type = FLAC__STREAM_METADATA_PICTURE_TYPE_FRONT_COVER;
  std::string mimeType = cover.mimeType;
  std::string description;
  // The const_cast is there only because the setter takes a non-const pointer. With copy=true,
  // libFLAC copies the bytes into the block.
  auto* data = reinterpret_cast<FLAC__byte*>(const_cast<char*>(cover.bytes.data()));
  if (!FLAC__metadata_object_picture_set_mime_type(block.get(), mimeType.data(), /*copy=*/true) ||
      !FLAC__metadata_object_picture_set_description(block.get(), reinterpret_cast<FLAC__byte*>(description.data()),
                                                     /*copy=*/true) ||
      !FLAC__metadata_object_picture_set_data(block.get(), data, static_cast<FLAC__uint32>(cover.bytes.size()),
                                              /*copy=*/true) ||
      !FLAC__format_picture_is_legal(&block->data.picture, nullptr)) {
    return nullptr;
  }
  return block;
}

// Placeholders that libFLAC fills with the frames' offsets at the end.
MetadataBlock SeekTableBlock(uint32_t rate, uint64_t frames) {
  // With compact=true, sorting also drops duplicate points. The table's offsets are filled in by
  // libFLAC as the frames are written.
  MetadataBlock block(FLAC__metadata_object_new(FLAC__METADATA_TYPE_SEEKTABLE));
  if (!block) return block;
  if (!FLAC__metadata_object_seektable_template_append_spaced_points_by_samples(block.get(),
                                                                                kSecondsPerSeekPoint * rate, frames) ||
      !FLAC__metadata_object_seektable_template_sort(block.get(), /*compact=*/true)) {
    return nullptr;
  }
  return block;
}

// Nothing but its length is set; a failed allocation returns null.
MetadataBlock PaddingBlock() {
  MetadataBlock block(FLAC__metadata_object_new(FLAC__METADATA_TYPE_PADDING));
  if (block) block->length = kPaddingBytes;
  return block;
}

// Little-endian 16- or 24-bit samples as the 32-bit integers libFLAC takes.
void Widen(const uint8_t* bytes, size_t samples, uint32_t bytesPerSample, FLAC__int32* out) {
  // Any width other than 2 bytes is read as 3-byte samples.
  if (bytesPerSample == 2) {
    for (size_t i = 0; i < samples; ++i, bytes += 2) out[i] = Sample16(bytes);
    return;
  }
  for (size_t i = 0; i < samples; ++i, bytes += 3) out[i] = Sample24(bytes);
}

// Ties the FLAC batch kind, the file extension, the reader mode and the encoder code together for
// EncodeWith.
const EncodingFormat kFlacFormat{BatchKind::EncodeFlac, ".flac", WavReader::FlacEncoder, EncoderCode::Flac};

class FlacEncoder final : public CallbackEncoder {
 public:
  using CallbackEncoder::CallbackEncoder;
  // Discarding in the destructor keeps an encoder that never finished from writing a stream when
  // it is deleted.
  ~FlacEncoder() override { Discard(); }

  // The stream is set up to its end here: libFLAC writes the header blocks at once,
  // and they wait in memory until the file is made.
  EncoderResult Open(const WavHeader& format, ConversionJob& job) override {
    TakeLayout(format, job);
    // The whole frames in the WAV data serve as libFLAC's total-samples estimate and as the seek
    // table's span.
    const uint64_t frames = WholeFrames(format.dataSize);
    encoder_.reset(FLAC__stream_encoder_new());
    // samples_ is sized once for kFramesPerBlock frames, and Write widens into it without
    // resizing, so each chunk Write gets must hold at most that many frames.
    if (!encoder_ || !TryResize(samples_, kFramesPerBlock * channels_) || !MakeBlocks(job, format, frames)) {
      return SetUpFailure();
    }
    FLAC__StreamEncoder* encoder = encoder_.get();
    // Raw pointers for libFLAC; blocks_ keeps ownership.
    std::vector<FLAC__StreamMetadata*> blocks;
    for (MetadataBlock& block : blocks_) blocks.push_back(block.get());
    // Every setter must run before init, and && stops at the first one that fails.
    const bool set = FLAC__stream_encoder_set_verify(encoder, settings_.FlacVerify != 0) &&
                     FLAC__stream_encoder_set_compression_level(encoder, CompressionLevel(settings_.FlacLevel)) &&
                     FLAC__stream_encoder_set_channels(encoder, channels_) &&
                     FLAC__stream_encoder_set_bits_per_sample(encoder, format.bitsPerSample) &&
                     FLAC__stream_encoder_set_sample_rate(encoder, format.samplesPerSecond) &&
                     FLAC__stream_encoder_set_total_samples_estimate(encoder, frames) &&
                     FLAC__stream_encoder_set_metadata(encoder, blocks.data(), static_cast<uint32_t>(blocks.size()));
    // Passing seek and tell callbacks lets libFLAC go back at finish to rewrite STREAMINFO and the
    // seek table. No read callback is given.
    if (!set || FLAC__stream_encoder_init_stream(encoder, Written, Sought, Told, nullptr, this) !=
                    FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
      return SetUpFailure();
    }
    return EncoderResult::Success();
  }

  EncoderResult Write(const uint8_t* pcm, size_t bytes) override {
    // A trailing partial frame in a chunk is ignored; a chunk with no whole frame writes nothing.
    const size_t frames = WholeFrames(bytes);
    if (frames == 0) return EncoderResult::Success();
    Widen(pcm, frames * channels_, bytesPerSample_, samples_.data());
    if (!FLAC__stream_encoder_process_interleaved(encoder_.get(), samples_.data(), static_cast<uint32_t>(frames))) {
      return EncodingFailure();
    }
    return EncoderResult::Success();
  }

  // The last frames, then STREAMINFO (count, MD5) and the seek table rewritten in place.
  EncoderResult Finish(StagedFile& output) override {
    // Finishing can fail on the last frames, on the verify step, or on the rewrite;
    // EncodingFailure tells these apart.
    if (!FLAC__stream_encoder_finish(encoder_.get())) return EncodingFailure();
    return CloseOutput(output);
  }

  // Deleting a running encoder finishes its stream; detached first, it writes nothing.
  void Discard() override {
    // Detaching first means that the stream-finishing writes caused by deleting the encoder reach
    // no file.
    output_.Detach();
    encoder_.reset();
  }

 private:
  EncoderResult SetUpFailure() {
    Discard();
    return EncoderResult::Failure(FormatLogLine(logformat::kErrorInitializeFlacEncoder, sourceName_));
  }

  // The blocks after STREAMINFO: comments, cover, seek table (none for an empty
  // stream, which has nothing to seek to), padding.
  bool MakeBlocks(const ConversionJob& job, const WavHeader& format, uint64_t frames) {
    // The push order is the order of the blocks after STREAMINFO in the file.
    blocks_.push_back(CommentBlock(job));
    if (job.frontCover && !job.frontCover->bytes.empty()) blocks_.push_back(PictureBlock(*job.frontCover));
    if (frames > 0) blocks_.push_back(SeekTableBlock(format.samplesPerSecond, frames));
    blocks_.push_back(PaddingBlock());
    // Any null block, from a failed allocation or a failed setter, fails Open through
    // SetUpFailure.
    return std::all_of(blocks_.begin(), blocks_.end(), [](const MetadataBlock& block) { return block != nullptr; });
  }

  EncoderResult EncodingFailure() const {
    // An output failure carries its own message. Otherwise libFLAC's state tells a verify mismatch
    // from any other encoding error.
    if (OutputFailed()) return OutputFailure();
    const bool mismatch =
        FLAC__stream_encoder_get_state(encoder_.get()) == FLAC__STREAM_ENCODER_VERIFY_MISMATCH_IN_AUDIO_DATA;
    return EncoderResult::Failure(
        FormatLogLine(mismatch ? logformat::kErrorFlacVerify : logformat::kErrorFlacEncoding, sourceName_));
  }

  static FLAC__StreamEncoderWriteStatus Written(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                                uint32_t, uint32_t, void* self) {
    // A failed append returns FATAL_ERROR, which stops libFLAC and makes its calls return false.
    const bool written = static_cast<FlacEncoder*>(self)->output_.Append(buffer, bytes);
    return written ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
  }
  static FLAC__StreamEncoderSeekStatus Sought(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* self) {
    // Used at finish to return to the header blocks for their rewrite.
    return static_cast<FlacEncoder*>(self)->output_.SeekTo(offset) ? FLAC__STREAM_ENCODER_SEEK_STATUS_OK
                                                                   : FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
  }
  // Always reports success with output_'s current position.
  static FLAC__StreamEncoderTellStatus Told(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* self) {
    *offset = static_cast<FlacEncoder*>(self)->output_.Position();
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
  }

  // The 32-bit samples of one chunk, channels interleaved, as process_interleaved takes them.
  std::vector<FLAC__int32> samples_;
  std::vector<MetadataBlock> blocks_;  // libFLAC reads and fills them until the stream ends
  // Declared after blocks_, so encoder_ is destroyed first and the blocks outlive the encoder that
  // reads them.
  std::unique_ptr<FLAC__StreamEncoder, EncoderDeleter> encoder_;
};

}  // namespace

// The encoder lives only for this one step, so each job gets a fresh libFLAC encoder.
int EncodeFlac(ConversionBatch& batch) {
  FlacEncoder encoder(batch.settings);
  return EncodeWith(batch, encoder, kFlacFormat);
}

JobStep FlacEncodingStep() { return EncodeFlac; }

}  // namespace sonvarek

#include "jobs/opus_encoder.h"

#include <memory>
#include <opus/opusenc.h>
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

constexpr int32_t kDefaultBitrate = 160;
constexpr int kFrontCover = 3;  // the picture type of METADATA_BLOCK_PICTURE

struct CommentsDeleter {
  void operator()(OggOpusComments* comments) const { ope_comments_destroy(comments); }
};
struct EncoderDeleter {
  void operator()(OggOpusEnc* encoder) const { ope_encoder_destroy(encoder); }
};

int32_t BitsPerSecond(int32_t setting) { return (setting >= 6 && setting <= 510 ? setting : kDefaultBitrate) * 1000; }

// Nothing when the library runs out of memory. A cover the library cannot read is
// left out: the track matters more than its picture.
std::unique_ptr<OggOpusComments, CommentsDeleter> CommentsOf(const ConversionJob& job) {
  std::unique_ptr<OggOpusComments, CommentsDeleter> comments(ope_comments_create());
  if (!comments) return comments;
  for (const VorbisComment& comment : VorbisCommentsOf(job)) {
    if (ope_comments_add(comments.get(), comment.name.c_str(), comment.value.c_str()) != OPE_OK) return nullptr;
  }
  if (job.frontCover && !job.frontCover->bytes.empty()) {
    const int added = ope_comments_add_picture_from_memory(comments.get(), job.frontCover->bytes.data(),
                                                           job.frontCover->bytes.size(), kFrontCover, nullptr);
    if (added == OPE_ALLOC_FAIL) return nullptr;
  }
  return comments;
}

const EncodingFormat kOpusFormat{BatchKind::EncodeOpus, ".opus", WavReader::OpusEncoder, EncoderCode::Opus};

class OpusEncoder final : public CallbackEncoder {
 public:
  using CallbackEncoder::CallbackEncoder;
  ~OpusEncoder() override { Discard(); }

  EncoderResult Open(const WavHeader& format, ConversionJob& job) override {
    TakeLayout(format, job);
    comments_ = CommentsOf(job);
    const size_t samples = kFramesPerBlock * channels_;
    const bool buffers = bytesPerSample_ == 2 ? TryResize(shortSamples_, samples) : TryResize(floatSamples_, samples);
    if (!comments_ || !buffers) return SetUpFailure(OPE_ALLOC_FAIL);
    static constexpr OpusEncCallbacks kCallbacks{Written, Closed};
    int error = OPE_OK;
    encoder_.reset(ope_encoder_create_callbacks(&kCallbacks, this, comments_.get(),
                                                static_cast<opus_int32>(format.samplesPerSecond),
                                                static_cast<int>(channels_), 0, &error));
    if (!encoder_) return SetUpFailure(error);
    return Configure(static_cast<int>(format.bitsPerSample));
  }

  // The two header pages, so that a file of no samples still begins a stream.
  EncoderResult Start(StagedFile& output) override {
    if (EncoderResult attached = CallbackEncoder::Start(output); !attached.Ok()) return attached;
    return Checked(ope_encoder_flush_header(encoder_.get()));
  }

  EncoderResult Write(const uint8_t* pcm, size_t bytes) override {
    const size_t frames = WholeFrames(bytes);
    if (frames == 0) return EncoderResult::Success();
    const size_t samples = frames * channels_;
    const int count = static_cast<int>(frames);
    wroteSamples_ = true;
    if (bytesPerSample_ == 2) {
      for (size_t i = 0; i < samples; ++i, pcm += 2) shortSamples_[i] = static_cast<opus_int16>(Sample16(pcm));
      return Checked(ope_encoder_write(encoder_.get(), shortSamples_.data(), count));
    }
    for (size_t i = 0; i < samples; ++i, pcm += 3) floatSamples_[i] = static_cast<float>(Sample24(pcm)) / 8388608.0f;
    return Checked(ope_encoder_write_float(encoder_.get(), floatSamples_.data(), count));
  }

  // The rest of the samples and the last page, whose granule position ends the stream
  // at the input's length.
  EncoderResult Finish(StagedFile& output) override {
    if (!wroteSamples_) {
      // libopusenc cannot end a stream it was given nothing for (it reads memory it never
      // set and the end comes out anywhere): an empty input becomes one frame of silence.
      const std::vector<float> silence(channels_, 0.0f);
      if (EncoderResult written = Checked(ope_encoder_write_float(encoder_.get(), silence.data(), 1)); !written.Ok()) {
        return written;
      }
    }
    if (EncoderResult drained = Checked(ope_encoder_drain(encoder_.get())); !drained.Ok()) return drained;
    encoder_.reset();
    return CloseOutput(output);
  }

  void Discard() override {
    output_.Detach();
    encoder_.reset();
    comments_.reset();
  }

 private:
  // As opusenc encodes music, so that our files are what people know: VBR without the
  // library's default constraint, at the highest complexity, with the input's depth
  // telling the encoder where its noise floor lies.
  EncoderResult Configure(int bits) {
    OggOpusEnc* encoder = encoder_.get();
    for (int error : {ope_encoder_ctl(encoder, OPUS_SET_BITRATE(BitsPerSecond(settings_.OpusBitrate))),
                      ope_encoder_ctl(encoder, OPUS_SET_VBR_CONSTRAINT(0)),
                      ope_encoder_ctl(encoder, OPUS_SET_COMPLEXITY(10)),
                      ope_encoder_ctl(encoder, OPUS_SET_LSB_DEPTH(bits))}) {
      if (error != OPE_OK) return SetUpFailure(error);
    }
    return EncoderResult::Success();
  }

  EncoderResult SetUpFailure(int error) {
    Discard();
    return EncoderResult::Failure(
        FormatLogLine(logformat::kErrorInitializeOpusEncoder, sourceName_, ope_strerror(error)));
  }

  EncoderResult Checked(int error) const {
    if (OutputFailed()) return OutputFailure();
    if (error != OPE_OK) {
      return EncoderResult::Failure(FormatLogLine(logformat::kErrorOpusEncoding, sourceName_, ope_strerror(error)));
    }
    return EncoderResult::Success();
  }

  static int Written(void* self, const unsigned char* bytes, opus_int32 size) {
    return static_cast<OpusEncoder*>(self)->output_.Append(bytes, static_cast<size_t>(size)) ? 0 : 1;
  }
  static int Closed(void*) { return 0; }

  bool wroteSamples_ = false;
  std::vector<opus_int16> shortSamples_;
  std::vector<float> floatSamples_;
  std::unique_ptr<OggOpusComments, CommentsDeleter> comments_;
  std::unique_ptr<OggOpusEnc, EncoderDeleter> encoder_;  // last: goes first
};

}  // namespace

int EncodeOpus(ConversionBatch& batch) {
  OpusEncoder encoder(batch.settings);
  return EncodeWith(batch, encoder, kOpusFormat);
}

JobStep OpusEncodingStep() { return EncodeOpus; }

}  // namespace sonvarek

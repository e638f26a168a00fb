#include "jobs/mp3_decoding_step.h"

#include <array>
#include <cstring>
#include <optional>

#include "jobs/decoded_wav_output.h"
#include "jobs/job_log.h"
#include "jobs/log_formats.h"
#include "jobs/progress_fraction.h"
#include "mpegdec/decoder.h"
#include "mpegdec/encoder_gap.h"
#include "mpegdec/frame_walker.h"
#include "platform/buffer_resize.h"

namespace sonvarek {
namespace {

constexpr size_t kInputBufferBytes = 60000;
constexpr size_t kRefillBelow = 2500;
static_assert(kRefillBelow >= mpegdec::kFrameLookahead, "a refilled buffer holds what the frame walk looks at");

// Where the audio starts: after the ID3v2 tag that starts the file, as its 10-byte header
// announces it; 0 when there is none. The tag's frames are not read: they are untrusted
// bytes that no part of the decoding needs. False on a read error.
bool LeadingId3v2TagSize(File& file, uint64_t& size) {
  std::array<uint8_t, 10> head{};
  const int64_t got = file.Read(head.data(), head.size());
  if (got < 0) return false;
  size = got == static_cast<int64_t>(head.size()) ? mpegdec::Id3v2AnnouncedSize(head.data()) : 0;
  return true;
}

// The input file through one buffer, topped up from the file as the decoding takes it.
class InputBuffer {
 public:
  explicit InputBuffer(File& file) : file_(file) {}

  // Reading starts at `position`, where the file stands.
  bool Allocate(uint64_t position) {
    position_ = position;
    return TryResize(bytes_, kInputBufferBytes);
  }

  // Below the threshold the rest moves to the front and the buffer is filled up. False
  // on a read error.
  bool Refill() {
    if (Available() >= kRefillBelow || atEnd_) return true;
    const size_t rest = Available();
    std::memmove(bytes_.data(), bytes_.data() + cursor_, rest);
    cursor_ = 0;
    end_ = rest;
    const int64_t got = file_.Read(bytes_.data() + end_, bytes_.size() - end_);
    if (got < 0) return false;
    end_ += static_cast<size_t>(got);
    atEnd_ = end_ < bytes_.size();  // File::Read returns less only at the end of the file
    return true;
  }

  const uint8_t* Data() const { return bytes_.data() + cursor_; }
  size_t Available() const { return end_ - cursor_; }
  bool AtEnd() const { return atEnd_; }  // the buffer holds the rest of the file
  void Advance(size_t bytes) {
    cursor_ += bytes;
    position_ += bytes;
  }
  uint64_t Position() const { return position_; }  // in the file, of Data()

 private:
  File& file_;
  std::vector<uint8_t> bytes_;
  size_t cursor_ = 0;
  size_t end_ = 0;
  uint64_t position_ = 0;
  bool atEnd_ = false;
};

// The WAV layout of the decoder's output; nothing for an output type that a WAV file cannot
// name.
std::optional<PcmLayout> DecodedLayout(const mpegdec::DecoderInfo& info) {
  PcmLayout layout;
  if (info.type == mpegdec::kLinearSamples) {
    layout.formatTag = 1;  // PCM
  } else if (info.type == mpegdec::kMuLawSamples) {
    layout.formatTag = 7;  // mu-law
  } else {
    return std::nullopt;
  }
  layout.channels = static_cast<uint16_t>(info.channels);
  layout.rate = static_cast<uint32_t>(info.samprate);
  layout.bits = static_cast<uint16_t>(info.bits);
  return layout;
}

// One file's decoding: its input, the decoder and the output.
class Mp3Decoding {
 public:
  Mp3Decoding(const std::string& input, const std::string& output, ConversionBatch& batch)
      : input_(input), batch_(batch), buffer_(inputFile_), output_(input, output, batch) {}

  int Run(const mpegdec::DecoderVariant& variant, const Mp3DecodingOptions& options);

 private:
  enum class LoopEnd { Completed, Cancelled };

  int Fail(const char* format) {
    Log(format);
    return 0;
  }
  void Log(const char* format) const { batch_.Log(FormatLogLine(format)); }
  bool OpenInput();
  bool FindFirstFrame();
  void ChooseGaplessWindow(const Mp3DecodingOptions& options);
  LoopEnd DecodeFrames(const mpegdec::DecoderVariant& variant);
  size_t KeptBytes(size_t bytes);
  int64_t Thousandths() const { return ProgressThousandths(buffer_.Position(), fileSize_); }

  const std::string& input_;
  ConversionBatch& batch_;
  File inputFile_;
  uint64_t fileSize_ = 0;
  InputBuffer buffer_;
  mpegdec::FrameWalker walker_{mpegdec::kMp3Frames};
  DecodedWavOutput output_;
  mpegdec::Decoder decoder_;
  mpegdec::DecoderInfo info_{};
  std::optional<mpegdec::GaplessWindow> gapless_;
  int64_t position_ = 0;  // in samples per channel, of the next decoded sample
};

bool Mp3Decoding::OpenInput() {
  inputFile_ = File::Open(input_, File::Mode::Read);
  std::optional<int64_t> size = inputFile_.IsOpen() ? inputFile_.Size() : std::nullopt;
  if (!size) {
    batch_.Log(FormatLogLine(logformat::kDecodeCantOpenInput, input_));
    return false;
  }
  fileSize_ = static_cast<uint64_t>(*size);
  return true;
}

// Moves the buffer to the stream's first audio frame; false after the log line when the file
// has none or cannot be read.
bool Mp3Decoding::FindFirstFrame() {
  for (;;) {
    if (!buffer_.Refill()) {
      Log(logformat::kDecodeReadError);
      return false;
    }
    const mpegdec::FrameStep step = walker_.Next(buffer_.Data(), buffer_.Available(), buffer_.AtEnd());
    buffer_.Advance(step.skip);
    if (step.kind == mpegdec::FrameStep::Kind::Frame) return true;
    // Layer I and II files, MPEG-2.5, free format and files of no MPEG audio end here.
    if (step.kind == mpegdec::FrameStep::Kind::End) {
      Log(logformat::kDecodeBadFile);
      return false;
    }
  }
}

// The encoder's delay and padding are cut as mpg123 cuts them by default; they are counted in
// samples of the stream's own rate, so a reduced or 8 kHz output keeps every sample.
void Mp3Decoding::ChooseGaplessWindow(const Mp3DecodingOptions& options) {
  const std::optional<mpegdec::EncoderGap>& gap = walker_.InfoFrameGap();
  if (!options.gapless || !gap || options.eightKhz || options.reduction != mpegdec::kFullRate) return;
  gapless_ = mpegdec::GaplessWindowFor(*gap, mpegdec::Layer3SamplesPerFrame(walker_.StreamHeader()));
}

// The bytes of the frame just decoded at the output's Room() that the gapless window keeps,
// moved to the front.
size_t Mp3Decoding::KeptBytes(size_t bytes) {
  const auto sampleBytes = static_cast<size_t>(info_.channels) * static_cast<size_t>(info_.bits / 8);
  if (sampleBytes == 0) return bytes;
  const size_t samples = bytes / sampleBytes;
  const int64_t position = position_;
  position_ += static_cast<int64_t>(samples);
  if (!gapless_) return bytes;
  return mpegdec::KeepWindowSamples(output_.Room(), samples, sampleBytes, position, *gapless_) * sampleBytes;
}

Mp3Decoding::LoopEnd Mp3Decoding::DecodeFrames(const mpegdec::DecoderVariant& variant) {
  int64_t frames = 0;
  for (;;) {
    if (DecodingCancelled(batch_)) return LoopEnd::Cancelled;
    if (!buffer_.Refill()) {
      Log(logformat::kDecodeReadError);
      return LoopEnd::Completed;
    }
    const size_t available = buffer_.Available();
    if (available < 4) return LoopEnd::Completed;
    // Before the first frame too, and again after bytes stepped over at such a count.
    if (frames % kBlocksPerProgress == 0) output_.PostProgress(Thousandths());
    const mpegdec::FrameStep step = walker_.Next(buffer_.Data(), available, buffer_.AtEnd());
    buffer_.Advance(step.skip);
    if (step.kind == mpegdec::FrameStep::Kind::End) return LoopEnd::Completed;
    if (step.kind == mpegdec::FrameStep::Kind::More) continue;
    const int32_t offered = static_cast<int32_t>(buffer_.Available());
    const mpegdec::FrameResult frame = variant.Decode(decoder_, buffer_.Data(), offered, output_.Room());
    if (frame.in_bytes <= 0) {
      Log(logformat::kDecodeBadSync);
      return LoopEnd::Completed;
    }
    buffer_.Advance(static_cast<size_t>(frame.in_bytes));
    ++frames;
    if (!output_.Add(KeptBytes(static_cast<size_t>(frame.out_bytes)))) return LoopEnd::Completed;
  }
}

int Mp3Decoding::Run(const mpegdec::DecoderVariant& variant, const Mp3DecodingOptions& options) {
  if (!OpenInput()) return 0;
  uint64_t audioStart = 0;
  if (!LeadingId3v2TagSize(inputFile_, audioStart) || !inputFile_.Seek(static_cast<int64_t>(audioStart))) {
    return Fail(logformat::kDecodeReadError);
  }
  if (!buffer_.Allocate(audioStart)) return Fail(logformat::kDecodeCantAllocateBuffer);
  if (!FindFirstFrame()) return 0;
  if (!output_.Create()) return 0;
  if (variant.Init(decoder_, walker_.StreamHeader(), walker_.StreamFrameBytes(), options.reduction, 0,
                   options.convertCode, options.frequencyLimit) == 0) {
    return Fail(logformat::kDecodeInitFailed);
  }
  variant.Info(decoder_, info_);
  const std::optional<PcmLayout> layout = DecodedLayout(info_);
  if (!layout) return Fail(logformat::kDecodeWriteError);
  if (!output_.Start(*layout)) return 0;
  ChooseGaplessWindow(options);

  if (DecodeFrames(variant) == LoopEnd::Cancelled) return 1;  // the staged output goes unnamed
  return output_.Finish(logformat::kDecodeOk);
}

}  // namespace

int DecodeMp3File(const std::string& input, const std::string& output, const Mp3DecodingOptions& options,
                  ConversionBatch& batch) {
  AnnounceDecoding(input, DecoderCode::Mp3, batch);
  const mpegdec::DecoderVariant& variant =
      mpegdec::ChooseDecoderVariant(options.integer ? 1 : 0, options.eightKhz ? 1 : 0, options.convertCode);
  Mp3Decoding decoding(input, output, batch);
  return decoding.Run(variant, options);
}

Mp3DecodingOptions Mp3StepOptions(int32_t frequencyLimit, const Settings& settings) {
  Mp3DecodingOptions options;
  options.frequencyLimit = frequencyLimit;
  options.gapless = settings.GaplessDecoding != 0;
  return options;
}

}  // namespace sonvarek

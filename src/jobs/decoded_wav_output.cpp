/*
 * Writes a decoding's PCM through one fixed buffer into a staged WAV file, or only into the
 * batch's loudness meter when the output path is empty. Create makes the staged file and the
 * buffer, and Start records the layout and writes a header with a zero data size. Add and Flush
 * move the buffer into the meter and the file each time it is nearly full. Finish flushes the
 * rest, rewrites the header with the real length, scales the file for the Normalize setting when
 * it can, and commits it under its name. After a failed flush, writeFailed_ makes every later
 * flush fail, so Finish discards the staged file.
 */
#include "jobs/decoded_wav_output.h"

#include <array>
#include <cerrno>

#include "jobs/job_log.h"
#include "jobs/log_formats.h"
#include "jobs/loudness_meter.h"
#include "jobs/step_files.h"
#include "platform/buffer_resize.h"

namespace sonvarek {
namespace {

constexpr size_t kPcmBufferBytes = 60000;
// Add flushes once the fill passes 55000 bytes (60000 - 5000), so at least kMinimumRoom stays
// free; for example, a fill of 54000 plus a 4608-byte frame is 58608, which flushes and starts
// again at 0.
constexpr size_t kPcmWriteAbove = kPcmBufferBytes - DecodedWavOutput::kMinimumRoom;

// Starts from the CD header and overrides every field that depends on the layout; blockAlign
// rounds each sample up to whole bytes, so 24-bit stereo gives 2 * 3 = 6 and, at 44100 Hz, 264600
// bytes per second.
WavHeader LayoutHeader(const PcmLayout& layout, uint32_t dataBytes) {
  const uint32_t blockAlign = layout.channels * ((layout.bits + 7u) / 8u);
  WavHeader header = CdWavHeader(dataBytes);
  header.formatTag = layout.formatTag;
  header.channels = layout.channels;
  header.samplesPerSecond = layout.rate;
  header.bytesPerSecond = layout.rate * blockAlign;
  header.blockAlign = static_cast<uint16_t>(blockAlign);
  header.bitsPerSample = layout.bits;
  return header;
}

}  // namespace

void AnnounceDecoding(const std::string& input, DecoderCode decoder, ConversionBatch& batch) {
  batch.Log(FormatLogLine(logformat::kDecodeFile, input));
  if (batch.progressWindow != nullptr) batch.progressWindow->Send({Message::DecodePhase, Wire(decoder), 0, input, {}});
}

bool DecodingCancelled(ConversionBatch& batch) {
  if (!batch.CancelRequested()) return false;
  batch.Log(FormatLogLine(logformat::kDecodeUserCanceled));
  batch.cancelled = true;
  return true;
}

int DecodedWavOutput::Fail(const char* format) {
  batch_.Log(FormatLogLine(format));
  return 0;
}

bool DecodedWavOutput::Create() {
  measureOnly_ = output_.empty();
  // When the input is the output itself, no staged file is made, so the check below logs the
  // output as unopenable instead of writing over the source.
  if (!measureOnly_ && !SameFile(input_, output_)) staged_ = StagedFile::Create(output_);
  if (!measureOnly_ && !staged_.IsOpen()) {
    batch_.Log(FormatLogLine(logformat::kDecodeCantOpenOutput, output_));
    return false;
  }
  if (TryResize(pcm_, kPcmBufferBytes)) return true;
  // Fail always returns 0, so the comparison turns the logged failure into false.
  return Fail(logformat::kDecodeCantAllocatePcm) != 0;
}

bool DecodedWavOutput::Start(const PcmLayout& layout) {
  layout_ = layout;
  // Peaks are only taken for 16-bit PCM going to a file with Normalize on; any other layout is
  // written unscaled, and Finish logs that it was not normalized.
  measurePeak_ = !measureOnly_ && batch_.settings.Normalize != 0 && layout.bits == 16 && layout.formatTag == 1;
  // The meter takes PCM only, so a mu-law input fails a decoding that measures loudness.
  if (batch_.loudness != nullptr &&
      (layout.formatTag != 1 || !batch_.loudness->Start(layout.channels, layout.rate, layout.bits))) {
    return Fail(logformat::kDecodeCantMeasure) != 0;
  }
  // The zero-length header holds the file's first bytes so that PCM follows it; Finish rewrites it
  // with the real size.
  if (measureOnly_ || WriteHeader(0)) return true;
  return Fail(logformat::kDecodeWriteError) != 0;
}

bool DecodedWavOutput::WriteHeader(uint32_t dataBytes) {
  const std::array<uint8_t, kWavHeaderSize> bytes = SerializeWavHeader(LayoutHeader(layout_, dataBytes));
  File& file = staged_.file();
  return file.Seek(0) && file.WriteAll(bytes.data(), bytes.size());
}

bool DecodedWavOutput::Add(size_t bytes) {
  fill_ += bytes;
  return fill_ <= kPcmWriteAbove || Flush();
}

bool DecodedWavOutput::Flush() {
  if (writeFailed_) return false;
  if (fill_ == 0) return true;
  // The meter sees each buffer before the file does, and in measure-only mode the buffer is then
  // just emptied, with no size limit.
  if (batch_.loudness != nullptr && !batch_.loudness->Add(pcm_.data(), fill_)) {
    writeFailed_ = true;
    return Fail(logformat::kDecodeCantMeasure) != 0;
  }
  if (measureOnly_) {
    fill_ = 0;
    return true;
  }
  // Checked before writing, so no bytes past the WAV limit ever reach the file.
  if (written_ + fill_ > kMaxWavDataBytes) {
    writeFailed_ = true;
    return Fail(logformat::kDecodeWavFull) != 0;
  }
  if (!staged_.file().WriteAll(pcm_.data(), fill_)) {
    writeFailed_ = true;
    return Fail(logformat::kDecodeWriteError) != 0;
  }
  // The peak is taken only from bytes the file accepted.
  if (measurePeak_) peak_.Add(pcm_.data(), fill_);
  // Sent on its way to the disk at once, so the sync before the file takes its name has
  // little left to wait for (from here to the end: the header's size is the writer's).
  staged_.file().StartWriteback(static_cast<int64_t>(written_), 0);
  // written_ grows only after the writeback call, which starts at the offset where this buffer was
  // written.
  written_ += fill_;
  fill_ = 0;
  return true;
}

void DecodedWavOutput::PostProgress(int64_t thousandths) const {
  batch_.PostProgress(Message::EncodeProgress, thousandths, MillisecondsSince(start_));
}

int DecodedWavOutput::Finish(const char* okFormat) {
  // A file the disk took only in part fails the job: a shortened WAV file never takes the
  // name as if the decoding had gone well.
  if (!Flush()) {
    staged_.Discard();
    return 0;
  }
  // A measurement has no header to rewrite and nothing to commit.
  if (measureOnly_) {
    PostProgress(1000);
    batch_.Log(FormatLogLine(okFormat));
    return 1;
  }
  if (!WriteHeader(static_cast<uint32_t>(written_))) return Fail(logformat::kDecodeWriteError);
  PostProgress(1000);
  batch_.Log(FormatLogLine(okFormat));
  if (batch_.settings.Normalize != 0 && !measurePeak_) {
    batch_.Log(FormatLogLine(logformat::kDecodeNotNormalized, int{layout_.bits}));
  }
  const int32_t peak = peak_.Peak();
  // A silent file (peak 0) has nothing to scale and is committed as written.
  if (measurePeak_ && peak > 0) {
    if (batch_.progressWindow != nullptr) {
      batch_.progressWindow->Send({Message::JobPhase, Wire(JobPhaseCode::Normalizing), 0, output_, {}});
    }
    // Closed first because ScaleWavFile rewrites the file through its staging path.
    if (!staged_.Close()) return Fail(logformat::kDecodeWriteError);
    const double factor = NormalizeFactor(batch_.settings.NormalizeRatio, peak);
    if (!ScaleWavFile(batch_.progressWindow, staged_.stagingPath(), factor, batch_)) return 0;
    if (batch_.cancelled) {
      staged_.Discard();
      return 1;
    }
  }
  if (staged_.Commit(batch_.CommitMode())) return 1;
  // EEXIST means another file took the name while the decoding ran, when the commit mode keeps
  // existing files.
  if (staged_.error() != EEXIST) return Fail(logformat::kDecodeWriteError);
  batch_.Log(FormatLogLine(logformat::kErrorOutputAppeared, output_));
  return 0;
}

}  // namespace sonvarek

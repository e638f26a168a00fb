/*
 * Encodes a batch's WAV audio to MP3 through an encoder library's entry points, then finishes each
 * file with its tags. Mp3Encoder implements the Encoder interface that EncodeWith drives. Open
 * must run first, because the stream and buffers it sets up are used by BlockBytes, Write and
 * Finish. Write copies each block of 16-bit samples in and appends the encoded bytes to the staged
 * file. Finish flushes the stream and appends the ID3v1 tag. It then closes the staged file and
 * lets the library's VBR-header writer and the ID3v2 writer rewrite it by path, and checks that
 * the result has the expected size and ending.
 */
#include "jobs/mp3_encoder.h"

#include <array>
#include <cstring>
#include <memory>
#include <filesystem>
#include <vector>

#include "core/output_naming.h"
#include "core/string_table.h"
#include "jobs/id3_tagging.h"
#include "jobs/encoder.h"
#include "jobs/job_log.h"
#include "jobs/log_formats.h"
#include "jobs/mp3_config_record.h"
#include "jobs/wav_file.h"
#include "mpegdec/frame_walker.h"
#include "platform/buffer_resize.h"
#include "platform/staged_file.h"

namespace sonvarek {
namespace {

// One encoder stream, closed on every exit once it was opened.
class EncoderStream {
 public:
  explicit EncoderStream(const EncoderEntryPoints& entries) : entries_(entries) {}
  EncoderStream(const EncoderStream&) = delete;
  EncoderStream& operator=(const EncoderStream&) = delete;
  // The destructor closes an opened stream, so Discard and every early return release the handle.
  ~EncoderStream() { Close(); }

  // A stream that asks for no samples or no buffer would never make progress.
  bool Open(LameEncConfig& config) {
    // open_ records only the library's success, so Close still releases a handle whose stream
    // reported a zero chunk or buffer size.
    open_ = entries_.initStream(&config, &samplesPerChunk_, &bufferSize_, &handle_) == BE_ERR_SUCCESSFUL;
    return open_ && samplesPerChunk_ > 0 && bufferSize_ > 0;
  }
  bool Encode(const std::vector<int16_t>& samples, uint32_t count, std::vector<uint8_t>& mp3, uint32_t& produced) {
    // Also rejects a produced count larger than the output buffer, so WriteOutput never reads past
    // mp3_.
    return entries_.encodeChunk(handle_, count, samples.data(), mp3.data(), &produced) == BE_ERR_SUCCESSFUL &&
           produced <= mp3.size();
  }
  bool Deinit(std::vector<uint8_t>& mp3, uint32_t& produced) {
    // Flushes the encoder's remaining frames into mp3_, with the same bound on produced.
    return entries_.deinitStream(handle_, mp3.data(), &produced) == BE_ERR_SUCCESSFUL && produced <= mp3.size();
  }
  void Close() {
    // Clearing open_ makes a second Close, such as the destructor's after Finish, do nothing.
    if (open_) entries_.closeStream(handle_);
    open_ = false;
  }
  uint32_t SamplesPerChunk() const { return samplesPerChunk_; }
  uint32_t BufferSize() const { return bufferSize_; }

 private:
  const EncoderEntryPoints& entries_;
  HBE_STREAM handle_ = 0;
  uint32_t samplesPerChunk_ = 0;
  uint32_t bufferSize_ = 0;
  bool open_ = false;
};

// The ID3v2 writer rewrites the file through a copy of its own; a full disk can cut
// that copy short without a word. What the file must hold afterwards: one ID3v2 tag,
// then exactly the bytes we wrote, ending in our ID3v1 tag when there is one.
bool TaggedFileIsWhole(const std::string& path, uint64_t streamBytes, const std::array<uint8_t, kId3v1TagSize>* tail) {
  File file = File::Open(path, File::Mode::Read);
  std::optional<int64_t> size = file.IsOpen() ? file.Size() : std::nullopt;
  uint8_t head[10];
  // A file shorter than the 10-byte tag header fails the check.
  if (!size || file.Read(head, sizeof head) != static_cast<int64_t>(sizeof head)) return false;
  const uint64_t tagSize = mpegdec::Id3v2AnnouncedSize(head);
  // The size must match exactly: with an announced tag size of 4096 and 1,000,000 stream bytes
  // written, the file must be 1,004,096 bytes. Zero is rejected, since a tag must lead the file.
  if (tagSize == 0 || static_cast<uint64_t>(*size) != tagSize + streamBytes) return false;
  if (tail == nullptr) return true;
  std::array<uint8_t, kId3v1TagSize> last{};
  // The last kId3v1TagSize bytes must equal the ID3v1 tag that was written, which shows the end
  // was not cut.
  return file.Seek(*size - static_cast<int64_t>(last.size())) &&
         file.Read(last.data(), last.size()) == static_cast<int64_t>(last.size()) && last == *tail;
}

// What the rewriting may have left beside the staged file when it failed.
void RemoveTagWriterLeftovers(const std::string& stagingPath) {
  std::filesystem::path staged(stagingPath);
  // Leftovers are named after the staged file, a dot and exactly six more characters, and only
  // those are removed; errors are absorbed by the error_code.
  const std::string prefix = staged.filename().string() + ".";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(staged.parent_path(), error)) {
    std::string name = entry.path().filename().string();
    if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
      std::filesystem::remove(entry.path(), error);
    }
  }
}

const EncodingFormat kMp3Format{BatchKind::EncodeMp3, ".MP3", WavReader::Mp3Encoder, EncoderCode::Mp3};

class Mp3Encoder final : public Encoder {
 public:
  Mp3Encoder(const Settings& settings, const Mp3EncoderLibrary* library) : settings_(settings), library_(library) {}

  EncoderResult Open(const WavHeader& format, ConversionJob& job) override {
    // Kept for FinishFile, which reads the job's tags and fills them in.
    job_ = &job;
    const EncoderEntryPoints* entries = library_ != nullptr ? library_->EntryPoints() : nullptr;
    // A missing library and a library without entry points both log the encoder initialization
    // error.
    if (entries == nullptr) return Failure(logformat::kErrorInitializeEncoder);
    LameEncConfig config = Mp3ConfigRecord(settings_, format);
    stream_ = std::make_unique<EncoderStream>(*entries);
    if (!stream_->Open(config)) return Failure(logformat::kErrorInitializeEncoder);
    // Sized from the stream: one chunk of samples, plus the output buffer size the library states.
    if (!TryResize(samples_, stream_->SamplesPerChunk()) || !TryResize(mp3_, stream_->BufferSize())) {
      return Failure(logformat::kErrorOutOfMemory);
    }
    return EncoderResult::Success();
  }

  // Two bytes per 16-bit sample, so a chunk of 1152 samples makes 2304-byte blocks; needs a
  // successful Open.
  size_t BlockBytes() const override { return size_t{stream_->SamplesPerChunk()} * 2; }

  EncoderResult Start(StagedFile& output) override {
    output_ = &output.file();
    return EncoderResult::Success();
  }

  EncoderResult Write(const uint8_t* pcm, size_t bytes) override {
    // An odd trailing byte is dropped; bytes must not exceed BlockBytes, because samples_ holds
    // one chunk.
    const auto count = static_cast<uint32_t>(bytes / 2);
    std::memcpy(samples_.data(), pcm, size_t{count} * 2);
    uint32_t produced = 0;
    if (!stream_->Encode(samples_, count, mp3_, produced)) return Failure(logformat::kErrorEncodeChunk);
    return WriteOutput(produced);
  }

  EncoderResult Finish(StagedFile& output) override {
    uint32_t produced = 0;
    if (!stream_->Deinit(mp3_, produced)) return Failure(logformat::kErrorDeinitStream);
    // The flushed frames go in before the ID3v1 tag, which must be the file's last bytes.
    if (EncoderResult flushed = WriteOutput(produced); !flushed.Ok()) return flushed;
    if (EncoderResult tagged = FinishFile(output); !tagged.Ok()) return tagged;
    // Closed only once the file is finished; on failure the destructor closes it.
    stream_->Close();
    return EncoderResult::Success();
  }

  // Dropping the stream closes it through EncoderStream's destructor.
  void Discard() override { stream_.reset(); }

 private:
  static EncoderResult Failure(const char* format) { return EncoderResult::Failure(FormatLogLine(format)); }

  EncoderResult WriteOutput(uint32_t produced) {
    if (produced > 0 && !output_->WriteAll(mp3_.data(), produced)) {
      return EncoderResult::Failure(FileErrorLine(output_->ErrorText()));
    }
    // written_ counts every byte this class writes, which is the expected file size without the
    // ID3v2 tag.
    written_ += produced;
    return EncoderResult::Success();
  }

  // After the stream was flushed: the ID3v1 tag, the VBR header, the ID3v2 tag.
  EncoderResult FinishFile(StagedFile& staged) {
    ConversionJob& job = *job_;
    // An empty comment gets the default before the ID3v1 tag is built, and the ID3v2 tag written
    // later from the same job carries it too.
    if (job.tags.Comment.empty()) job.tags.Comment = DefaultComment();
    // Built even when ID3v1 is off, because TaggedFileIsWhole compares against it only when
    // EnableID3 is set.
    std::array<uint8_t, kId3v1TagSize> id3v1 = BuildId3v1Tag(job);
    if (settings_.EnableID3) {
      if (!output_->WriteAll(id3v1.data(), id3v1.size())) return EncoderResult::Failure(FileErrorLine(output_->ErrorText()));
      written_ += id3v1.size();
    }
    // Closed before the VBR-header and ID3v2 writers, which open the file by its staging path.
    if (!staged.Close()) return EncoderResult::Failure(FileErrorLine(staged.ErrorText()));
    const EncoderEntryPoints* entries = library_->EntryPoints();
    // Without its header the reserved first frame stays empty: players then take the
    // stream for one of the first frame's rate and show a wrong length.
    if (settings_.WriteVBRHeader && settings_.EnableVBR && entries->writeVbrHeader != nullptr &&
        entries->writeVbrHeader(staged.stagingPath().c_str()) != BE_ERR_SUCCESSFUL) {
      return EncoderResult::Failure(FileErrorLine(text::kVbrHeaderFailed));
    }
    if (settings_.EnableID3V2) {
      // Checked afterwards by TaggedFileIsWhole, which compares the file's size and ending with
      // what was written.
      WriteId3v2Tag(staged.stagingPath(), job);
      if (!TaggedFileIsWhole(staged.stagingPath(), written_, settings_.EnableID3 ? &id3v1 : nullptr)) {
        RemoveTagWriterLeftovers(staged.stagingPath());
        return EncoderResult::Failure(FileErrorLine(text::kTagUpdateFailed));
      }
    }
    return EncoderResult::Success();
  }

  const Settings& settings_;
  const Mp3EncoderLibrary* library_;
  ConversionJob* job_ = nullptr;
  std::unique_ptr<EncoderStream> stream_;
  std::vector<int16_t> samples_;
  std::vector<uint8_t> mp3_;
  File* output_ = nullptr;
  uint64_t written_ = 0;  // bytes of the MP3 file so far
};

}  // namespace

int EncodeMp3(ConversionBatch& batch, const Mp3EncoderLibrary* library) {
  Mp3Encoder encoder(batch.settings, library);
  return EncodeWith(batch, encoder, kMp3Format);
}

JobStep Mp3EncodingStep(const Mp3EncoderLibrary* library) {
  // Captures the library pointer, which must stay valid for as long as the step can run.
  return [library](ConversionBatch& batch) { return EncodeMp3(batch, library); };
}

}  // namespace sonvarek

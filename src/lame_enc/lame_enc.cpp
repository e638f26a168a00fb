// The six entry points. Streams live in a table keyed by the handles handed out,
// so that a stale or made-up handle is refused instead of dereferenced.

#include "lame_enc/lame_enc.h"

#include <cstdarg>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/string_table.h"
#include "lame_enc/lame_config.h"
#include "lame_enc/vbr_header_file.h"

namespace lame_enc {
namespace {

constexpr uint8_t kDllMajorVersion = 1;
constexpr uint8_t kDllMinorVersion = 0;
constexpr uint8_t kReleaseDay = 10;
constexpr uint8_t kReleaseMonth = 12;
constexpr uint16_t kReleaseYear = 2026;

// Discards whatever libmp3lame reports. It is installed for errors, debug output and messages
// alike, so no stream prints anything.
void Silent(const char*, va_list) {}

// Gives a stream's flags back through lame_close when the last owner lets go, including on
// beInitStream's early returns.
struct LameCloser {
  void operator()(lame_global_flags* flags) const { lame_close(flags); }
};
using LameFlags = std::unique_ptr<lame_global_flags, LameCloser>;

// One encoder's state. Shared ownership lets an encode or flush that already found the stream keep
// using it while beCloseStream removes it from the table.
struct Stream {
  LameFlags flags;
  // 1 selects lame_encode_buffer in beEncodeChunk; any other value selects the interleaved call.
  int channels = 2;
  // The most int16 values one beEncodeChunk call takes, over all channels. For example, a
  // 1152-sample frame in stereo gives 2304.
  uint32_t samplesPerChunk = 0;
  uint32_t bufferSize = 0;
};

class StreamTable {
 public:
  // Each Add takes the next number, counting up from 1, so a closed handle is not found again.
  HBE_STREAM Add(std::shared_ptr<Stream> stream) {
    std::lock_guard lock(mutex_);
    HBE_STREAM handle = next_++;
    streams_.emplace(handle, std::move(stream));
    return handle;
  }
  // Hands back a shared owner, so the stream stays alive for the caller's whole call even if
  // Remove runs meanwhile; unknown handles give nullptr.
  std::shared_ptr<Stream> Find(HBE_STREAM handle) {
    std::lock_guard lock(mutex_);
    auto found = streams_.find(handle);
    return found == streams_.end() ? nullptr : found->second;
  }
  // True only when the handle was in the table. The encoder is closed once the last shared owner
  // also drops it.
  bool Remove(HBE_STREAM handle) {
    std::lock_guard lock(mutex_);
    return streams_.erase(handle) == 1;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<HBE_STREAM, std::shared_ptr<Stream>> streams_;
  HBE_STREAM next_ = 1;
};

StreamTable& Streams() {
  // A function-local static is built on first use, once, even when several threads call at the
  // same time.
  static StreamTable table;
  return table;
}

// The Xing/LAME frame of the stream this thread flushed last; empty when it reserved
// none. The entry point that writes it names no stream, and streams encoded side by
// side on other threads must not hand it theirs.
thread_local std::vector<uint8_t> lastTagFrame;

// libmp3lame fills tables shared by all its streams while it sets one up.
std::mutex& SetUpMutex() {
  static std::mutex mutex;
  return mutex;
}

// libmp3lame's advice for the worst case of one call: 1.25 × samples per channel + 7200.
uint32_t BufferSizeFor(int samplesPerChannel) { return static_cast<uint32_t>(samplesPerChannel * 5 / 4 + 7200); }

// -1 is libmp3lame's code for an output buffer that is too small; every other negative code
// becomes a parameter error. outputBytes is written only on success.
BE_ERR ResultOf(int lameResult, uint32_t* outputBytes) {
  if (lameResult >= 0) {
    *outputBytes = static_cast<uint32_t>(lameResult);
    return BE_ERR_SUCCESSFUL;
  }
  return lameResult == -1 ? BE_ERR_BUFFER_TOO_SMALL : BE_ERR_INVALID_FORMAT_PARAMETERS;
}

// The first call, with no buffer, asks for the size; the second fills a vector of that size. An
// unset VBR tag flag or a size mismatch yields an empty frame.
std::vector<uint8_t> TagFrameOf(lame_t flags) {
  if (!lame_get_bWriteVbrTag(flags)) return {};
  size_t size = lame_get_lametag_frame(flags, nullptr, 0);
  std::vector<uint8_t> frame(size);
  if (size == 0 || lame_get_lametag_frame(flags, frame.data(), frame.size()) != size) return {};
  return frame;
}

}  // namespace
}  // namespace lame_enc

using namespace lame_enc;

extern "C" {

BE_ERR beInitStream(LameEncConfig* config, uint32_t* samples, uint32_t* bufferSize, HBE_STREAM* stream) {
  if (config == nullptr || samples == nullptr || bufferSize == nullptr || stream == nullptr) {
    return BE_ERR_INVALID_FORMAT_PARAMETERS;
  }
  // Held from lame_init through reading the frame size, and released before the table's own lock
  // is taken.
  std::unique_lock setUp(SetUpMutex());
  LameFlags flags(lame_init());
  // A null from lame_init is reported as running out of handles.
  if (!flags) return BE_ERR_NO_MORE_HANDLES;
  lame_set_errorf(flags.get(), Silent);
  lame_set_debugf(flags.get(), Silent);
  lame_set_msgf(flags.get(), Silent);
  // On failure the flags close here through LameCloser, and no handle is issued.
  if (BE_ERR result = ApplyConfig(flags.get(), *config); result != BE_ERR_SUCCESSFUL) return result;

  auto opened = std::make_shared<Stream>();
  const int frameSize = lame_get_framesize(flags.get());
  opened->channels = ChannelsOf(*config);
  opened->samplesPerChunk = static_cast<uint32_t>(frameSize * opened->channels);
  // Sized from samples per channel. For example, 1152 gives 1152 × 5 / 4 + 7200 = 8640 bytes.
  opened->bufferSize = BufferSizeFor(frameSize);
  opened->flags = std::move(flags);
  setUp.unlock();
  *samples = opened->samplesPerChunk;
  *bufferSize = opened->bufferSize;
  *stream = Streams().Add(std::move(opened));
  return BE_ERR_SUCCESSFUL;
}

// count is the total number of int16 values, channels interleaved.
BE_ERR beEncodeChunk(HBE_STREAM handle, uint32_t count, const int16_t* samples, uint8_t* output,
                     uint32_t* outputBytes) {
  std::shared_ptr<Stream> stream = Streams().Find(handle);
  if (!stream) return BE_ERR_INVALID_HANDLE;
  if ((count > 0 && samples == nullptr) || output == nullptr || outputBytes == nullptr) {
    return BE_ERR_INVALID_FORMAT_PARAMETERS;
  }
  // More samples than one chunk could need more output than bufferSize, so they are refused before
  // libmp3lame runs.
  if (count > stream->samplesPerChunk) return BE_ERR_BUFFER_TOO_SMALL;
  const int size = static_cast<int>(stream->bufferSize);
  int result = 0;
  if (stream->channels == 1) {
    // The same buffer goes in as both the left and the right input.
    result = lame_encode_buffer(stream->flags.get(), samples, samples, static_cast<int>(count), output, size);
  } else {
    // libmp3lame only reads the interleaved samples; its prototype lacks the const.
    result = lame_encode_buffer_interleaved(stream->flags.get(), const_cast<int16_t*>(samples),
                                            static_cast<int>(count / 2), output, size);
  }
  return ResultOf(result, outputBytes);
}

// The stream stays in the table after the flush; beCloseStream still has to remove it.
BE_ERR beDeinitStream(HBE_STREAM handle, uint8_t* output, uint32_t* outputBytes) {
  std::shared_ptr<Stream> stream = Streams().Find(handle);
  if (!stream) return BE_ERR_INVALID_HANDLE;
  if (output == nullptr || outputBytes == nullptr) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  int result = lame_encode_flush(stream->flags.get(), output, static_cast<int>(stream->bufferSize));
  // Only a successful flush replaces this thread's tag frame. A failed flush leaves whatever an
  // earlier flush on the thread stored.
  if (result >= 0) lastTagFrame = TagFrameOf(stream->flags.get());
  return ResultOf(result, outputBytes);
}

BE_ERR beCloseStream(HBE_STREAM handle) { return Streams().Remove(handle) ? BE_ERR_SUCCESSFUL : BE_ERR_INVALID_HANDLE; }

void beVersion(LameEncVersion* version) {
  if (version == nullptr) return;
  // Zeroing first leaves the MMX field 0 on other processors and keeps zHomepage terminated, since
  // strncpy copies at most its size minus one.
  std::memset(version, 0, sizeof *version);
  lame_version_t engine{};
  get_lame_version_numerical(&engine);
  version->byDLLMajorVersion = kDllMajorVersion;
  version->byDLLMinorVersion = kDllMinorVersion;
  version->byMajorVersion = static_cast<uint8_t>(engine.major);
  version->byMinorVersion = static_cast<uint8_t>(engine.minor);
  version->byDay = kReleaseDay;
  version->byMonth = kReleaseMonth;
  version->wYear = kReleaseYear;
  std::strncpy(version->zHomepage, sonvarek::text::kHomePage, sizeof version->zHomepage - 1);
  version->byAlphaLevel = static_cast<uint8_t>(engine.alpha);
  version->byBetaLevel = static_cast<uint8_t>(engine.beta);
#if defined(__x86_64__) || defined(__i386__)
  // __builtin_cpu_supports is a GCC/Clang builtin that checks the running processor.
  version->byMMXEnabled = __builtin_cpu_supports("mmx") ? 1 : 0;
#endif
}

BE_ERR beWriteVBRHeader(const char* path) {
  // Refused until a flush on this thread has produced a tag frame. The frame is kept afterwards,
  // so calling again writes the same one.
  if (lastTagFrame.empty()) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  return WriteTagFrameIntoFile(path, lastTagFrame);
}

}  // extern "C"

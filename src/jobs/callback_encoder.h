#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "jobs/encoded_output.h"
#include "jobs/encoder.h"

namespace sonvarek {

// What the encoders share whose codec library takes whole frames of integer samples
// and hands its bytes back through callbacks (FLAC, Opus): the input's layout, the
// staged output behind an EncodedOutput and the source's name for the log lines.
// A derived encoder deletes its library state before this part goes, so that the
// library's last callbacks still find the output (detached, they write nothing).
class CallbackEncoder : public Encoder {
 public:
  explicit CallbackEncoder(const Settings& settings) : settings_(settings) {}

  size_t BlockBytes() const override { return kFramesPerBlock * FrameBytes(); }
  // Attaches the staged output: what the library wrote while it was set up goes first.
  EncoderResult Start(StagedFile& output) override;

 protected:
  // Large reads keep the frame's own work per block out of the profile.
  static constexpr size_t kFramesPerBlock = 16384;

  // Takes the input's layout and the job's name, before the library is set up.
  void TakeLayout(const WavHeader& format, const ConversionJob& job);
  size_t FrameBytes() const { return size_t{channels_} * bytesPerSample_; }
  // The whole frames in `bytes`: the bytes of a partial frame at the end are dropped.
  size_t WholeFrames(size_t bytes) const { return bytes / FrameBytes(); }
  // A failed write shows as the file's error, whatever the library made of it.
  bool OutputFailed() const { return !output_.ErrorText().empty(); }
  EncoderResult OutputFailure() const;
  // Writes what waits and closes the staged output.
  EncoderResult CloseOutput(StagedFile& output);

  const Settings& settings_;
  std::string sourceName_;
  uint32_t channels_ = 2;
  uint32_t bytesPerSample_ = 2;
  EncodedOutput output_;
};

// A little-endian sample of 16 or 24 bits as an integer of that range.
inline int32_t Sample16(const uint8_t* bytes) { return static_cast<int16_t>(bytes[0] | bytes[1] << 8); }
inline int32_t Sample24(const uint8_t* bytes) {
  const auto word = static_cast<uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16);
  return static_cast<int32_t>(word << 8) >> 8;
}

}  // namespace sonvarek

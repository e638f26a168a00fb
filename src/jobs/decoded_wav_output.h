#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jobs/conversion_batch.h"
#include "jobs/wav_file.h"
#include "jobs/wav_normalizer.h"
#include "platform/staged_file.h"
#include "platform/ticks.h"

namespace sonvarek {

// The start every decoding shares: the "Decode file" line and the batch window's caption.
void AnnounceDecoding(const std::string& input, DecoderCode decoder, ConversionBatch& batch);

// A decoding's poll of the cancel event: when it is set, logs "User canceled.", sets the
// batch's `cancelled` and returns true; the decoding then returns 1 without naming its output.
bool DecodingCancelled(ConversionBatch& batch);

// Progress is posted once every so many blocks of a decoder's output (MPEG frames, FLAC
// frames, reads of Ogg pages).
inline constexpr int64_t kBlocksPerProgress = 30;

// How a decoded file's samples lie in its WAV file.
struct PcmLayout {
  uint16_t formatTag = 1;  // 1 PCM, 7 mu-law
  uint16_t channels = 2;
  uint32_t rate = 44100;
  uint16_t bits = 16;      // 8 unsigned, 16, 24 or 32 signed, little-endian
};

// The WAV file a decoding writes, from the staged file to its final name: the PCM is gathered
// in one buffer that goes to the file whenever it is nearly full, so memory stays flat
// whatever the input's length. Every failure is logged here, with the decoding's own lines
// ("Can't open output file", "File write error."). The file takes its name only in Finish;
// an output destroyed before that (a failure, a cancel) leaves nothing under the name.
//
// The batch's loudness meter, when it has one, is started for the layout and measures
// every sample on its way; an empty `output` writes no file at all (a measurement only:
// no size limit, no Normalize scaling). A layout the meter cannot take fails the decoding.
class DecodedWavOutput {
 public:
  // The buffer always has this much room after Add: one MPEG frame (4608 bytes) and more.
  static constexpr size_t kMinimumRoom = 5000;

  DecodedWavOutput(const std::string& input, const std::string& output, ConversionBatch& batch)
      : input_(input), output_(output), batch_(batch) {}

  // Makes the staged file and the buffer; false after the log line (the input itself as the
  // output, a file that cannot be made, no memory).
  bool Create();
  // Writes the header for `layout` at the start of the file; false after the log line.
  bool Start(const PcmLayout& layout);

  // Where the next PCM bytes go, and how many fit there (at least kMinimumRoom).
  uint8_t* Room() { return pcm_.data() + fill_; }
  size_t RoomBytes() const { return pcm_.size() - fill_; }
  // Takes `bytes` more PCM written at Room(). False after the log line once the file took a
  // write only in part or would outgrow a WAV file's 4 GiB; nothing more is written then.
  bool Add(size_t bytes);

  // Progress of the decoding, for the batch window, with the time since the decoding began.
  void PostProgress(int64_t thousandths) const;

  // The end of a decoding that went through: the rest of the PCM, the header with the
  // lengths, progress 1000, the `okFormat` line, the Normalize setting's scaling, the name.
  // Returns the step's result: 1, also after a cancel while scaling; 0 after a failure.
  int Finish(const char* okFormat);

 private:
  bool WriteHeader(uint32_t dataBytes);
  bool Flush();
  int Fail(const char* format);

  const std::string& input_;
  const std::string& output_;
  ConversionBatch& batch_;
  SteadyClock::time_point start_ = SteadyClock::now();
  StagedFile staged_;
  PcmLayout layout_;
  std::vector<uint8_t> pcm_;
  size_t fill_ = 0;
  uint64_t written_ = 0;      // PCM bytes in the file
  bool writeFailed_ = false;  // nothing more is written after a failed write
  bool measureOnly_ = false;  // no file: the PCM goes to the loudness meter only
  PeakMeter peak_;
  bool measurePeak_ = false;
};

}  // namespace sonvarek

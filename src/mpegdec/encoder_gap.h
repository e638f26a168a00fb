#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "mpegdec/mpeg_header.h"

namespace sonvarek::mpegdec {

// The synthesis filter bank's own delay in samples: the decoded stream runs this far behind
// the encoder's input.
inline constexpr int64_t kDecoderDelaySamples = 529;

// What a Xing/Info frame tells about the stream's ends: the frame count of its "frames" field,
// and the encoder delay and padding of the LAME extension that follows the Xing fields (both 0
// when there is none).
struct EncoderGap {
  int64_t frames = 0;
  int32_t delay = 0;
  int32_t padding = 0;
};

// The gap fields of the Xing/Info frame `frame` (`available` bytes of it, `header` its header):
// nothing when it is no such frame (the tag not right after the side information, or a
// non-zero byte between the header's first two side-information bytes and the tag) or when
// it carries no frame count. Every field is read only where the frame holds it; the LAME
// extension counts when its first byte is not 0 and its 24 bytes are there.
std::optional<EncoderGap> ReadEncoderGap(const uint8_t* frame, size_t available, const MpegHeader& header);

// The samples a gapless decoding keeps, in positions of the decoded stream (per channel,
// 0 at the first sample of the first audio frame): from `begin` on, except the padding
// [paddingStart, announcedEnd) at the end of the frames the Info frame counted. Samples after
// announcedEnd (frames beyond the count: a stream joined to another) are kept, and a stream
// shorter than announced simply ends.
struct GaplessWindow {
  int64_t begin = 0;
  int64_t paddingStart = 0;
  int64_t announcedEnd = 0;

  bool Keeps(int64_t position) const {
    return position >= begin && (position < paddingStart || position >= announcedEnd);
  }
};

// The window for `gap` in a stream of `samplesPerFrame` samples a frame: the encoder delay
// and the decoder's delay are cut at the start, and the padding less the decoder's delay at
// the announced end.
GaplessWindow GaplessWindowFor(const EncoderGap& gap, int32_t samplesPerFrame);

// Samples a Layer III frame with `header` decodes to, per channel.
int32_t Layer3SamplesPerFrame(const MpegHeader& header);

// Keeps, in place, the samples of `pcm` (`count` samples of `sampleBytes` bytes each, the
// first at stream position `position`) that `window` keeps, moved together at the start;
// returns how many.
size_t KeepWindowSamples(uint8_t* pcm, size_t count, size_t sampleBytes, int64_t position,
                         const GaplessWindow& window);

}  // namespace sonvarek::mpegdec

/*
 * Reads the frame count, encoder delay and padding that a Xing/Info frame carries, and turns them
 * into the range of decoded sample positions a gapless decode keeps. ReadEncoderGap steps over
 * whichever optional Xing fields the flags announce to reach the LAME extension. GaplessWindowFor
 * shifts those numbers by the decoder's own delay. KeepWindowSamples then compacts each decoded
 * block down to the samples that window keeps.
 */
#include "mpegdec/encoder_gap.h"

#include <algorithm>
#include <cstring>

namespace sonvarek::mpegdec {
namespace {

uint32_t BigEndian32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// The Xing fields that may stand between the flags and the LAME extension, by flag bit.
constexpr uint32_t kFramesFlag = 1;
constexpr uint32_t kBytesFlag = 2;
constexpr uint32_t kTocFlag = 4;
constexpr uint32_t kQualityFlag = 8;
constexpr size_t kLameExtensionBytes = 24;  // up to the delay and padding fields
constexpr size_t kLameDelayOffset = 21;

}  // namespace

std::optional<EncoderGap> ReadEncoderGap(const uint8_t* frame, size_t available, const MpegHeader& header) {
  // The tag follows the 4 header bytes and the side information. With 32 bytes of side
  // information, for example, the tag starts at byte 36.
  const size_t tag = 4 + static_cast<size_t>(HeaderLayer3SideInfoBytes(header));
  // Eight bytes are needed for the tag name and the 4-byte flags word after it.
  if (available < tag + 8) return std::nullopt;
  // An audio frame's side information is not all zero; an Info frame's is, apart from its
  // first two bytes.
  if (std::any_of(frame + 6, frame + tag, [](uint8_t byte) { return byte != 0; })) return std::nullopt;
  if (std::memcmp(frame + tag, "Xing", 4) != 0 && std::memcmp(frame + tag, "Info", 4) != 0) return std::nullopt;
  const uint32_t flags = BigEndian32(frame + tag + 4);
  size_t at = tag + 8;
  // A frame without a frame count yields no gap at all, since GaplessWindowFor cannot place the
  // padding without it.
  if ((flags & kFramesFlag) == 0 || available < at + 4) return std::nullopt;
  EncoderGap gap;
  gap.frames = BigEndian32(frame + at);
  at += 4;
  if (gap.frames == 0) return std::nullopt;
  // Each field the flags announce is stepped over in this order. If the frame ends inside one, the
  // gap comes back with delay and padding left at 0.
  for (const auto& [flag, bytes] : {std::pair{kBytesFlag, 4u}, std::pair{kTocFlag, 100u}, std::pair{kQualityFlag, 4u}}) {
    if ((flags & flag) == 0) continue;
    if (available < at + bytes) return gap;
    at += bytes;
  }
  if (available < at + kLameExtensionBytes || frame[at] == 0) return gap;
  const uint8_t* fields = frame + at + kLameDelayOffset;
  // Two 12-bit values share three bytes. For example, bytes 0x24 0x02 0x40 give delay 0x240 = 576
  // and padding 0x240 = 576.
  gap.delay = fields[0] << 4 | fields[1] >> 4;
  gap.padding = (fields[1] & 0x0F) << 8 | fields[2];
  return gap;
}

GaplessWindow GaplessWindowFor(const EncoderGap& gap, int32_t samplesPerFrame) {
  GaplessWindow window;
  // Example: delay 576, 100 frames of 1152 samples, padding 576 give begin 1105, announcedEnd
  // 115200 and paddingStart 115200 − 576 + 529 = 115153.
  window.begin = gap.delay + kDecoderDelaySamples;
  window.announcedEnd = gap.frames * samplesPerFrame;
  window.paddingStart = window.announcedEnd - gap.padding + kDecoderDelaySamples;
  return window;
}

int32_t Layer3SamplesPerFrame(const MpegHeader& header) { return header.id == 1 ? 1152 : 576; }

size_t KeepWindowSamples(uint8_t* pcm, size_t count, size_t sampleBytes, int64_t position,
                         const GaplessWindow& window) {
  const auto end = position + static_cast<int64_t>(count);
  // When the whole block lies past begin and wholly before the padding or wholly after
  // announcedEnd, every sample is kept and nothing moves.
  if (position >= window.begin && (end <= window.paddingStart || position >= window.announcedEnd)) return count;
  size_t kept = 0;
  size_t run = 0;  // the start of a run of kept samples
  // The loop runs to i == count so the last run of kept samples is moved too. memmove is used
  // because source and destination may overlap.
  for (size_t i = 0; i <= count; ++i) {
    if (i < count && window.Keeps(position + static_cast<int64_t>(i))) continue;
    if (i > run) {
      if (kept != run) std::memmove(pcm + kept * sampleBytes, pcm + run * sampleBytes, (i - run) * sampleBytes);
      kept += i - run;
    }
    run = i + 1;
  }
  return kept;
}

}  // namespace sonvarek::mpegdec

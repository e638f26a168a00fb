// A file of any bytes decoded to WAV by the decode step, which picks its decoder (FLAC, Ogg
// Vorbis, Opus, MPEG) by the file's first bytes.
#include "fuzz_files.h"
#include "fuzz_harness.h"
#include "jobs/decoding_step.h"

namespace sonvarek::fuzz {

void FuzzAudioDecoding(const uint8_t* data, size_t size) {
  const std::string input = WriteScratchFile("decode.in", data, size);
  DecodeBatch decode(input);
  Mp3DecodingOptions mp3;
  mp3.gapless = true;

  const int result = DecodeAudioFile(input, decode.output, mp3, decode.batch);
  FUZZ_CHECK(!decode.batch.cancelled);
  // Every failure leaves no file behind; the WAV file is whole, in a layout WAV names.
  const std::optional<WavHeader> header = CheckDecodedWav(result, decode.output);
  if (!header) return;
  const uint16_t bits = header->bitsPerSample;
  FUZZ_CHECK(bits == 8 || bits == 16 || bits == 24 || bits == 32);
  FUZZ_CHECK(header->samplesPerSecond > 0 && header->bytesPerSecond == header->samplesPerSecond * header->blockAlign);
}

}  // namespace sonvarek::fuzz

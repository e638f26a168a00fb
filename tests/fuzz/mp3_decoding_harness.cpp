// An MPEG audio file of any bytes decoded to WAV by the decoding job.
#include "fuzz_files.h"
#include "fuzz_harness.h"
#include "jobs/mp3_decoding_step.h"
#include "mpegdec/decoder.h"

namespace sonvarek::fuzz {

void FuzzMp3Decoding(const uint8_t* data, size_t size) {
  if (size < 1) return;
  // The first byte picks the decoder variant and its options; the rest is the file.
  const uint8_t options = data[0];
  const std::string input = WriteScratchFile("decode.mp3", data + 1, size - 1);
  DecodeBatch decode(input);
  ConversionBatch& batch = decode.batch;
  batch.settings.Normalize = (options >> 7) & 1;
  Mp3DecodingOptions decoding;
  decoding.reduction = options & 3;
  decoding.integer = ((options >> 2) & 1) != 0;
  decoding.eightKhz = ((options >> 3) & 1) != 0;
  // Bits 4-6: the 8 kHz output kind, or the channels and 8-bit output at full rate.
  decoding.convertCode = decoding.eightKhz ? (options >> 4) & 7
                                           : ((options >> 4) & 3) | ((options & 0x40) ? mpegdec::kConvertEightBit : 0);
  decoding.frequencyLimit = decoding.reduction == 3 ? 4000 : 24000;
  decoding.gapless = (options & 0x20) != 0;

  const int result = DecodeMp3File(input, decode.output, decoding, batch);
  FUZZ_CHECK(!batch.cancelled);
  // Every failure leaves no file behind; the WAV file is whole, of 8-bit or 16-bit samples.
  const std::optional<WavHeader> header = CheckDecodedWav(result, decode.output);
  if (header) FUZZ_CHECK(header->bitsPerSample == 8 || header->bitsPerSample == 16);
}

}  // namespace sonvarek::fuzz

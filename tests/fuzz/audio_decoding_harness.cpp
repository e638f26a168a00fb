// A file of any bytes decoded to WAV by the decode step, which picks its decoder (FLAC, Ogg
// Vorbis, Opus, MPEG) by the file's first bytes.
#include <array>
#include <cstring>
#include <filesystem>

#include "fuzz_files.h"
#include "fuzz_harness.h"
#include "jobs/decoding_step.h"
#include "jobs/wav_file.h"
#include "platform/recording_message_sink.h"

namespace sonvarek::fuzz {

void FuzzAudioDecoding(const uint8_t* data, size_t size) {
  const std::string input = WriteScratchFile("decode.in", data, size);
  const std::string output = ScratchFolder() + "decoded.wav";
  std::filesystem::remove(output);

  RecordingMessageSink window;
  RecordingMessageSink main;
  ConversionBatch batch;
  batch.kind = BatchKind::Decode;
  batch.progressWindow = &window;
  batch.mainWindow = &main;
  batch.jobs.push_back(MakeFileJob(input));
  Mp3DecodingOptions mp3;
  mp3.gapless = true;

  const int result = DecodeAudioFile(input, output, mp3, batch);
  FUZZ_CHECK(!batch.cancelled);
  if (result == 0) {
    // Every failure leaves no file behind.
    FUZZ_CHECK(!std::filesystem::exists(output));
    return;
  }
  FUZZ_CHECK(result == 1);
  // The WAV file is whole: its header describes exactly the whole sample frames after it.
  const std::string wav = ReadWholeFile(output);
  FUZZ_CHECK(wav.size() >= kWavHeaderSize);
  std::array<uint8_t, kWavHeaderSize> bytes{};
  std::memcpy(bytes.data(), wav.data(), kWavHeaderSize);
  const WavHeader header = ParseWavHeader(bytes);
  FUZZ_CHECK(header.dataSize == wav.size() - kWavHeaderSize && header.riffSize == header.dataSize + 36);
  const uint16_t bits = header.bitsPerSample;
  FUZZ_CHECK(bits == 8 || bits == 16 || bits == 24 || bits == 32);
  FUZZ_CHECK(header.channels >= 1 && header.blockAlign == header.channels * bits / 8);
  FUZZ_CHECK(header.samplesPerSecond > 0 && header.bytesPerSecond == header.samplesPerSecond * header.blockAlign);
  FUZZ_CHECK(header.dataSize % header.blockAlign == 0);
}

}  // namespace sonvarek::fuzz

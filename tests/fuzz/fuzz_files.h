#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "jobs/conversion_batch.h"
#include "jobs/wav_file.h"
#include "platform/recording_message_sink.h"

namespace sonvarek::fuzz {

// A folder of the process's own for the files the harnesses read and write, made on
// first use and removed at exit, with a trailing '/'.
const std::string& ScratchFolder();

// Writes `size` bytes to `name` in the scratch folder; its path.
std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size);
std::string ReadWholeFile(const std::string& path);
// Removes every file of the folder (the scratch folder's outputs between inputs).
void EmptyFolder(const std::string& folder);

// A decode batch of the one file `input`, its windows recorded, its output `output`: the
// scratch folder's "decoded.wav", removed first.
struct DecodeBatch {
  explicit DecodeBatch(const std::string& input);
  DecodeBatch(const DecodeBatch&) = delete;
  DecodeBatch& operator=(const DecodeBatch&) = delete;

  RecordingMessageSink window;
  RecordingMessageSink main;
  ConversionBatch batch;
  std::string output;
};

// What a decoding with `result` left at `output`: after a failure (0) no file, checked, and
// nothing; after success (1) the WAV file's header, checked to describe exactly the whole
// sample frames that follow it.
std::optional<WavHeader> CheckDecodedWav(int result, const std::string& output);

}  // namespace sonvarek::fuzz

/*
 * Measures the loudness of a list of files on several threads by decoding each one into its own
 * meter without writing any output. Each file gets a private Decode batch that shares only the
 * settings and the cancel event, and a shared atomic counter hands each index to one thread.
 * ReplayGainRefusal says why a path cannot be measured at all, and AlbumOf combines the track
 * meters.
 */
#include "jobs/file_loudness.h"

#include <algorithm>
#include <atomic>
#include <array>
#include <cstring>
#include <thread>

#include "core/string_table.h"
#include "jobs/audio_file_kind.h"
#include "jobs/conversion_batch.h"
#include "jobs/decoding_step.h"
#include "mpegdec/decoder.h"
#include "platform/core_count.h"
#include "platform/file.h"

namespace sonvarek {
namespace {

// Needs 12 whole bytes: a RIFF, RIFX or RF64 tag at offset 0 and WAVE at offset 8; a shorter file
// counts as not WAV.
bool IsWav(const std::string& path) {
  File file = File::Open(path, File::Mode::Read);
  std::array<char, 12> head{};
  if (file.Read(head.data(), head.size()) != static_cast<int64_t>(head.size())) return false;
  const bool riff = std::memcmp(head.data(), "RIFF", 4) == 0 || std::memcmp(head.data(), "RIFX", 4) == 0 ||
                    std::memcmp(head.data(), "RF64", 4) == 0;
  return riff && std::memcmp(head.data() + 8, "WAVE", 4) == 0;
}

void Measure(FileLoudness& file, const Settings& settings, const std::shared_ptr<ManualResetEvent>& cancel) {
  ConversionBatch batch;
  batch.kind = BatchKind::Decode;
  batch.settings = settings;
  batch.cancelEvent = cancel;
  batch.loudness = &file.meter;
  // The full-band limit keeps MP3 decoding from cutting any frequencies out of what is measured.
  const Mp3DecodingOptions mp3 = Mp3StepOptions(mpegdec::kFullBandLimit, settings);
  // The empty output makes DecodedWavOutput measure only, and a failure's reason comes from the
  // lines the batch logged.
  if (DecodeAudioFile(file.path, "", mp3, batch) == 0) {
    file.failure = batch.FailureReason();
  } else if (batch.cancelled) {
    file.cancelled = true;
  } else {
    file.track = file.meter.Result();
    if (!file.track) file.failure = text::kReplayGainNotMeasured;
  }
}

size_t Workers(const Settings& settings, size_t files) {
  // For example, EncoderThreads 0 on 8 usable cores with 3 files gives 3 workers; an empty list
  // still gives 1.
  const size_t asked = settings.EncoderThreads > 0 ? static_cast<size_t>(settings.EncoderThreads) : UsableCoreCount();
  return std::max<size_t>(1, std::min(asked, files));
}

}  // namespace

std::string ReplayGainRefusal(const std::string& path) {
  File file = File::Open(path, File::Mode::Read);
  if (!file.IsOpen()) return file.NotRegular() ? text::kReplayGainNotAFile : file.ErrorText();
  file.Close();
  if (IsWav(path)) return text::kReplayGainWavFile;
  if (AudioFileKindOf(path) == AudioFileKind::OggOther) return text::kReplayGainOtherOgg;
  return {};
}

std::vector<FileLoudness> MeasureFiles(const std::vector<std::string>& paths, const Settings& settings,
                                       const std::shared_ptr<ManualResetEvent>& cancel) {
  std::vector<FileLoudness> files(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) files[i].path = paths[i];
  std::atomic<size_t> next{0};
  auto work = [&] {
    // Each index is taken once across all threads; after a cancel, the remaining files are marked
    // cancelled without being decoded.
    for (size_t i = next++; i < files.size(); i = next++) {
      if (cancel->IsSet()) {
        files[i].cancelled = true;
        continue;
      }
      Measure(files[i], settings, cancel);
    }
  };
  std::vector<std::jthread> workers;
  // work also runs on the calling thread, so one thread fewer than the worker count is started.
  for (size_t i = 1; i < Workers(settings, files.size()); ++i) workers.emplace_back(work);
  work();
  return files;
}

std::optional<Loudness> AlbumOf(const std::vector<FileLoudness>& files) {
  std::vector<const LoudnessMeter*> meters;
  for (const FileLoudness& file : files) {
    // Any file without a track result leaves the album unmeasured.
    if (!file.track) return std::nullopt;
    meters.push_back(&file.meter);
  }
  return AlbumLoudness(meters);
}

}  // namespace sonvarek

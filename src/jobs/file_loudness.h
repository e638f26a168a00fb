#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/settings.h"
#include "jobs/loudness_meter.h"
#include "platform/manual_reset_event.h"

namespace sonvarek {

// Why a file cannot take ReplayGain tags, found before anything is decoded, or empty:
// one that cannot be opened or is no regular file, a WAV file (RIFF/WAVE: no tags of
// that kind), an Ogg stream of a codec we do not decode. Anything else is for the
// decoders to accept (an MP3 without a frame fails there).
std::string ReplayGainRefusal(const std::string& path);

// One file's measurement. `track` is set once the file was decoded to its end;
// otherwise `failure` says why (the decoder's line), or `cancelled` is set.
struct FileLoudness {
  std::string path;
  LoudnessMeter meter;
  std::optional<Loudness> track;
  std::string failure;
  bool cancelled = false;
};

// Measures `paths` through the program's own decoders (DecodeAudioFile, MP3 at full rate,
// gapless as `settings` say), without writing any file, up to EncoderThreads files at a
// time (0: one per usable core). `cancel` is polled as a decoding polls it; after it is
// set, files not yet begun are left cancelled. Returns once every worker ended, in the
// order of `paths`.
std::vector<FileLoudness> MeasureFiles(const std::vector<std::string>& paths, const Settings& settings,
                                       const std::shared_ptr<ManualResetEvent>& cancel);

// The album of files that were all measured: their meters as one programme.
std::optional<Loudness> AlbumOf(const std::vector<FileLoudness>& files);

}  // namespace sonvarek

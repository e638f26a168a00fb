#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/settings.h"

namespace sonvarek {

// How a ReplayGain run over files ended.
enum class ReplayGainEnd {
  Written,        // every file has its new tags
  Refused,        // a file was refused before anything was decoded; nothing changed
  NotMeasured,    // a file could not be decoded or measured; nothing changed
  Cancelled,      // the user cancelled: before the writing nothing changed, during it
                  // the files already done have their new tags and the others their old
  NotAllWritten,  // some files could not be rewritten and are as they were
};

// One file's part, as the user reads it: its gain ("-3.40 dB", or that it is silent) and
// peak once measured, and why it was refused, not measured or not rewritten.
struct ReplayGainFileReport {
  std::string path;
  std::string gain;
  std::string peak;
  std::string problem;
  bool written = false;
};

struct ReplayGainReport {
  ReplayGainEnd end = ReplayGainEnd::Refused;
  std::vector<ReplayGainFileReport> files;
  std::string albumGain;  // once every file was measured
  std::string albumPeak;
};

// Measures `files` (MP3, FLAC, Ogg Vorbis and Opus, by content, through the program's
// own decoders, several at a time as EncoderThreads says) as one album and writes each
// file's ReplayGain tags, track and album, one file after the other, each whole or not
// at all. Nothing is written unless every file was accepted and measured. `interrupted`
// is polled while measuring (the decoders' cancel) and before each file is rewritten;
// `measuring`, when given, is called once the files were accepted, before decoding.
ReplayGainReport RunReplayGain(const std::vector<std::string>& files, const Settings& settings,
                               const std::function<bool()>& interrupted,
                               const std::function<void()>& measuring = {});

}  // namespace sonvarek

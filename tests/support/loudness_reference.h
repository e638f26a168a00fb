#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace sonvarek::test {

// Loudness and sample peak as ffmpeg measures them (its own BS.1770 meter and its
// own decoders), for checking ours; several files are joined into one programme.
struct ReferenceLoudness {
  double lufs = 0.0;
  double peak = 0.0;
  bool ok = false;
};

inline double LastValue(const std::string& out, const std::string& key) {
  const size_t at = out.rfind(key + "=");
  if (at == std::string::npos) return NAN;
  return std::stod(out.substr(at + key.size() + 1));
}

inline ReferenceLoudness FfmpegLoudness(const std::vector<std::string>& files) {
  std::string command = "ffmpeg -hide_banner -nostats -v error";
  std::string inputs;
  for (size_t i = 0; i < files.size(); ++i) {
    command += " -i " + ShellQuoted(files[i]);
    inputs += "[" + std::to_string(i) + ":a]";
  }
  command += " -filter_complex '" + inputs + "concat=n=" + std::to_string(files.size()) +
             ":v=0:a=1,ebur128=metadata=1,astats=metadata=1:measure_perchannel=none:measure_overall=Peak_level,"
             "ametadata=mode=print:file=-' -f null - 2>/dev/null";
  const ProgramResult run = RunProgram(command);
  ReferenceLoudness result;
  result.lufs = LastValue(run.out, "lavfi.r128.I");
  result.peak = std::pow(10.0, LastValue(run.out, "lavfi.astats.Overall.Peak_level") / 20.0);
  result.ok = run.status == 0 && std::isfinite(result.lufs) && std::isfinite(result.peak);
  return result;
}

// The test signals: noise with much low end (brown), a flat-in-octaves one (pink), and
// a quiet sine pair (a different tone in each channel, far below full scale).
struct TestSignal {
  const char* name;
  const char* synth;  // sox's synth effect and volume
};
inline constexpr TestSignal kTestSignals[] = {
    {"pink", "synth 6 pinknoise vol 0.5"},
    {"sines", "synth 5 sine 440 sine 997 vol 0.03"},
    {"brown", "synth 7 brownnoise vol 0.6"},
};

// The album loudness as Debian's loudgain measures it: the tracks' gating blocks pooled,
// which a plain concatenation is not (its blocks across the joins are the tracks'
// mixtures). loudgain will not pool Opus with other formats, so every file is first
// decoded by ffmpeg to a float WAV file in `scratch`, at its own rate. Its peaks are true
// peaks; the album's sample peak is the largest of FfmpegLoudness's per file.
inline double LoudgainAlbumLufs(const std::vector<std::string>& files, const std::string& scratch) {
  std::string command = "loudgain -a -q -O";
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string wav = scratch + "/album-" + std::to_string(i) + ".wav";
    const std::string decode = "ffmpeg -v error -y -i " + ShellQuoted(files[i]) + " -c:a pcm_f32le " + ShellQuoted(wav);
    if (RunProgram(decode).status != 0) return NAN;
    command += " " + ShellQuoted(wav);
  }
  const ProgramResult run = RunProgram(command + " 2>/dev/null");
  const size_t at = run.out.find("\nAlbum\t");
  if (run.status != 0 || at == std::string::npos) return NAN;
  return std::stod(run.out.substr(at + 7));
}

inline double LargestPeak(const std::vector<std::string>& files) {
  double peak = 0.0;
  for (const std::string& file : files) peak = std::max(peak, FfmpegLoudness({file}).peak);
  return peak;
}

// Makes a WAV file of the signal; true when sox made it.
inline bool MakeSignal(const TestSignal& signal, const std::string& path, int bits = 16, int rate = 44100) {
  const std::string command = "sox -n -r " + std::to_string(rate) + " -c 2 -b " + std::to_string(bits) + " " +
                              ShellQuoted(path) + " " + signal.synth + " 2>&1";
  return RunProgram(command).status == 0;
}

}  // namespace sonvarek::test

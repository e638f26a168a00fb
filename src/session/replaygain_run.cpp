/*
 * Runs a ReplayGain pass over a list of files. Every path is first checked for refusal. Then all
 * files are measured on a worker thread while the calling thread polls `interrupted` and turns it
 * into the decoders' cancel event. Tags are written file by file only when every file yields a
 * track loudness and an album loudness can be formed. The report's `end` is set before each step
 * that may return early, so an early return already carries its outcome, and per-file results sit
 * at the same index as their input path.
 */
#include "session/replaygain_run.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "core/string_table.h"
#include "jobs/file_loudness.h"
#include "jobs/replaygain_tagging.h"

namespace sonvarek {
namespace {

// A cancel is passed on to the decoders at most about this long after `interrupted` turns true,
// and the loop may wait up to this long after measuring has finished.
constexpr auto kInterruptPoll = std::chrono::milliseconds(20);

// The measurement runs on workers of its own while this thread turns `interrupted`
// into the decoders' cancel.
std::vector<FileLoudness> MeasureUntilDone(const std::vector<std::string>& files, const Settings& settings,
                                           const std::function<bool()>& interrupted) {
  auto cancel = std::make_shared<ManualResetEvent>();
  std::vector<FileLoudness> measured;
  // Atomic because the worker writes it and this thread reads it; its store comes after the
  // assignment to `measured`, so `measured` is complete once the loop sees it.
  std::atomic<bool> done{false};
  // The lambda captures the locals by reference; the jthread joins when it is destroyed on return.
  std::jthread worker([&] {
    measured = MeasureFiles(files, settings, cancel);
    done = true;
  });
  while (!done) {
    if (interrupted()) cancel->Set();
    std::this_thread::sleep_for(kInterruptPoll);
  }
  return measured;
}

// A loudness for which ReplayGainText gives nothing is reported with the silent text instead.
std::string GainOf(const Loudness& loudness) { return ReplayGainText(loudness).value_or(text::kReplayGainSilent); }

// Every file is checked, even after a refusal, so each refused file gets its own problem text; an
// empty text means accepted.
bool AllAccepted(ReplayGainReport& report) {
  bool accepted = true;
  for (ReplayGainFileReport& file : report.files) {
    file.problem = ReplayGainRefusal(file.path);
    accepted = accepted && file.problem.empty();
  }
  return accepted;
}

// Relies on `measured` holding one entry per report file in the same order. A failure does not
// stop the loop, so every file gets either its gain and peak or its failure text.
bool AllMeasured(const std::vector<FileLoudness>& measured, ReplayGainReport& report) {
  bool all = true;
  for (size_t i = 0; i < measured.size(); ++i) {
    const FileLoudness& file = measured[i];
    if (file.track) {
      report.files[i].gain = GainOf(*file.track);
      report.files[i].peak = PeakText(*file.track);
    } else {
      report.files[i].problem = file.failure;
      all = false;
    }
  }
  return all;
}

}  // namespace

ReplayGainReport RunReplayGain(const std::vector<std::string>& files, const Settings& settings,
                               const std::function<bool()>& interrupted, const std::function<void()>& measuring) {
  ReplayGainReport report;
  // One entry per path, in input order, so index i matches measured[i] later.
  for (const std::string& path : files) report.files.push_back({path, {}, {}, {}, false});
  // A refusal returns with `end` left at its default, Refused.
  if (!AllAccepted(report)) return report;
  if (measuring) measuring();

  const std::vector<FileLoudness> measured = MeasureUntilDone(files, settings, interrupted);
  // `end` is set before the check so that a run interrupted while measuring returns Cancelled with
  // nothing written.
  report.end = ReplayGainEnd::Cancelled;
  if (interrupted()) return report;
  report.end = ReplayGainEnd::NotMeasured;
  const bool all = AllMeasured(measured, report);
  // AlbumOf is only asked when every file was measured; if it still gives nothing, the run ends as
  // NotMeasured.
  const std::optional<Loudness> album = all ? AlbumOf(measured) : std::nullopt;
  if (!album) return report;
  report.albumGain = GainOf(*album);
  report.albumPeak = PeakText(*album);

  report.end = ReplayGainEnd::Written;
  for (size_t i = 0; i < measured.size(); ++i) {
    // Checked before each file, so the files already written keep their new tags and the rest keep
    // their old ones.
    if (interrupted()) {
      report.end = ReplayGainEnd::Cancelled;
      return report;
    }
    // Every track is present here because AllMeasured returned true. A failed write does not stop
    // the loop; later files are still written and the run ends as NotAllWritten.
    report.files[i].problem = WriteReplayGainTags(measured[i].path, {*measured[i].track, album});
    report.files[i].written = report.files[i].problem.empty();
    if (!report.files[i].written) report.end = ReplayGainEnd::NotAllWritten;
  }
  return report;
}

}  // namespace sonvarek

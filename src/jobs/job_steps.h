#pragma once

#include "jobs/conversion_batch.h"

namespace sonvarek {

// How one job of a batch ended.
enum class JobOutcome { Done, Failed, Cancelled };

// The current job of a file batch (encode, decode or normalize), from its start
// message to the end of its step.
JobOutcome RunFileJob(ConversionBatch& batch, const StepTable& steps);

// The two halves of a rip's job: reading the current job's track from the drive (its
// start message, the track row selected, the extraction), then encoding it in the
// batch's format (nothing for WAV, which the extraction wrote as the output).
JobOutcome ReadRipTrack(ConversionBatch& batch, const StepTable& steps);
JobOutcome EncodeRipTrack(ConversionBatch& batch, const StepTable& steps);

// The CD side learns how the current track's job ended (nothing for a file batch).
void NoteTrackOutcome(ConversionBatch& batch, JobOutcome outcome);

// A rip's temporary WAV file is gone when its job ends, however it ends: after a failed
// encoding nobody would ever find it in the temporary folder.
class TemporaryWavOfJob {
 public:
  explicit TemporaryWavOfJob(ConversionBatch& batch) : batch_(batch) {}
  ~TemporaryWavOfJob();
  TemporaryWavOfJob(const TemporaryWavOfJob&) = delete;
  TemporaryWavOfJob& operator=(const TemporaryWavOfJob&) = delete;

 private:
  ConversionBatch& batch_;
};

}  // namespace sonvarek

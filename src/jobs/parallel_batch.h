#pragma once

#include <cstddef>

#include "jobs/conversion_batch.h"
#include "jobs/job_steps.h"

namespace sonvarek {

// How the jobs of a batch run side by side ended, for the worker's end of the batch.
enum class JobsEnd { AllDone, Failed, Cancelled };

// Runs the jobs of a file batch on `workers` threads, each job on a copy of the batch
// of its own (its messages marked, its log lines tagged with it). After a job fails or
// the user cancels, no further job starts; the jobs already running end as they would
// alone (a cancel stops them at their next block). The jobs' records, which jobs were
// done, the batch's failure and its cancel are in `batch` when this returns, and the
// log says which jobs were done when not all were.
JobsEnd RunFilesSideBySide(ConversionBatch& batch, const StepTable& steps, size_t workers);

// A rip as a pipeline: this thread reads the tracks from the drive, one after the
// other in the batch's order, while `encoders` threads encode the tracks read. At most
// `encoders` + 1 tracks are between their reading and the end of their encoding, each
// in its temporary WAV file, which goes when its job ends. After a failure no further
// track is read; the tracks read are encoded to their end.
JobsEnd RunRipPipeline(ConversionBatch& batch, const StepTable& steps, size_t encoders);

}  // namespace sonvarek

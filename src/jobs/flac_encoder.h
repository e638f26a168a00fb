#pragma once

#include "jobs/conversion_batch.h"

namespace sonvarek {

// The FLAC step of the batch's current job, through libFLAC: 16- or 24-bit PCM of one
// or two channels at any rate the format can describe, kept exactly, at the [FLAC]
// Level (0..8, anything else 5) and with libFLAC's decode-and-compare while encoding
// when Verify is on. The file holds STREAMINFO with the samples' count and MD5, the
// Vorbis comments of VorbisCommentsOf, the job's front cover as a PICTURE block, a
// seek table with a point every 10 seconds and padding for tags added later. It reads
// a rip's temporary WAV file or a file job's source, to the naming rule's path with
// ".flac" or the output folder + the source's name + ".flac" (see EncodeWith for the
// frame, its messages and results).
int EncodeFlac(ConversionBatch& batch);

// The step as the worker takes it.
JobStep FlacEncodingStep();

}  // namespace sonvarek

#pragma once

#include "jobs/conversion_batch.h"

namespace sonvarek {

// The Opus step of the batch's current job, through libopusenc: 16- or 24-bit PCM of
// one or two channels at 8000 to 192000 Hz, given to the library at its own rate
// (the library resamples to Opus's 48 kHz and records the pre-skip and the stream's
// end, so a decoder gives back the input's length), at the [Opus] Bitrate in kbit/s
// (6..510, anything else 160), unconstrained VBR at complexity 10 as opusenc encodes
// (an input without samples gives a stream of one silent sample).
// The stream carries the Vorbis comments of VorbisCommentsOf and the job's front cover
// as METADATA_BLOCK_PICTURE (a cover that is not a JPEG, PNG or GIF picture is left
// out). It reads a rip's temporary WAV file or a file job's source, to the naming
// rule's path with ".opus" or the output folder + the source's name + ".opus" (see
// EncodeWith for the frame, its messages and results).
int EncodeOpus(ConversionBatch& batch);

// The step as the worker takes it.
JobStep OpusEncodingStep();

}  // namespace sonvarek

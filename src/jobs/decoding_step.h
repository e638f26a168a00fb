#pragma once

#include <string>

#include "jobs/conversion_batch.h"
#include "jobs/mp3_decoding_step.h"

namespace sonvarek {

// Decodes `input` to the WAV file `output` with the decoder its first bytes call for
// (AudioFileKindOf), whatever its name: FLAC (native or in Ogg), Ogg Vorbis, Opus, and
// anything else as MPEG audio with `mp3` (DecodeMp3File). An Ogg stream of another codec
// logs "Bad or unsupported Ogg file." and returns 0. Each decoder's contract holds: 1 for a
// finished file or a cancel, 0 after a logged failure, no output but a whole one.
int DecodeAudioFile(const std::string& input, const std::string& output, const Mp3DecodingOptions& mp3,
                    ConversionBatch& batch);

// The decode step as the worker calls it: MP3 as Mp3DecodingStep decodes it, the other
// formats whole.
DecodeStep DecodingStep();

}  // namespace sonvarek

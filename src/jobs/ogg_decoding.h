#pragma once

#include <string>

#include "jobs/conversion_batch.h"

namespace sonvarek {

// The Ogg Vorbis file `input` becomes the WAV file `output`: libvorbisfile's 16-bit samples
// (ov_read, as oggdec writes them) at the stream's rate, mono or stereo. A chained file must
// keep its rate and channels in every link. A file libvorbisfile cannot open or read (no
// Vorbis stream, a bad link), of more than two channels, or whose later link changes the
// layout logs "Bad or unsupported Ogg Vorbis file." and returns 0, with no output; a hole in
// the data (lost pages) is stepped over, as oggdec does. Otherwise logs "Decode Ogg Vorbis
// file OK!" and returns 1. Progress, the cancel, the Normalize setting and every other line
// are as for DecodeMp3File.
int DecodeOggVorbisFile(const std::string& input, const std::string& output, ConversionBatch& batch);

// The Opus file `input` becomes the 48 kHz WAV file `output` through libopusfile, with the
// pre-skip and the end trimming applied and the header's output gain, its float samples
// soft-clipped and rounded to 16 bits without dither (as opusdec --no-dither writes them):
// mono when every link is mono, else stereo (more channels are downmixed as
// op_read_float_stereo and opusdec --force-stereo do). Failures and holes
// are handled as for Ogg Vorbis, with "Bad or unsupported Opus file."; success logs "Decode
// Opus file OK!".
int DecodeOpusFile(const std::string& input, const std::string& output, ConversionBatch& batch);

}  // namespace sonvarek

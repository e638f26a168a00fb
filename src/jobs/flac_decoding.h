#pragma once

#include <string>

#include "jobs/conversion_batch.h"

namespace sonvarek {

// Where the FLAC stream lies: a native FLAC file, or FLAC packets in an Ogg stream.
enum class FlacContainer { Native, Ogg };

// The FLAC file `input` becomes the WAV file `output`, through libFLAC's stream decoder, with
// the exact samples: 16-bit streams as 16-bit PCM; other depths in the next whole byte
// (8 bits unsigned, 24 or 32 signed), a depth that is no whole byte shifted up to fill it;
// the stream's own rate and channels (up to eight, in FLAC's order, which is WAV's).
//
// The stream's MD5 signature is checked. A stream that libFLAC reports an error in (lost
// sync, a bad header, a CRC that does not match, an unparseable frame), whose MD5 signature
// does not match, that ends before the sample count its STREAMINFO block gives, or whose
// frames change the layout logs "Bad or unsupported FLAC file." and returns 0, with no
// output. Otherwise logs "Decode FLAC file OK!" and returns 1. Progress, the cancel, the
// Normalize setting and every other line are as for DecodeMp3File.
int DecodeFlacFile(const std::string& input, const std::string& output, FlacContainer container,
                   ConversionBatch& batch);

}  // namespace sonvarek

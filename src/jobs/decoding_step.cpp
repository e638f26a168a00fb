/*
 * Chooses a decoder for an input by its content, not its name, and wraps that choice as the
 * batch's decode step.
 */
#include "jobs/decoding_step.h"

#include "jobs/audio_file_kind.h"
#include "jobs/decoded_wav_output.h"
#include "jobs/flac_decoding.h"
#include "jobs/job_log.h"
#include "jobs/log_formats.h"
#include "jobs/ogg_decoding.h"

namespace sonvarek {

int DecodeAudioFile(const std::string& input, const std::string& output, const Mp3DecodingOptions& mp3,
                    ConversionBatch& batch) {
  switch (AudioFileKindOf(input)) {
    case AudioFileKind::Flac: return DecodeFlacFile(input, output, FlacContainer::Native, batch);
    case AudioFileKind::OggFlac: return DecodeFlacFile(input, output, FlacContainer::Ogg, batch);
    case AudioFileKind::OggVorbis: return DecodeOggVorbisFile(input, output, batch);
    case AudioFileKind::Opus: return DecodeOpusFile(input, output, batch);
    // The decoding is announced first, so the log and the window show which file the failure line
    // is about.
    case AudioFileKind::OggOther:
      AnnounceDecoding(input, DecoderCode::OggVorbis, batch);
      batch.Log(FormatLogLine(logformat::kDecodeBadOgg));
      return 0;
    // MPEG leaves the switch, so anything AudioFileKindOf does not sort out falls through to the
    // MP3 decoder.
    case AudioFileKind::Mpeg: break;
  }
  return DecodeMp3File(input, output, mp3, batch);
}

DecodeStep DecodingStep() {
  // The worker's rate argument is the MP3 frequency limit; the other decoders ignore the MP3
  // options.
  return [](const std::string& source, const std::string& output, int32_t frequencyLimit, ConversionBatch& batch) {
    return DecodeAudioFile(source, output, Mp3StepOptions(frequencyLimit, batch.settings), batch);
  };
}

}  // namespace sonvarek

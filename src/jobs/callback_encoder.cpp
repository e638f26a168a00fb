/*
 * Holds the output side shared by the callback encoders: Start attaches the staged file,
 * TakeLayout records the frame layout, and CloseOutput flushes and closes it, turning either
 * failure into an error result.
 */
#include "jobs/callback_encoder.h"

#include "jobs/job_log.h"
#include "platform/staged_file.h"

namespace sonvarek {

EncoderResult CallbackEncoder::Start(StagedFile& output) {
  return output_.Attach(output.file()) ? EncoderResult::Success() : OutputFailure();
}

void CallbackEncoder::TakeLayout(const WavHeader& format, const ConversionJob& job) {
  sourceName_ = job.sourceName;
  channels_ = format.channels;
  // Integer division, so 16-bit input gives 2 bytes a sample and 24-bit gives 3.
  bytesPerSample_ = format.bitsPerSample / 8u;
}

EncoderResult CallbackEncoder::OutputFailure() const {
  return EncoderResult::Failure(FileErrorLine(output_.ErrorText()));
}

EncoderResult CallbackEncoder::CloseOutput(StagedFile& output) {
  // Flushed first, so bytes still waiting in the EncodedOutput reach the file before it closes.
  if (!output_.Flush()) return OutputFailure();
  if (!output.Close()) return EncoderResult::Failure(FileErrorLine(output.ErrorText()));
  return EncoderResult::Success();
}

}  // namespace sonvarek

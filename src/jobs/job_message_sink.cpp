/*
 * Wraps a MessageSink for one job of a parallel batch. Each message passed on carries the job's
 * index, and log lines also get the job's tag inserted after their time stamp.
 */
#include "jobs/job_message_sink.h"

#include "core/text_format.h"
#include "core/window_messages.h"
#include "jobs/log_formats.h"

namespace sonvarek {

// The tag shows the job as 1-based: job 0 of 3 is formatted with 1 and 3.
JobMessageSink::JobMessageSink(MessageSink* target, size_t job, size_t jobCount)
    : target_(target),
      job_(static_cast<int32_t>(job)),
      tag_(FormatText(logformat::kJobTag, static_cast<int>(job + 1), static_cast<int>(jobCount))) {}

WindowMessage JobMessageSink::Marked(WindowMessage message) const {
  message.job = job_;
  // Only log lines get the tag; every message gets the job index.
  if (message.id == Message::LogLine) message.text = TaggedLogLine(message.text, tag_);
  return message;
}

void JobMessageSink::Post(WindowMessage message) {
  if (target_ != nullptr) target_->Post(Marked(std::move(message)));
}

void JobMessageSink::Send(WindowMessage message) {
  if (target_ != nullptr) target_->Send(Marked(std::move(message)));
}

// For "[t] Done", "] " is found at 2, so the tag is inserted at 4, before "Done". A line with no
// opening bracket, or no closing one, gets the tag at the start.
std::string TaggedLogLine(const std::string& line, const std::string& tag) {
  size_t at = 0;
  if (line.starts_with('(') || line.starts_with('[')) {
    const size_t close = line.find(line.front() == '(' ? ") " : "] ");
    if (close != std::string::npos) at = close + 2;
  }
  std::string tagged = line;
  tagged.insert(at, tag);
  return tagged;
}

}  // namespace sonvarek

#pragma once

#include <cstddef>
#include <string>

#include "platform/message_sink.h"

namespace sonvarek {

// The windows' end for one job of a batch that runs jobs side by side: every message
// goes on to `target` marked with the job, and a log line carries the job's tag after
// its time stamp, so that the lines of jobs running together can be told apart.
class JobMessageSink final : public MessageSink {
 public:
  // `job` is the job's place in the batch (from 0) of `jobCount` jobs; a null target
  // drops everything.
  JobMessageSink(MessageSink* target, size_t job, size_t jobCount);

  void Post(WindowMessage message) override;
  void Send(WindowMessage message) override;

 private:
  WindowMessage Marked(WindowMessage message) const;

  MessageSink* target_;
  int32_t job_;
  std::string tag_;
};

// `line` with `tag` after its leading "(time stamp) " or "[time stamp] " (before the
// whole line when it has none).
std::string TaggedLogLine(const std::string& line, const std::string& tag);

}  // namespace sonvarek

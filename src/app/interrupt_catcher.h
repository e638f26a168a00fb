#pragma once

#include <csignal>

namespace sonvarek {

// While it lives, Ctrl+C (SIGINT), SIGTERM and SIGHUP only raise a flag; the command's
// waiting loop turns it into a cancel, so that a staged file or a temporary WAV is
// removed as after Abort instead of being left behind by a killed process. The previous
// handling comes back when it ends.
class InterruptCatcher {
 public:
  InterruptCatcher();
  ~InterruptCatcher();
  InterruptCatcher(const InterruptCatcher&) = delete;
  InterruptCatcher& operator=(const InterruptCatcher&) = delete;
  bool Interrupted() const;

 private:
  struct sigaction previous_[3] {};
};

// The exit status of a command that a caught signal cancelled: 128 plus the signal, as a
// shell reports a process that the signal ended (130 for Ctrl+C, 143 for SIGTERM, 129 for
// SIGHUP); 130 when no signal was caught.
int CancelExitStatus();

}  // namespace sonvarek

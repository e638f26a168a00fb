/*
 * Makes SIGINT, SIGTERM and SIGHUP only record the last signal caught in a shared flag while an
 * InterruptCatcher lives, and puts the earlier handlers back when it ends. Interrupted and
 * CancelExitStatus read that flag.
 */
#include "app/interrupt_catcher.h"

#include <iterator>
#include <type_traits>

namespace sonvarek {
namespace {

constexpr int kCaughtSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t caught = 0;  // the last signal caught, 0 for none

void OnSignal(int signal) { caught = signal; }

}  // namespace

InterruptCatcher::InterruptCatcher() {
  // Cleared so that a signal caught under an earlier catcher does not count.
  caught = 0;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  static_assert(std::size(kCaughtSignals) == std::extent_v<decltype(previous_)>);
  for (size_t i = 0; i < std::size(kCaughtSignals); ++i) sigaction(kCaughtSignals[i], &action, &previous_[i]);
}

InterruptCatcher::~InterruptCatcher() {
  for (size_t i = 0; i < std::size(kCaughtSignals); ++i) sigaction(kCaughtSignals[i], &previous_[i], nullptr);
}

bool InterruptCatcher::Interrupted() const { return caught != 0; }

int CancelExitStatus() { return 128 + (caught != 0 ? static_cast<int>(caught) : SIGINT); }

}  // namespace sonvarek

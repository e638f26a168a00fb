/*
 * Links the disc database exchange to the command line: status lines go out through TellUser, and
 * cancelling polls the interrupt catcher.
 */
#include "app/cli_cddb.h"

#include "app/cli_command.h"

namespace sonvarek {

std::optional<ServerChoice> ParseServerChoice(const std::string& value) { return ParseCddbServer(value); }

CddbExchangeCalls CliExchangeCalls(std::ostream& err, const InterruptCatcher& interrupt) {
  // Both lambdas capture by reference, so `err` and `interrupt` must outlive the returned calls.
  return {.status = [&err](const std::string& text) { TellUser(err, text); },
          .interrupted = [&interrupt] { return interrupt.Interrupted(); }};
}

}  // namespace sonvarek


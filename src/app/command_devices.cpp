#include <ostream>

#include "app/cli_command.h"
#include "app/cli_drive.h"
#include "core/string_table.h"
#include "core/text_format.h"

namespace sonvarek {

// Lists the CD units as start-up finds them (the system's drives, then the images of
// $SONVAREK_CD_IMAGE and of --image): index, then the unit as the drive box shows it.
int RunDevicesCommand(const CommandContext& context) {
  std::vector<std::string> images;
  for (size_t i = 0; i < context.arguments.size(); ++i) {
    if (context.arguments[i] == "--image" && i + 1 < context.arguments.size()) {
      images.push_back(context.arguments[++i]);
    } else {
      TellUser(context.err, text::kCliDevicesArguments);
      return kExitUsage;
    }
  }
  CliDisc disc(context);
  DiscSession& session = disc.session;
  if (int status = ExitStatusOf(session.OpenDrive(DriveChoice{}, images)); status != kExitOk) return status;
  std::vector<std::string> labels = UnitLabels(session.Units());
  for (size_t i = 0; i < labels.size(); ++i) context.out << FormatText("%zu  %s\n", i, labels[i]);
  return kExitOk;
}

}  // namespace sonvarek

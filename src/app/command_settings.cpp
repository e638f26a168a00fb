#include <ostream>

#include "app/cli_command.h"
#include "core/settings_store.h"
#include "core/string_table.h"

namespace sonvarek {

// Loads the settings as start-up does (defaults, corrections, derived folders; the
// output folder is not made, as nothing is written into it) and prints them the way
// they would be saved.
int RunSettingsCommand(const CommandContext& context) {
  if (!context.arguments.empty()) {
    TellUser(context.err, text::kCliSettingsArguments);
    return kExitUsage;
  }
  StreamNotice notice(context.err);
  PlatformFolders folders = SystemFolders(context.home);
  Settings settings = LoadSettings(folders, notice, OutputFolderAtLoad::Leave);
  ProfileFile profile;
  WriteSettings(settings, GeometryFromSettings(settings), profile);
  context.out << profile.Text();
  return kExitOk;
}

}  // namespace sonvarek

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/user_notice.h"

namespace sonvarek {

// Where a play list the user named is written: its file name with control characters
// made blanks and cut to fit the file system, keeping its extension; otherwise as the
// user chose it (a ':' or '?' is a fine name here), the folders as given. `cutLine` is
// the job-log line that says the name was cut, or empty. Worked out before the batch
// runs, so the user learns it up front.
struct PlaylistTarget {
  std::string path;
  std::string cutLine;
};
PlaylistTarget PlaylistTargetOf(std::string_view path);

// "Create Playlist": appends `files` to the play list at `path` and tells the user
// text::kPlaylistCreated, or text::kPlaylistFailed as an error. Returns whether it was written.
bool WritePlaylist(const std::string& path, const std::vector<std::string>& files, UserNotice& notice);

// Whether the play list at `path` is one of `inputs`, files a run reads and must
// never write (two spellings or a link of one file count as one).
bool PlaylistIsAnInput(const std::string& path, const std::vector<std::string>& inputs);

}  // namespace sonvarek

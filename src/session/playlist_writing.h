#pragma once

#include <string>
#include <vector>

#include "platform/user_notice.h"

namespace sonvarek {

// "Create Playlist": appends `files` to the play list at `path` and tells the user
// text::kPlaylistCreated, or text::kPlaylistFailed as an error. Returns whether it was written.
bool WritePlaylist(const std::string& path, const std::vector<std::string>& files, UserNotice& notice);

// Whether the play list at `path` is one of `inputs`, files a run reads and must
// never write (two spellings or a link of one file count as one).
bool PlaylistIsAnInput(const std::string& path, const std::vector<std::string>& inputs);

}  // namespace sonvarek

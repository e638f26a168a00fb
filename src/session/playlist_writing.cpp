/*
 * Works out where a play list the user named is written, writes it with a notice to the user, and
 * checks that it is not one of the files a run reads.
 */
#include "session/playlist_writing.h"

#include "core/file_name_length.h"
#include "core/output_naming.h"
#include "core/string_table.h"
#include "jobs/job_log.h"
#include "jobs/log_formats.h"
#include "jobs/playlist.h"
#include "jobs/step_files.h"

namespace sonvarek {

PlaylistTarget PlaylistTargetOf(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  // The folder keeps its trailing slash, so its size is where the file name starts: "a/b/list.m3u"
  // gives "a/b/" and "list.m3u". With no slash the folder is empty and the whole path is the name.
  const std::string_view folder = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
  const FittedName name = FitFileName(ControlCharactersToBlanks(std::string(path.substr(folder.size()))));
  PlaylistTarget target{std::string(folder) + name.name, {}};
  if (name.cut) target.cutLine = FormatLogLine(logformat::kNameCut, target.path);
  return target;
}

bool WritePlaylist(const std::string& path, const std::vector<std::string>& files, UserNotice& notice) {
  bool written = AppendPlaylist(path, files);
  notice.Show(written ? text::kPlaylistCreated : text::kPlaylistFailed,
              written ? NoticeKind::Information : NoticeKind::Error);
  return written;
}

bool PlaylistIsAnInput(const std::string& path, const std::vector<std::string>& inputs) {
  // An empty path matches no input.
  if (path.empty()) return false;
  for (const std::string& input : inputs) {
    if (SameFile(path, input)) return true;
  }
  return false;
}

}  // namespace sonvarek

/*
 * Parses and prints what the disc commands share. WalkDiscArguments sends --device and --image to
 * TakeDriveOption and every other name/value pair to the caller's callback. It also parses --title
 * values, applies them to the session, prints the disc texts and maps disc results to exit
 * statuses.
 */
#include "app/cli_drive.h"

#include <ostream>

#include "app/cli_command.h"
#include "core/escaped_text.h"
#include "core/string_table.h"
#include "core/text_format.h"

namespace sonvarek {

bool TakeDriveOption(const std::vector<std::string>& arguments, size_t& i, DriveChoice& choice, std::ostream& err,
                     bool& ok) {
  const std::string& argument = arguments[i];
  if (argument != "--device" && argument != "--image") return false;
  // `ok` starts false so that each early return below reports a failure; only the two accepted
  // paths set it true.
  ok = false;
  if (i + 1 >= arguments.size()) {
    TellUser(err, FormatText(text::kCliOptionNeedsValue, argument));
    return true;
  }
  // A drive can be chosen once, so a second --device or --image, in any combination, is refused.
  if (choice.device || !choice.image.empty()) {
    TellUser(err, text::kCliDriveOnce);
    return true;
  }
  const std::string& value = arguments[++i];
  if (argument == "--image") {
    choice.image = value;
    ok = true;
    return true;
  }
  std::optional<int32_t> unit = ParseCliNumber(value);
  // "-1" parses as a number but is refused here; "x" does not parse at all.
  if (!unit || *unit < 0) {
    TellUser(err, FormatText(text::kCliDeviceNumber, value));
    return true;
  }
  choice.device = *unit;
  ok = true;
  return true;
}

bool WalkDiscArguments(const std::vector<std::string>& arguments, size_t first, DriveChoice& drive, const char* usage,
                       std::ostream& err, const std::function<bool(const std::string& name, const std::string& value)>& take) {
  for (size_t i = first; i < arguments.size(); ++i) {
    bool ok = true;
    if (TakeDriveOption(arguments, i, drive, err, ok)) {
      if (!ok) return false;
      continue;
    }
    // Every argument that is not a drive option is read as a name whose value is the next
    // argument, so a lone last argument stops the walk.
    if (i + 1 >= arguments.size()) {
      TellUser(err, FormatText(text::kCliOptionNeedsValue, arguments[i]));
      TellUser(err, usage);
      return false;
    }
    if (!take(arguments[i], arguments[i + 1])) return false;
    // Skips the value that `take` just consumed.
    ++i;
  }
  return true;
}

std::optional<std::pair<int, std::string>> ParseTitleOption(const std::string& value) {
  size_t equals = value.find('=');
  if (equals == std::string::npos) return std::nullopt;
  std::optional<int32_t> track = ParseCliNumber(value.substr(0, equals));
  // Only the first '=' splits, so "3=A=B" gives track 3 and title "A=B", and "3=" gives an empty
  // title. An empty or out-of-range number, as in "=x" or "0=x", gives nothing.
  if (!track || *track < 1 || *track >= kDiscEntries) return std::nullopt;
  return std::pair<int, std::string>{*track, value.substr(equals + 1)};
}

bool ApplyTitles(DiscSession& session, const std::vector<std::pair<int, std::string>>& titles, std::ostream& err) {
  for (const auto& [track, title] : titles) {
    // Stops at the first track that fails, and the titles set before it stay set.
    if (session.SetTrackTitle(track, title)) continue;
    TellUser(err, FormatText(text::kCliNoSuchTrack, track));
    return false;
  }
  return true;
}

void PrintDiscTexts(DiscSession& session, std::ostream& out) {
  // Entry 0 holds the disc-wide texts; the tracks come from the session's rows.
  const TagSet& disc = session.disc().entries[0];
  out << FormatText(text::kCliInfoArtist, EscapeControlCharacters(disc.Artist)) << '\n'
      << FormatText(text::kCliInfoAlbum, EscapeControlCharacters(disc.Album)) << '\n'
      << FormatText(text::kCliInfoYear, EscapeControlCharacters(disc.Year)) << '\n'
      << FormatText(text::kCliInfoGenre, EscapeControlCharacters(disc.GenreName)) << '\n'
      << FormatText(text::kCliInfoComment, EscapeControlCharacters(disc.Comment)) << '\n';
  for (const TrackRow& row : session.tracks().Rows()) {
    out << FormatText(text::kCliInfoTrack, row.track, EscapeControlCharacters(row.title)) << '\n';
  }
}

int ExitStatusOf(DiscResult result) {
  switch (result) {
    case DiscResult::Ready: return kExitOk;
    case DiscResult::NoDrive:
    case DiscResult::NoSuchUnit: return kExitNoDevice;
    case DiscResult::MalformedInput:
    case DiscResult::NoAudioDisc: return kExitFailed;
  }
  // Reached only when `result` holds a value outside the listed enumerators.
  return kExitFailed;
}

}  // namespace sonvarek

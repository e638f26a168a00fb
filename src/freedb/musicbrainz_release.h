#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sonvarek {

// One track of the medium that is the disc.
struct MusicBrainzTrack {
  std::string title;
  std::string artist;  // the credit as printed: names with their join phrases
  std::vector<std::string> artistIds;
  std::string recordingId;
  std::string releaseTrackId;

  bool operator==(const MusicBrainzTrack&) const = default;
};

// A release the disc belongs to, with the medium that is the disc.
struct MusicBrainzRelease {
  std::string releaseId;
  std::string releaseGroupId;
  std::string title;
  std::string artist;
  std::vector<std::string> artistIds;
  std::string date;     // "YYYY", "YYYY-MM" or "YYYY-MM-DD" as the service has it; may be empty
  std::string country;
  std::string label;    // the first label named
  std::string catalogueNumber;
  std::string barcode;
  int discNumber = 1;   // the medium's position in the release
  int discCount = 1;    // media in the release
  int trackCount = 0;   // of the medium
  bool hasFrontCover = false;
  std::vector<MusicBrainzTrack> tracks;

  bool operator==(const MusicBrainzRelease&) const = default;
};

// The releases of a disc look-up's JSON reply (an exact one by disc id, or a fuzzy one
// by toc=), in the service's order. The medium of each release is the one that lists
// `discId`, else the first whose track count is `trackCount`, else the first; a release
// without media is skipped. Nothing when the reply is not JSON or has no "releases"
// list; an empty list is a disc the service knows no release of. Fields of the wrong
// type count as absent; never throws.
std::optional<std::vector<MusicBrainzRelease>> ParseMusicBrainzReleases(std::string_view reply,
                                                                        std::string_view discId, int trackCount);

}  // namespace sonvarek

/*
 * Turns the JSON reply of a disc look-up into MusicBrainzRelease values and accepts malformed
 * input. Member, Text, Number and List each read one field and map a missing or mistyped one to a
 * null, empty text, a fallback or an empty array, so the readers built on them need no type
 * checks. For each release, MediumOfDisc picks the medium that is the disc, and ReleaseOf fills
 * the release fields and that medium's tracks through TrackOf. ParseMusicBrainzReleases keeps the
 * releases in the reply's order.
 */
#include "freedb/musicbrainz_release.h"

#include <nlohmann/json.hpp>

namespace sonvarek {
namespace {

using Json = nlohmann::json;

// The member `key` of `object` when it is an object holding one; else a null that every
// reader below takes as absent.
const Json& Member(const Json& object, const char* key) {
  // A static null, so the returned reference stays valid after the call.
  static const Json kAbsent;
  if (!object.is_object()) return kAbsent;
  auto it = object.find(key);
  return it == object.end() ? kAbsent : *it;
}

std::string Text(const Json& object, const char* key) {
  const Json& value = Member(object, key);
  // A number or a null where text is expected reads as empty.
  return value.is_string() ? value.get<std::string>() : std::string();
}

int Number(const Json& object, const char* key, int fallback) {
  const Json& value = Member(object, key);
  // Only JSON integers count: 3.0 or "3" give the fallback.
  return value.is_number_integer() ? value.get<int>() : fallback;
}

const Json& List(const Json& object, const char* key) {
  // A static empty array lets callers range-for over the result without a check.
  static const Json kEmpty = Json::array();
  const Json& value = Member(object, key);
  return value.is_array() ? value : kEmpty;
}

struct Credit {
  std::string text;
  std::vector<std::string> ids;
};

// "Artist A feat. Artist B": each credited name followed by its join phrase.
Credit CreditOf(const Json& owner) {
  Credit credit;
  for (const Json& part : List(owner, "artist-credit")) {
    // Parts are joined as given: {A, " feat. "} followed by {B, ""} gives "A feat. B"; a part
    // without a name adds only its join phrase.
    credit.text += Text(part, "name") + Text(part, "joinphrase");
    std::string id = Text(Member(part, "artist"), "id");
    // A part without an artist id adds text but no id, so there can be fewer ids than names.
    if (!id.empty()) credit.ids.push_back(std::move(id));
  }
  return credit;
}

bool ListsDisc(const Json& medium, std::string_view discId) {
  for (const Json& disc : List(medium, "discs")) {
    // An empty discId matches no disc, not even one listed with an empty id.
    if (!discId.empty() && Text(disc, "id") == discId) return true;
  }
  return false;
}

// Tries three things in order: a medium that lists the disc id, then the first whose track-count
// equals trackCount, then the first medium. The result is null only when there are no media.
const Json* MediumOfDisc(const Json& media, std::string_view discId, int trackCount) {
  for (const Json& medium : media) {
    if (ListsDisc(medium, discId)) return &medium;
  }
  for (const Json& medium : media) {
    if (Number(medium, "track-count", -1) == trackCount) return &medium;
  }
  return media.empty() ? nullptr : &media.front();
}

MusicBrainzTrack TrackOf(const Json& track) {
  const Json& recording = Member(track, "recording");
  MusicBrainzTrack result;
  result.title = Text(track, "title");
  // The track's own title wins; the recording's title is used when that one is empty or absent.
  if (result.title.empty()) result.title = Text(recording, "title");
  Credit credit = CreditOf(track);
  // The same order applies to credits. An empty credit text falls back to the recording's credit,
  // even if the track's credit held ids.
  if (credit.text.empty()) credit = CreditOf(recording);
  result.artist = std::move(credit.text);
  result.artistIds = std::move(credit.ids);
  result.recordingId = Text(recording, "id");
  result.releaseTrackId = Text(track, "id");
  return result;
}

void TakeLabel(const Json& release, MusicBrainzRelease& result) {
  for (const Json& info : List(release, "label-info")) {
    // Keeps the first non-empty label name and the first non-empty catalogue number, which may
    // come from different label-info entries.
    if (result.label.empty()) result.label = Text(Member(info, "label"), "name");
    if (result.catalogueNumber.empty()) result.catalogueNumber = Text(info, "catalog-number");
  }
}

std::optional<MusicBrainzRelease> ReleaseOf(const Json& release, std::string_view discId, int trackCount) {
  const Json& media = List(release, "media");
  const Json* medium = MediumOfDisc(media, discId, trackCount);
  // A release with no media is left out of the result.
  if (medium == nullptr) return std::nullopt;
  MusicBrainzRelease result;
  result.releaseId = Text(release, "id");
  result.releaseGroupId = Text(Member(release, "release-group"), "id");
  result.title = Text(release, "title");
  Credit credit = CreditOf(release);
  result.artist = std::move(credit.text);
  result.artistIds = std::move(credit.ids);
  result.date = Text(release, "date");
  result.country = Text(release, "country");
  result.barcode = Text(release, "barcode");
  TakeLabel(release, result);
  const Json& front = Member(Member(release, "cover-art-archive"), "front");
  // Only a JSON true counts as a front cover.
  result.hasFrontCover = front.is_boolean() && front.get<bool>();
  result.discNumber = Number(*medium, "position", 1);
  // Counts every medium of the release, not only those that match the disc.
  result.discCount = static_cast<int>(media.size());
  for (const Json& track : List(*medium, "tracks")) result.tracks.push_back(TrackOf(track));
  // A missing or non-integer track-count falls back to the number of tracks read.
  result.trackCount = Number(*medium, "track-count", static_cast<int>(result.tracks.size()));
  return result;
}

}  // namespace

std::optional<std::vector<MusicBrainzRelease>> ParseMusicBrainzReleases(std::string_view reply,
                                                                        std::string_view discId, int trackCount) {
  // The non-throwing parse: bad JSON yields a discarded value instead of an exception.
  const Json document = Json::parse(reply, nullptr, false);
  // A reply without a "releases" array gives nothing, unlike one with an empty array.
  if (document.is_discarded() || !Member(document, "releases").is_array()) return std::nullopt;
  std::vector<MusicBrainzRelease> releases;
  for (const Json& release : List(document, "releases")) {
    if (std::optional<MusicBrainzRelease> parsed = ReleaseOf(release, discId, trackCount)) {
      releases.push_back(std::move(*parsed));
    }
  }
  return releases;
}

}  // namespace sonvarek

/*
 * Reads and writes one disc's entry in the local disc database, a profile file named after the
 * disc's cache id. Tables of member pointers tie section and key names to TagSet fields. [DISC]
 * holds the disc entry, entries[0], with Revision and bRevision. Each track text has a section of
 * its own, keyed by the two-digit track number. LoadDiscCache resets and preloads the record
 * before ReadDiscCache lays the file over it. SaveDiscCache takes the file lock, loads the current
 * file, overwrites the listed tracks and the [DISC] keys, and saves.
 */
#include "freedb/disc_cache.h"

#include <array>
#include <filesystem>

#include "core/string_table.h"
#include "core/text_format.h"
#include "freedb/disc_id.h"
#include "platform/folders.h"

namespace sonvarek {
namespace {

constexpr char kDiscSection[] = "DISC";

// A track section and the TagSet member it fills; the member pointer lets one loop both read and
// write every text.
struct TextKey {
  const char* name;
  std::string TagSet::*field;
};

// [DISC]: written under `written`, read under `read` (GENRENAME is read as GenreName;
// names compare without case, so both are one key).
struct DiscKey {
  const char* written;
  const char* read;
  std::string TagSet::*field;
};

// The array order is the order in which the [DISC] keys are read and written.
constexpr std::array<DiscKey, 11> kDiscKeys = {{
    {"Artist", "Artist", &TagSet::Artist},
    {"Album", "Album", &TagSet::Album},
    {"year", "Year", &TagSet::Year},
    {"GenreID", "GenreID", &TagSet::GenreId},
    {"Comment", "Comment", &TagSet::Comment},
    {"COMPOSER", "COMPOSER", &TagSet::Composer},
    {"COPYRIGHT", "COPYRIGHT", &TagSet::Copyright},
    {"ENCODEDBY", "ENCODEDBY", &TagSet::EncodedBy},
    {"ORIGARTIST", "ORIGARTIST", &TagSet::OrigArtist},
    {"URL", "URL", &TagSet::URL},
    {"GENRENAME", "GenreName", &TagSet::GenreName},
}};

// The track sections after TRACKS (the title), in the order written; GENRE (the
// genre index) is written between YEAR and COMMENT.
constexpr std::array<TextKey, 3> kTrackTextsBeforeGenre = {{
    {"ARTIST", &TagSet::Artist},
    {"ALBUM", &TagSet::Album},
    {"YEAR", &TagSet::Year},
}};
constexpr std::array<TextKey, 8> kTrackTextsAfterGenre = {{
    {"COMMENT", &TagSet::Comment},
    {"COMPOSER", &TagSet::Composer},
    {"COPYRIGHT", &TagSet::Copyright},
    {"ENCODEDBY", &TagSet::EncodedBy},
    {"ORIGARTIST", &TagSet::OrigArtist},
    {"URL", &TagSet::URL},
    {"GENREID", &TagSet::GenreId},
    {"GENRENAME", &TagSet::GenreName},
}};
constexpr char kTitleSection[] = "TRACKS";
constexpr char kGenreSection[] = "GENRE";

// Keys count from 1 in at least two digits: index 0 gives "01", index 11 gives "12", index 99
// gives "100".
std::string TrackKey(int trackIndex) { return FormatText("%02d", trackIndex + 1); }

// Passing the record's current value as GetString's default is what lets a missing key keep that
// value.
std::string ReadValue(const ProfileFile& file, const char* section, std::string_view key, const std::string& current) {
  return file.GetString(section, key, current, kDiscCacheValueBuffer);
}

void ReadTrack(const ProfileFile& file, int k, int number, TagSet& tags) {
  std::string key = TrackKey(k);
  // The default title uses the TOC's track number, not k + 1. On a disc starting at track 2, key
  // "01" defaults to the title of number 2.
  std::string title = tags.Title.empty() ? FormatText(text::kTrackTitleFormat, number) : tags.Title;
  tags.Title = ReadValue(file, kTitleSection, key, title);
  for (const TextKey& text : kTrackTextsBeforeGenre) tags.*text.field = ReadValue(file, text.name, key, tags.*text.field);
  for (const TextKey& text : kTrackTextsAfterGenre) tags.*text.field = ReadValue(file, text.name, key, tags.*text.field);
  // Unlike the texts, a missing GENRE key sets the index to 0 rather than keeping it.
  tags.GenreIndex = file.GetInt(kGenreSection, key, 0);
}

void WriteTrack(ProfileFile& file, int trackIndex, const TagSet& tags) {
  std::string key = TrackKey(trackIndex);
  file.SetString(kTitleSection, key, tags.Title);
  for (const TextKey& text : kTrackTextsBeforeGenre) file.SetString(text.name, key, tags.*text.field);
  // GENRE is written between the two text tables, which keeps the section order listed above.
  file.SetInt(kGenreSection, key, tags.GenreIndex);
  for (const TextKey& text : kTrackTextsAfterGenre) file.SetString(text.name, key, tags.*text.field);
}

}  // namespace

// "db/" is appended without a separator, so programFolder must end in one: "/opt/x/" gives
// "/opt/x/db/".
std::string DiscCacheFolder(std::string_view programFolder) { return std::string(programFolder) + "db/"; }

std::string DiscCachePath(std::string_view programFolder, uint32_t cacheId) {
  return DiscCacheFolder(programFolder) + HexId(cacheId) + ".db";
}

bool MakeDiscCacheFolder(std::string_view programFolder, UserNotice& notice) {
  if (MakeSureDirectoryPathExists(DiscCacheFolder(programFolder))) return true;
  notice.Show(FormatText(text::kCannotOpenDbDirectory, std::string(programFolder)), NoticeKind::Error);
  return false;
}

void ReadDiscCache(const ProfileFile& file, const DiscTOC& lbaToc, DiscRecord& disc) {
  // Revision and bRevision read as 0 and false when absent.
  disc.revision = file.GetInt(kDiscSection, "Revision", 0);
  disc.hasRevision = file.GetInt(kDiscSection, "bRevision", 0) != 0;
  // The disc entry is entries[0]; track k goes to entries[k + 1].
  TagSet& discTags = disc.entries[0];
  for (const DiscKey& key : kDiscKeys) discTags.*key.field = ReadValue(file, kDiscSection, key.read, discTags.*key.field);
  int count = lbaToc.TrackCount();
  disc.entryCount = 1;
  for (int k = 0; k < count; ++k) {
    ReadTrack(file, k, lbaToc.Descriptor(k).trackNumber, disc.entries[static_cast<size_t>(k) + 1]);
    ++disc.entryCount;
  }
}

void WriteDiscCache(ProfileFile& file, const DiscRecord& disc, std::span<const int> trackIndexes) {
  for (int trackIndex : trackIndexes) {
    // An index below 0, or one whose entry k + 1 would be kDiscEntries or more, is skipped without
    // a write.
    if (trackIndex < 0 || trackIndex + 1 >= kDiscEntries) continue;
    WriteTrack(file, trackIndex, disc.entries[static_cast<size_t>(trackIndex) + 1]);
  }
  // The [DISC] keys are written on every call, even when trackIndexes is empty.
  file.SetInt(kDiscSection, "Revision", disc.revision);
  file.SetInt(kDiscSection, "bRevision", disc.hasRevision ? 1 : 0);
  const TagSet& discTags = disc.entries[0];
  for (const DiscKey& key : kDiscKeys) file.SetString(kDiscSection, key.written, discTags.*key.field);
}

bool LoadDiscCache(std::string_view programFolder, const DiscTOC& lbaToc, DiscRecord& disc, UserNotice& notice,
                   const DiscPreload& preload) {
  // The file name comes from the TOC's cache id, so the same disc maps to the same file on every
  // run.
  uint32_t id = ComputeCacheDiscId(lbaToc);
  if (!MakeDiscCacheFolder(programFolder, notice)) return false;
  // Setting entryCount to 1 drops any tracks the record held. Preload then fills in values, and
  // the file read last wins over them.
  disc.entries[0].Title = text::kAllTracks;
  disc.entryCount = 1;
  if (preload) preload(disc);
  const std::string path = DiscCachePath(programFolder, id);
  ProfileLoad outcome = ProfileLoad::Missing;
  ProfileFile file = ProfileFile::Load(path, &outcome);
  // ReadDiscCache runs on whatever Load returned; only the NotRegular outcome is told to the user.
  if (outcome == ProfileLoad::NotRegular) {
    notice.Show(FormatText(text::kDiscCacheNotRegular, path), NoticeKind::Warning);
  }
  ReadDiscCache(file, lbaToc, disc);
  return true;
}

FileLock LockDiscCache(std::string_view programFolder, uint32_t cacheId) {
  // The folder must exist for the lock to be made in it; the result is not checked here.
  MakeSureDirectoryPathExists(DiscCacheFolder(programFolder));
  return FileLock::Acquire(DiscCachePath(programFolder, cacheId));
}

bool SaveDiscCache(std::string_view programFolder, const DiscTOC& lbaToc, const DiscRecord& disc,
                   std::span<const int> trackIndexes, UserNotice& notice) {
  uint32_t id = ComputeCacheDiscId(lbaToc);
  if (!MakeDiscCacheFolder(programFolder, notice)) return false;
  std::string path = DiscCachePath(programFolder, id);
  // The lock object lives until return, so it covers the load, the write and the save together.
  FileLock lock = FileLock::Acquire(path);
  ProfileFile file;
  // Loading the current file first keeps the keys of tracks not listed. An unreadable file stops
  // the save rather than being replaced by this record's keys alone.
  if (!LoadForUpdate(path, file)) {
    notice.Show(FormatText(text::kDiscCacheUnreadable, path), NoticeKind::Error);
    return false;
  }
  WriteDiscCache(file, disc, trackIndexes);
  std::string error;
  // error receives the reason the save failed, for the message below.
  if (file.Save(path, &error)) return true;
  notice.Show(FormatText(text::kDiscCacheNotSaved, path, error), NoticeKind::Error);
  return false;
}

}  // namespace sonvarek

/*
 * Holds the genre table and the helpers that fill and read the one in-memory DiscRecord: genre
 * look-ups, resetting and titling the disc's entries, copying disc-wide artist, album and genre
 * into every track, turning a track or a file into a ConversionJob, and the track list's length
 * and size texts. Genre look-ups walk the table until its empty last name, so the terminator, not
 * kGenreCount, bounds them. Track loops stop at both entryCount and kDiscEntries.
 */
#include "core/records.h"

#include <algorithm>

#include "core/string_table.h"
#include "core/text_format.h"

namespace sonvarek {
namespace {

// ID3v1 genres as extended to 126 names; the spellings are the table's own.
constexpr std::array<std::string_view, kGenreCount + 1> kGenres = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
    "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal",
    "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel",
    "Noise", "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop", "Instrumental Rock",
    "Ethnic", "Gothic", "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream",
    "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle",
    "Native American", "Cabaret", "New Wave", "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal",
    "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock", "Folk", "Folk-Rock",
    "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival", "Celtic", "Bluegrass", "Avantgarde",
    "Gothic Rock", "Progressive Rock", "Psychedelic Rock", "Symphonic Rock", "Slow Rock", "Big Band", "Chorus",
    "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony",
    "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad",
    "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo", "Acapella", "Euro-House",
    "Dance Hall", "",
};

}  // namespace

std::span<const std::string_view> GenreTable() { return kGenres; }

int32_t GenreIndexFromName(std::string_view name) {
  // The loop stops at the empty terminator before comparing it, so an empty name falls through to
  // kGenreOther (12, "Other") instead of matching. "rock" also gives 12, since the match is
  // case-sensitive.
  for (int32_t index = 0; !kGenres[index].empty(); ++index) {
    if (kGenres[index] == name) return index;
  }
  return kGenreOther;
}

std::optional<std::string_view> GenreTableEntry(std::string_view name) {
  // Only ASCII A–Z are lowered, so the bytes of a UTF-8 character are compared unchanged.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  auto sameLetters = [&](std::string_view entry) {
    // The four-iterator std::equal also requires equal lengths, so "Rock" does not match "Rock &
    // Roll".
    return std::equal(entry.begin(), entry.end(), name.begin(), name.end(),
                      [&](char a, char b) { return lower(a) == lower(b); });
  };
  for (size_t index = 0; !kGenres[index].empty(); ++index) {
    // Returns a view into the static table, so it stays valid after `name` is gone.
    if (sameLetters(kGenres[index])) return kGenres[index];
  }
  return std::nullopt;
}

// The result is copied into a std::string before `name` can go away, so a table miss returns the
// caller's text as given.
std::string GenreNameFromOutside(std::string_view name) { return std::string(GenreTableEntry(name).value_or(name)); }

void ClearDiscRecord(DiscRecord& disc) {
  // Assigning default-made values also resets every GenreIndex to 0. discId, hasRevision and
  // revision are left as they were.
  for (TagSet& entry : disc.entries) entry = TagSet();
  for (TrackSpan& track : disc.tracks) track = TrackSpan();
  disc.entryCount = 1;
  disc.entries[0].Title = text::kAllTracks;
}

void TitleUntitledTracks(DiscRecord& disc) {
  // With entryCount 4, tracks 1 to 3 are visited. The kDiscEntries bound keeps an oversized
  // entryCount from indexing past the arrays.
  for (int track = 1; track < disc.entryCount && track < kDiscEntries; ++track) {
    if (disc.entries[track].Title.empty()) disc.entries[track].Title = FormatText(text::kTrackTitleFormat, track);
  }
}

void SetDiscInfo(DiscRecord& disc, std::string_view artist, std::string_view album, std::string_view genre) {
  TagSet& whole = disc.entries[0];
  whole.Title = album;
  whole.Album = album;
  whole.Artist = artist;
  whole.GenreName = genre;
  // Track Titles are left alone; only entry 0 gets the album as its Title.
  for (int track = 1; track < disc.entryCount && track < kDiscEntries; ++track) {
    disc.entries[track].Artist = artist;
    disc.entries[track].Album = album;
    disc.entries[track].GenreName = genre;
  }
}

void SetRevision(DiscRecord& disc, bool hasRevision, int32_t revision) {
  disc.hasRevision = hasRevision;
  disc.revision = revision;
}

ConversionJob MakeTrackJob(const DiscRecord& disc, int track, std::string_view shownTitle) {
  ConversionJob job;
  // The track number is not checked here: the caller must pass 1..TrackCount(). extraComments and
  // frontCover stay empty for the caller to fill.
  job.startSector = disc.tracks[track].startSector;
  job.endSector = disc.tracks[track].endSector;
  job.sourceName = shownTitle;
  job.trackIndex = track - 1;
  job.trackTotal = disc.TrackCount();
  job.tags = disc.entries[track];
  return job;
}

ConversionJob MakeFileJob(std::string_view path) {
  ConversionJob job;
  job.sourceName = path;
  return job;
}

std::string TrackLengthText(uint32_t startSector, uint32_t endSector) {
  // 75 sectors make one second of CD audio, and the remainder is dropped: 4500 sectors give 60 s,
  // shown as 1 and 0 through the format.
  uint32_t seconds = (endSector - startSector) / 75;
  return FormatText(text::kTrackLengthFormat, static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
}

std::string TrackSizeText(uint32_t startSector, uint32_t endSector) {
  // Each sector holds 2352 bytes of audio, divided by 1048576 for binary megabytes: 4500 sectors
  // give 10584000 bytes, about 10.09.
  double megabytes = static_cast<double>(endSector - startSector) * 2352.0 / 1048576.0;
  return FormatText(text::kTrackSizeFormat, megabytes);
}

}  // namespace sonvarek

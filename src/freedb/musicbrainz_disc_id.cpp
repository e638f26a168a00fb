/*
 * Derives the disc as MusicBrainz counts it from a TOC in logical block addresses. From it, it
 * builds the service's disc id, the toc text and the submission link. MusicBrainzTocOf drops
 * trailing data tracks, moves the lead-out back before the data session, and adds kLeadInSectors
 * to every address. MusicBrainzDiscId lays the TOC into 100 slots, writes them in hex, and encodes
 * the SHA-1 digest in Base64 with three characters swapped. The URL joins the id, the track count
 * and the toc text.
 */
#include "freedb/musicbrainz_disc_id.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "core/cd_units.h"
#include "freedb/cddb_http.h"
#include "freedb/sha1.h"

namespace sonvarek {
namespace {

constexpr int kSlots = 100;

// The slot text is ASCII, so the digest's bytes travel in a string as they are.
std::string DigestBytes(const std::array<uint8_t, 20>& digest) {
  return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

}  // namespace

std::optional<MusicBrainzToc> MusicBrainzTocOf(const DiscTOC& lbaToc) {
  const std::vector<TocTrack> tracks = TracksFromToc(lbaToc);
  size_t audioEnd = tracks.size();
  while (audioEnd > 0 && tracks[audioEnd - 1].isData) --audioEnd;
  if (audioEnd == 0) return std::nullopt;

  MusicBrainzToc toc;
  toc.firstTrack = lbaToc.FirstTrack();
  // The first track and the audio count fix the last: first 1 with 12 audio tracks gives 12.
  toc.lastTrack = toc.firstTrack + static_cast<int>(audioEnd) - 1;
  for (size_t k = 0; k < audioEnd; ++k) toc.offsets.push_back(tracks[k].startSector + kLeadInSectors);
  uint32_t leadOut = LeadOutSector(lbaToc);
  if (audioEnd < tracks.size()) {
    const uint32_t dataStart = tracks[audioEnd].startSector;
    const uint32_t lastAudioStart = tracks[audioEnd - 1].startSector;
    // Last audio track at 200000 and data at 220000: the gap of 20000 exceeds 11400, so the
    // lead-out is 208600. Data at 205000 instead gives a gap of 5000, so the lead-out is 205000.
    leadOut = dataStart - lastAudioStart > kSessionGapSectors ? dataStart - kSessionGapSectors : dataStart;
  }
  toc.leadOut = leadOut + kLeadInSectors;
  return toc;
}

std::string MusicBrainzDiscId(const MusicBrainzToc& toc) {
  std::array<uint32_t, kSlots> slots{};
  slots[0] = toc.leadOut;
  for (size_t k = 0; k < toc.offsets.size(); ++k) {
    // Track n goes to slot n; a slot of 100 or more is dropped.
    const size_t slot = static_cast<size_t>(toc.firstTrack) + k;
    if (slot < slots.size()) slots[slot] = toc.offsets[k];
  }
  // Four hex digits for the two track numbers, eight per slot and the terminator: 4 + 800 + 1 =
  // 805 bytes.
  char text[2 * 2 + 8 * kSlots + 1];
  // & 0xFF keeps each track number to two hex digits.
  int length = std::snprintf(text, sizeof text, "%02X%02X", toc.firstTrack & 0xFF, toc.lastTrack & 0xFF);
  for (uint32_t slot : slots) length += std::snprintf(text + length, sizeof text - static_cast<size_t>(length), "%08X", slot);

  std::string id = Base64(DigestBytes(Sha1(std::string_view(text, static_cast<size_t>(length)))));
  // The swaps make the Base64 text usable in a URL without escaping.
  std::replace(id.begin(), id.end(), '+', '.');
  std::replace(id.begin(), id.end(), '/', '_');
  std::replace(id.begin(), id.end(), '=', '-');
  return id;
}

std::string MusicBrainzTocText(const MusicBrainzToc& toc) {
  std::string text = std::to_string(toc.firstTrack) + '+' + std::to_string(toc.lastTrack) + '+' +
                     std::to_string(toc.leadOut);
  for (uint32_t offset : toc.offsets) text += '+' + std::to_string(offset);
  return text;
}

std::string MusicBrainzSubmissionUrl(const std::string& site, const MusicBrainzToc& toc) {
  return site + "/cdtoc/attach?id=" + MusicBrainzDiscId(toc) + "&tracks=" + std::to_string(toc.offsets.size()) +
         "&toc=" + MusicBrainzTocText(toc);
}

}  // namespace sonvarek

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/disc_toc.h"

namespace sonvarek {

// Sectors between the audio session of an enhanced CD and its data session: the
// lead-out of the audio session, which the service names the disc by, lies this far
// before the data track.
inline constexpr uint32_t kSessionGapSectors = 11400;

// A disc as the MusicBrainz service sees it: the audio tracks from the first to the
// last (data tracks at the end left out), each start and the lead-out counting the
// 150-sector lead-in.
struct MusicBrainzToc {
  int firstTrack = 0;
  int lastTrack = 0;
  uint32_t leadOut = 0;
  std::vector<uint32_t> offsets;  // tracks firstTrack..lastTrack in order

  bool operator==(const MusicBrainzToc&) const = default;
};

// The disc of a TOC read with logical block addresses. Data tracks at the end are left
// out and the lead-out moved back by the session gap; where the data track starts
// sooner than that after the last audio track (a disc image written without the gap),
// the lead-out is the data track's start. Nothing for a TOC without tracks or with data
// tracks only.
std::optional<MusicBrainzToc> MusicBrainzTocOf(const DiscTOC& lbaToc);

// The 28-character disc id: SHA-1 over "%02X" of the first and last track and "%08X" of
// 100 slots (0 the lead-out, n the start of track n, unused slots 0), then Base64 with
// '.', '_' and '-' in place of '+', '/' and '='.
std::string MusicBrainzDiscId(const MusicBrainzToc& toc);

// "first+last+lead-out+offset+offset…" in decimal, as the fuzzy look-up's toc= and
// the submission link take it.
std::string MusicBrainzTocText(const MusicBrainzToc& toc);

// The page where a user adds an unknown disc to the service: `site` (no trailing '/')
// + "/cdtoc/attach?id=<id>&tracks=<n>&toc=<toc text>".
std::string MusicBrainzSubmissionUrl(const std::string& site, const MusicBrainzToc& toc);

}  // namespace sonvarek

/*
 * Builds canned MusicBrainz JSON replies, and wraps them in HTTP answers, for tests of the disc
 * look-up. NorthSeaRelease makes the release object that ExactReply and TwoReleasesReply embed.
 * ExactReply answers a disc-id query, TwoReleasesReply gives a fuzzy answer with a release count
 * and no disc id, and VariousArtistsDiscTwoReply places the disc on a release's second medium. The
 * numbers fit together: 40360 sectors plus the 150 frames before track 1 give the lead-out at
 * 40510.
 */
#pragma once

#include <string>

// Canned replies of the MusicBrainz disc look-up, in the shape the service gives them,
// for a two-track disc: tracks at frames 150 and 23440, lead-out 40510.
namespace sonvarek::test::musicbrainz {

// A whole HTTP answer carrying `body` as JSON; `headers` are whole lines.
inline std::string JsonAnswer(const std::string& statusLine, const std::string& body, const std::string& headers = "") {
  // Content-Length counts the body's bytes, so the ø in "Nørth Sea" counts as two; each line in
  // headers must end in its own CRLF, because it is placed straight before the Connection line.
  return "HTTP/1.1 " + statusLine + "\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n" + headers + "Connection: close\r\n\r\n" + body;
}

// The disc id appears at the top of the exact reply and in the discs list of the matching medium,
// which is how a reader can pick that medium.
inline constexpr char kDiscId[] = "95LuJm3sKdQuua8HxEhFYPGh6f0-";
inline constexpr char kReleaseId[] = "1e000000-0000-4000-8000-000000000001";
inline constexpr char kAnnId[] = "a0000000-0000-4000-8000-00000000000a";
inline constexpr char kBandId[] = "b0000000-0000-4000-8000-00000000000b";

// Ann Example & The Band, "Nørth Sea", one CD listing the disc.
inline std::string NorthSeaRelease(const std::string& title = "Nørth Sea", const std::string& media = "") {
  // Two credited names joined by " & ", the last with an empty joinphrase, each linked to an
  // artist id.
  const std::string credit = std::string(R"([{"name":"Ann Example","joinphrase":" & ","artist":{"id":")") + kAnnId +
                             R"(","name":"Ann Example"}},{"name":"The Band","joinphrase":"","artist":{"id":")" +
                             kBandId + R"(","name":"The Band"}}])";
  // Track 1 carries its own artist credit, while track 2 has its credit and an ISRC only inside
  // its recording, so a reader must look there as well.
  const std::string oneCd = R"([{"position":1,"format":"CD","track-count":2,"discs":[{"id":")" +
                            std::string(kDiscId) + R"(","sectors":40360}],"tracks":[
      {"id":"7a000000-0000-4000-8000-000000000001","number":"1","position":1,"title":"Harbour","artist-credit":)" +
                            credit + R"(,"recording":{"id":"4a000000-0000-4000-8000-000000000001","title":"Harbour"}},
      {"id":"7a000000-0000-4000-8000-000000000002","number":"2","position":2,"recording":{
        "id":"4a000000-0000-4000-8000-000000000002","title":"Lighthouse","isrcs":["GBXXX9700002"],
        "artist-credit":[{"name":"Ann Example","joinphrase":"","artist":{"id":")" +
                            kAnnId + R"("}}]}}]}])";
  // The first label-info entry is all nulls and the second holds the label; a non-empty media
  // replaces the one-CD list.
  return R"({"id":")" + std::string(kReleaseId) + R"(","title":")" + title +
         R"(","status":"Official","date":"1997-09-22","country":"GB","barcode":"5012345678900",
    "artist-credit":)" + credit + R"(,
    "label-info":[{"catalog-number":null,"label":null},{"catalog-number":"EX 101","label":{"id":"l1","name":"Example Records"}}],
    "release-group":{"id":"0c1a2b3c-0000-4000-8000-00000000000a","primary-type":"Album"},
    "cover-art-archive":{"artwork":true,"front":true,"back":false,"count":1},
    "media":)" + (media.empty() ? oneCd : media) + "}";
}

// The top level holds the disc id, the sector count and the two track offsets, followed by the
// single release.
inline std::string ExactReply() {
  return R"({"id":")" + std::string(kDiscId) + R"(","sectors":40360,"offset-count":2,"offsets":[150,23440],"releases":[)" +
         NorthSeaRelease() + "]}";
}

// A fuzzy reply: the first release as above, the second a two-CD set whose second CD
// has two tracks.
inline std::string TwoReleasesReply() {
  // Only the second medium has a discs list, and its id is not kDiscId, so nothing but its
  // two-track count and titles ties it to this disc.
  const std::string twoCds = R"([
      {"position":1,"track-count":5,"discs":[],"tracks":[{"title":"a"},{"title":"b"},{"title":"c"},{"title":"d"},{"title":"e"}]},
      {"position":2,"track-count":2,"discs":[{"id":"other"}],"tracks":[{"title":"Harbour"},{"title":"Lighthouse"}]}])";
  // There is no disc id at the top, only a release count, as in a fuzzy reply.
  return R"({"release-count":2,"releases":[)" + NorthSeaRelease() + "," +
         NorthSeaRelease("North Sea (Remaster)", twoCds) + "]}";
}

// Disc 2 of 2 of a various-artists compilation.
inline std::string VariousArtistsDiscTwoReply() {
  // Medium 2 lists kDiscId, so its tracks are the ones to use, not medium 1's; track 22 has two
  // credits joined by " feat. ", track 21 a single credit without a joinphrase, and there is no
  // front cover.
  return R"({"id":")" + std::string(kDiscId) + R"(","releases":[{"id":"2e000000-0000-4000-8000-000000000002",
    "title":"Harbour Songs","date":"2001","country":"XE",
    "artist-credit":[{"name":"Various Artists","joinphrase":"","artist":{"id":"89ad4ac3-39f7-470e-963a-56509c546377"}}],
    "cover-art-archive":{"front":false},
    "media":[
      {"position":1,"track-count":2,"discs":[{"id":"first-disc-id"}],"tracks":[{"title":"First Disc One"},{"title":"First Disc Two"}]},
      {"position":2,"track-count":2,"discs":[{"id":")" +
         std::string(kDiscId) + R"("}],"tracks":[
        {"id":"t21","title":"Second Disc Opener","artist-credit":[{"name":"Cora","artist":{"id":"c0"}}],"recording":{"id":"r21"}},
        {"id":"t22","title":"Closer","artist-credit":[{"name":"Dev","joinphrase":" feat. ","artist":{"id":"d0"}},
                                                      {"name":"Eli","artist":{"id":"e0"}}],"recording":{"id":"r22"}}]}]}]})";
}

}  // namespace sonvarek::test::musicbrainz

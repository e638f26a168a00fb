/*
 * Builds the form bodies for CDDB query and read requests and parses the server's replies. The
 * three-digit code at the start of a reply picks the handling, and ForEachBodyLine walks
 * CRLF-separated body lines up to the "." terminator. Query replies become match lines split into
 * category, disc id, artist and title. Read replies are gathered by ReadEntryLine, which appends
 * repeated keys and tracks the highest track index. They are trimmed only once the terminator is
 * confirmed.
 */
#include "freedb/cddb_query.h"

#include <cctype>

#include "core/number_text.h"
#include "core/records.h"
#include "core/string_table.h"
#include "core/text_format.h"

namespace sonvarek {
namespace {

// Higher track indexes are dropped, so the title vector holds at most 100 entries.
constexpr int kMaxTrackIndex = 99;

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string_view WithoutLeadingBlanks(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  return text.substr(start);
}

std::string_view WithoutTrailingBlanks(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  return text.substr(0, end);
}

// The first word of `text` and what follows it, leading blanks removed; nothing
// follows when there is no blank after the word.
std::pair<std::string_view, std::string_view> FirstWord(std::string_view text) {
  size_t blank = 0;
  while (blank < text.size() && !IsBlank(text[blank])) ++blank;
  // "rock" alone gives the word "rock" and an empty rest.
  if (blank == text.size()) return {text, {}};
  return {text.substr(0, blank), WithoutLeadingBlanks(text.substr(blank))};
}

// The reply's lines after the first, up to the "." line or the end; whether the "." line came.
template <typename Visit>
bool ForEachBodyLine(std::string_view reply, Visit visit) {
  // Starting at the first CRLF skips the status line.
  size_t at = reply.find("\r\n");
  while (at != std::string_view::npos) {
    at += 2;
    size_t end = reply.find("\r\n", at);
    std::string_view line = reply.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    // A reply ending in CRLF without a "." line ends here as unterminated.
    if (at >= reply.size()) return false;
    if (line.starts_with('.')) return true;
    visit(line);
    // With no further CRLF, end is npos, so the last line is visited and the loop ends returning
    // false.
    at = end;
  }
  return false;
}

// A short or non-numeric code gives 0, which no caller handles as success.
int ReplyCode(std::string_view reply) { return ParseWholeNumber<int>(reply.substr(0, 3)).value_or(0); }

// The value after the first '=' when it stands after the first character.
std::optional<std::string_view> KeyValue(std::string_view line) {
  size_t equals = line.find('=', 1);
  if (equals == std::string_view::npos) return std::nullopt;
  return line.substr(equals + 1);
}

// TTITLEn: n, or nothing when no number follows the key.
std::optional<int> TrackIndexOf(std::string_view line) {
  // Six characters are skipped for "TTITLE", and at most 9 digits are read so the number fits an
  // int: "TTITLE12=x" gives 12.
  std::string_view rest = line.substr(6);
  size_t digits = 0;
  while (digits < rest.size() && digits < 9 && std::isdigit(static_cast<unsigned char>(rest[digits]))) ++digits;
  return ParseWholeNumber<int>(rest.substr(0, digits));
}

void ReadEntryLine(std::string_view line, CddbReadResult& result, int& highest) {
  if (line.empty()) return;
  if (line.starts_with('#')) {
    constexpr std::string_view kRevision = "# Revision: ";
    size_t at = line.find(kRevision);
    if (at == std::string_view::npos) return;
    std::string_view number = WithoutLeadingBlanks(line.substr(at + kRevision.size()));
    size_t digits = 0;
    while (digits < number.size() && digits < 9 && std::isdigit(static_cast<unsigned char>(number[digits]))) ++digits;
    // A revision line without digits still counts as found, with revision 0.
    result.revision = ParseWholeNumber<int32_t>(number.substr(0, digits)).value_or(0);
    result.revisionFound = true;
    return;
  }
  if (line.starts_with("DTITLE")) {
    // Values are appended because a long field may be split over several lines with the same key.
    if (std::optional<std::string_view> value = KeyValue(line)) result.discTitle += *value;
    return;
  }
  if (line.starts_with("DYEAR=")) {
    result.year += line.substr(6);
    return;
  }
  if (line.starts_with("DGENRE=")) {
    result.genre += line.substr(7);
    return;
  }
  if (!line.starts_with("TTITLE")) return;
  std::optional<int> index = TrackIndexOf(line);
  if (!index || *index > kMaxTrackIndex) return;
  highest = std::max(highest, *index);
  // Growing to index + 1 leaves any skipped indexes as empty titles.
  if (result.trackTitles.size() <= static_cast<size_t>(*index)) result.trackTitles.resize(static_cast<size_t>(*index) + 1);
  if (std::optional<std::string_view> value = KeyValue(line)) result.trackTitles[static_cast<size_t>(*index)] += *value;
}

}  // namespace

std::string_view TrimmedText(std::string_view text) { return WithoutTrailingBlanks(WithoutLeadingBlanks(text)); }

// "a b@c" becomes "a+b+c"; the first character is changed only when it is '@'.
std::string PlusEncode(std::string_view text) {
  std::string encoded(text);
  for (size_t i = 1; i < encoded.size(); ++i) {
    if (encoded[i] == '@' || encoded[i] == ' ') encoded[i] = '+';
  }
  if (!encoded.empty() && encoded[0] == '@') encoded[0] = '+';
  return encoded;
}

std::string QueryBody(const DiscIdInfo& info, std::string_view email) {
  // The disc id is written as 8 hex digits, then each frame offset followed by '+', then the disc
  // length in seconds. The whole body is encoded afterwards, so the email's '@' and any spaces
  // become '+'.
  std::string body = FormatText("cmd=cddb+query+%08x+%d+", info.discId, info.trackCount);
  for (int k = 0; k < info.trackCount; ++k) body += FormatText("%d+", info.frameOffsets[static_cast<size_t>(k)]);
  body += FormatText("%d&hello=%s+%s&proto=%d\r\n", info.DiscLengthSeconds(), std::string(email),
                     std::string(text::kCddbClientName), kCddbProtocolLevel);
  return PlusEncode(body);
}

std::string ReadBody(std::string_view category, std::string_view discId, std::string_view email) {
  // Only the email and client name are encoded here; category and disc id go in as given.
  return FormatText("cmd=cddb+read+%s+%s&hello=%s+%s&proto=%d\r\n", std::string(category), std::string(discId),
                    PlusEncode(email), PlusEncode(text::kCddbClientName), kCddbProtocolLevel);
}

CddbMatch ParseMatchLine(std::string_view text) {
  CddbMatch match;
  text = WithoutLeadingBlanks(text);
  match.line = text;
  // "rock 7a0b1c09 Artist / Title" gives category "rock", id "7a0b1c09", artist "Artist" and title
  // "Title".
  auto [category, afterCategory] = FirstWord(text);
  match.category = category;
  auto [discId, discTitle] = FirstWord(afterCategory);
  match.discId = discId;
  std::tie(match.artist, match.title) = SplitDiscTitle(discTitle);
  return match;
}

CddbQueryResult ParseQueryResponse(std::string_view reply) {
  CddbQueryResult result;
  result.code = ReplyCode(reply);
  // Code 200 carries one exact match on the status line after "200 ", while 210 and 211 list
  // matches in the body.
  if (result.code == 200) {
    std::string_view line = reply.size() > 4 ? reply.substr(4) : std::string_view{};
    result.matches.push_back(ParseMatchLine(line.substr(0, line.find("\r\n"))));
  } else if (result.code == 210 || result.code == 211) {
    ForEachBodyLine(reply, [&](std::string_view line) { result.matches.push_back(ParseMatchLine(line)); });
  }
  return result;
}

CddbReadResult ParseReadResponse(std::string_view reply) {
  CddbReadResult result;
  result.code = ReplyCode(reply);
  // Any other code returns with hasEntry false and empty fields.
  if (result.code != 210) return result;
  int highest = -1;
  // An entry the server stopped sending before its "." line (a connection closed
  // mid-entry) is not the entry: taking it would keep cut titles as the disc's.
  if (!ForEachBodyLine(reply, [&](std::string_view line) { ReadEntryLine(line, result, highest); })) {
    CddbReadResult cut;
    cut.code = result.code;
    return cut;
  }
  result.hasEntry = true;
  std::string_view firstLine = reply.substr(0, reply.find("\r\n"));
  // For the status line "210 rock 7a0b1c09 ...", the second word, "rock", is the category.
  result.category = FirstWord(FirstWord(firstLine).second).first;
  // With no track lines, highest stays -1, so the title list ends up empty.
  const int titles = highest + 1;
  result.trackTitles.resize(static_cast<size_t>(titles));
  // Trimming happens after the pieces are joined, so blanks where split lines meet are kept.
  result.discTitle = std::string(TrimmedText(result.discTitle));
  result.year = std::string(TrimmedText(result.year));
  result.genre = std::string(TrimmedText(result.genre));
  for (std::string& title : result.trackTitles) title = std::string(TrimmedText(title));
  return result;
}

std::pair<std::string, std::string> SplitDiscTitle(std::string_view discTitle) {
  size_t slash = discTitle.find('/');
  // Without a usable slash, e.g. "Live" or "/x", the whole text serves as both artist and title.
  if (discTitle.empty() || slash == 0 || slash == std::string_view::npos) {
    std::string whole(WithoutTrailingBlanks(discTitle));
    return {whole, whole};
  }
  return {std::string(TrimmedText(discTitle.substr(0, slash))), std::string(TrimmedText(discTitle.substr(slash + 1)))};
}

std::string ReadGenreName(const CddbReadResult& result) {
  // The entry's own genre wins when the table knows it; otherwise the category from the status
  // line is used.
  if (GenreTableEntry(result.genre)) return GenreNameFromOutside(result.genre);
  return GenreNameFromOutside(result.category);
}

}  // namespace sonvarek

/*
 * Runs the query command: ParseQueryOptions fills QueryOptions through WalkDiscArguments and
 * TakeQueryOption, the disc is opened, then AskMusicBrainz and AskCddb are tried in turn as the
 * source says. Candidates share one numbering: MusicBrainz releases are 1 to n, cddb ones go on
 * from n+1, and --choose picks across both. AskMusicBrainz returns a MusicBrainzStep. A status in
 * it ends the command; otherwise it carries the count of releases printed, so AskCddb can offset
 * its numbers and the choice. When MusicBrainz is the only source, every ending of AskMusicBrainz
 * sets a status, so cddb is never asked.
 */
#include <optional>
#include <ostream>

#include "app/cli_cddb.h"
#include "app/cli_command.h"
#include "app/cli_drive.h"
#include "core/escaped_text.h"
#include "core/string_table.h"
#include "core/text_format.h"
#include "session/disc_query.h"
#include "session/musicbrainz_query.h"

namespace sonvarek {
namespace {

// All asks MusicBrainz first, then the cddb server.
enum class QuerySource { MusicBrainz, Cddb, All };

struct QueryOptions {
  DriveChoice drive;
  QuerySource source = QuerySource::All;
  std::optional<ServerChoice> server;
  // One-based, across both sources' candidates.
  int choose = 1;
};

std::optional<QuerySource> ParseSource(const std::string& value) {
  if (value == "musicbrainz") return QuerySource::MusicBrainz;
  if (value == "cddb") return QuerySource::Cddb;
  if (value == "all") return QuerySource::All;
  return std::nullopt;
}

// --source, --server and --choose; false after saying what is wrong.
bool TakeQueryOption(const std::string& name, const std::string& value, QueryOptions& options, std::ostream& err) {
  if (name == "--source") {
    std::optional<QuerySource> source = ParseSource(value);
    if (!source) TellUser(err, FormatText(text::kCliSourceValue, value));
    // A bad value leaves the earlier source in place, but parsing still fails.
    options.source = source.value_or(options.source);
    return source.has_value();
  }
  if (name == "--server") {
    options.server = ParseServerChoice(value);
    if (!options.server) TellUser(err, FormatText(text::kCliServerValue, value));
    return options.server.has_value();
  }
  // Any name other than the three prints the usage text.
  if (name != "--choose") {
    TellUser(err, text::kCliQueryUsage);
    return false;
  }
  std::optional<int32_t> choose = ParseCliNumber(value);
  // Requiring at least 1 keeps the "choose - 1" steps below from wrapping around.
  if (!choose || *choose < 1) {
    TellUser(err, FormatText(text::kCliChooseValue, value));
    return false;
  }
  options.choose = *choose;
  return true;
}

std::optional<QueryOptions> ParseQueryOptions(const std::vector<std::string>& arguments, std::ostream& err) {
  QueryOptions options;
  auto take = [&](const std::string& name, const std::string& value) { return TakeQueryOption(name, value, options, err); };
  if (!WalkDiscArguments(arguments, 0, options.drive, text::kCliQueryUsage, err, take)) return std::nullopt;
  return options;
}

// Date, country, label and catalogue number, barcode, disc n of m and track count: the
// ones the service knows, so that releases of one album can be told apart.
std::string ReleaseDetails(const MusicBrainzRelease& release) {
  std::string label = release.label;
  // Label and catalogue number are joined by a space; the catalogue number stands alone when there
  // is no label.
  if (!release.catalogueNumber.empty()) label += (label.empty() ? "" : " ") + release.catalogueNumber;
  std::string details;
  // Parts are joined with ", " and empty ones skipped, so a release missing date or barcode still
  // reads cleanly.
  for (const std::string& part : {release.date, release.country, label, release.barcode,
                                  FormatText(text::kCliMusicBrainzDiscOf, release.discNumber, release.discCount),
                                  FormatText(text::kCliMusicBrainzTracks, release.trackCount)}) {
    if (part.empty()) continue;
    details += (details.empty() ? "" : ", ") + part;
  }
  return details;
}

void PrintReleases(const std::vector<MusicBrainzRelease>& releases, std::ostream& out) {
  for (size_t i = 0; i < releases.size(); ++i) {
    const MusicBrainzRelease& release = releases[i];
    // Numbered from 1; service texts have control characters escaped before they reach the
    // terminal.
    out << FormatText(text::kCliMusicBrainzCandidate, static_cast<int>(i) + 1, EscapeControlCharacters(release.artist),
                      EscapeControlCharacters(release.title), EscapeControlCharacters(ReleaseDetails(release)))
        << '\n';
  }
  out.flush();
}

// The cddb candidates, numbered after the `before` ones MusicBrainz found.
void PrintCandidates(const std::vector<CddbMatch>& candidates, size_t before, std::ostream& out) {
  for (size_t i = 0; i < candidates.size(); ++i) {
    const CddbMatch& match = candidates[i];
    // Continues MusicBrainz's numbering: with 3 releases printed, the first cddb candidate is 4.
    out << FormatText(text::kCliCandidate, static_cast<int>(before + i) + 1, EscapeControlCharacters(match.category),
                      EscapeControlCharacters(match.artist), EscapeControlCharacters(match.title))
        << '\n';
  }
  out.flush();
}

// Where the query stands after MusicBrainz: a status to end with, or nothing to go on.
struct MusicBrainzStep {
  // Empty means the query goes on to the cddb server.
  std::optional<int> status;
  // Set only when releases were found and printed, so AskCddb numbers after them.
  size_t candidates = 0;
};

MusicBrainzStep AskMusicBrainz(CliDisc& disc, const QueryOptions& options, const CddbExchangeCalls& calls,
                               std::ostream& out, std::ostream& err) {
  MusicBrainzStep step;
  MusicBrainzQueryOutcome outcome = QueryMusicBrainz(disc.session, disc.settings, disc.notice, calls);
  // When MusicBrainz is the sole source, each ending that would otherwise fall through to cddb
  // sets a failure status instead.
  const bool only = options.source == QuerySource::MusicBrainz;
  switch (outcome.end) {
    case MusicBrainzQueryEnd::Cancelled: step.status = kExitCancelled; return step;
    case MusicBrainzQueryEnd::NoDiscId: step.status = kExitFailed; return step;
    case MusicBrainzQueryEnd::Off:
      if (only) disc.notice.Show(text::kMusicBrainzOff, NoticeKind::Error);
      if (only) step.status = kExitFailed;
      return step;
    case MusicBrainzQueryEnd::Failed:
      if (only) step.status = kExitFailed;
      return step;
    case MusicBrainzQueryEnd::Unknown:
      // The page that adds the disc goes to standard output, with the candidates.
      out << FormatText(text::kCliMusicBrainzSubmit, outcome.submissionUrl) << '\n';
      if (only) step.status = kExitFailed;
      return step;
    case MusicBrainzQueryEnd::Found: break;
  }
  PrintReleases(outcome.candidates, out);
  step.candidates = outcome.candidates.size();
  const size_t choice = static_cast<size_t>(options.choose) - 1;
  // With cddb also asked, a number past the MusicBrainz list refers to a cddb candidate.
  if (choice >= outcome.candidates.size() && !only) return step;  // one of the cddb server's
  if (choice >= outcome.candidates.size()) {
    TellUser(err, FormatText(text::kCliNoSuchCandidate, options.choose, static_cast<int>(outcome.candidates.size())));
    step.status = kExitUsage;
    return step;
  }
  // The texts are printed either way; whether the release was kept decides the status.
  const bool saved = ApplyMusicBrainzRelease(disc.session, outcome.candidates[choice]);
  PrintDiscTexts(disc.session, out);
  step.status = saved ? kExitOk : kExitFailed;
  return step;
}

int AskCddb(CliDisc& disc, const QueryOptions& options, const CddbExchangeCalls& exchange, size_t before,
            std::ostream& out, std::ostream& err) {
  QueryCalls calls{.exchange = exchange,
                   .candidates = [&](const std::vector<CddbMatch>& found) { PrintCandidates(found, before, out); }};
  // Choice within the cddb list: choose 5 with 3 releases before gives index 1. before is non-zero
  // only when choose already passed the MusicBrainz list, so this never wraps.
  const size_t choice = static_cast<size_t>(options.choose) - 1 - before;
  QueryOutcome outcome = QueryDisc(disc.session, disc.settings, options.server, choice, disc.notice, calls);
  switch (outcome.end) {
    case QueryEnd::Cancelled: return kExitCancelled;
    case QueryEnd::NoSuchCandidate:
      TellUser(err, FormatText(text::kCliNoSuchCandidate, options.choose,
                               static_cast<int>(before + outcome.candidateCount)));
      return kExitUsage;
    case QueryEnd::NoDiscId:
    case QueryEnd::NotRead: return kExitFailed;
    case QueryEnd::Read:
    case QueryEnd::ReadNotSaved: break;
  }
  PrintDiscTexts(disc.session, out);
  // ReadNotSaved still prints the texts but ends with the failure status.
  return outcome.end == QueryEnd::Read ? kExitOk : kExitFailed;
}

}  // namespace

// Looks the disc up on MusicBrainz, then on the cddb server, as --source says: status
// texts on standard error, candidates on standard output numbered across both sources,
// MusicBrainz's first; the chosen one names the disc and is kept in the local disc
// database. A disc MusicBrainz does not know prints the page that adds it.
int RunQueryCommand(const CommandContext& context) {
  std::optional<QueryOptions> options = ParseQueryOptions(context.arguments, context.err);
  if (!options) return kExitUsage;
  CliDisc disc(context);
  disc.session.HoldDiscFileFromLoading();  // it saves the disc it loads
  DiscSession& session = disc.session;
  if (int status = ExitStatusOf(session.Open(options->drive)); status != kExitOk) return status;
  // One catcher and one set of exchange calls serve both lookups.
  InterruptCatcher interrupt;
  const CddbExchangeCalls exchange = CliExchangeCalls(context.err, interrupt);
  MusicBrainzStep musicBrainz;
  if (options->source != QuerySource::Cddb) {
    musicBrainz = AskMusicBrainz(disc, *options, exchange, context.out, context.err);
    if (musicBrainz.status) return *musicBrainz.status;
  }
  // Reached when only cddb is asked (before is 0), or when MusicBrainz left the choice to cddb.
  return AskCddb(disc, *options, exchange, musicBrainz.candidates, context.out, context.err);
}

}  // namespace sonvarek

/*
 * Holds the Options sheet's pages as editable copies of the settings and turns them back into
 * settings. The constructor reads every page from the live settings, turning stored indexes into
 * list positions and clamping values the controls cannot show. Accept works on a copy of the
 * settings as they were when the sheet opened. The pages that can refuse (output, freedb, CD-ROM,
 * temporary folder) are checked first, and the rest are stored only when none refuses. A refusal
 * returns no settings and names the page and field to focus. ChangesToApply compares old and new
 * settings to flag which running parts must react.
 */
#include "session/options_sheet.h"

#include <algorithm>
#include <utility>

#include "core/output_naming.h"
#include "core/profile_file.h"
#include "core/string_table.h"
#include "core/text_format.h"
#include "freedb/cddb_request.h"
#include "platform/file.h"
#include "platform/folders.h"

namespace sonvarek {
namespace {

// The sheet offers the presets the naming code knows; the two lists must not drift.
constexpr bool PresetsAgree() {
  // Run at compile time by the static_assert below, so a preset added to only one list fails the
  // build.
  if (std::size(text::kOptionsNamingRulePresets) != kPresetNamingRules.size()) return false;
  for (size_t i = 0; i < kPresetNamingRules.size(); ++i) {
    if (std::string_view(text::kOptionsNamingRulePresets[i]) != kPresetNamingRules[i]) return false;
  }
  return true;
}
static_assert(PresetsAgree());
// These counts tie the sheet's lists to the code that indexes them; a mismatch fails the build
// rather than misplacing a selection.
static_assert(std::size(text::kOptionsOggComments) == kOggCommentKeys.size());
static_assert(std::size(text::kOptionsBitRates) == 14);
static_assert(std::size(text::kOptionsPageNames) == static_cast<size_t>(OptionsPage::Misc2) + 1);

constexpr char kCustomColourSection[] = "CustomColor";
constexpr int32_t kWhite = 0x00FFFFFF;

// A list position for a stored index: −1 (nothing selected) when outside the list.
int Position(int32_t value, size_t itemCount) {
  // Example: a stored index of 20 with 14 items gives −1, so the list shows no selection instead
  // of an index past its end.
  return value >= 0 && static_cast<size_t>(value) < itemCount ? value : -1;
}

// A list position back into its setting; nothing selected keeps the setting.
void StorePosition(int position, size_t itemCount, int32_t& setting) {
  // A list left showing −1 stores nothing and keeps the old setting.
  if (position >= 0 && static_cast<size_t>(position) < itemCount) setting = position;
}

// A spin box or slider shows a number outside its range as the nearest end.
int Clamped(int value, IntegerRange range) { return std::clamp(value, range.low, range.high); }

size_t CharacterCount(std::string_view text) {
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so counting the others counts
  // characters: "é" is two bytes and counts once.
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// `text` cut to `limit` characters, never inside a UTF-8 character.
std::string CutToCharacters(std::string_view text, size_t limit) {
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // The counter moves only on a lead byte, and the cut falls before the lead byte of character
    // limit + 1. Traced with "aéb" and limit 2: a sees 0, é sees 1, and b sees 2 and cuts to "aé";
    // a limit of 0 gives an empty text.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == limit) {
      return std::string(text.substr(0, i));
    }
  }
  return std::string(text);
}

// A server of only blanks is no server: the look-up is off, not sent to "  ".
std::string WithoutBlanksAround(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // Only spaces and tabs are trimmed: "  host  " becomes "host".
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

struct Refusal {
  OptionsPage page;
  OptionsField focus;
  std::string message;
};

std::optional<Refusal> CheckLength(std::string_view text, size_t limit, OptionsPage page, OptionsField focus) {
  if (CharacterCount(text) <= limit) return std::nullopt;
  return Refusal{page, focus, FormatText(text::kOptionsTooManyCharacters, static_cast<int>(limit))};
}

std::optional<Refusal> CheckRange(int value, IntegerRange range, OptionsPage page, OptionsField focus) {
  if (value >= range.low && value <= range.high) return std::nullopt;
  return Refusal{page, focus, FormatText(text::kOptionsIntegerRange, range.low, range.high)};
}

// A folder relative to wherever the program was started would move with it; blank is
// fine (it stands for the default).
std::optional<Refusal> CheckAbsolute(std::string_view typed, OptionsPage page, OptionsField focus) {
  std::string folder = WithoutBlanksAround(typed);
  // Tested after trimming, so the folder must begin with '/' once the blanks are gone.
  if (folder.empty() || folder.front() == '/') return std::nullopt;
  return Refusal{page, focus, text::kOptionsFolderNotAbsolute};
}

// A typed folder with one trailing '/'; blank stands for `fallback`, since "/" alone
// would put the files into the file system's root.
std::string NormalizedFolder(std::string_view typed, std::string_view fallback) {
  // A typed "/" or "///" has nothing left without its slashes and becomes the fallback.
  if (WithoutTrailingSlashes(typed).empty()) return WithOneTrailingSlash(fallback);
  return WithOneTrailingSlash(typed);
}

std::optional<Refusal> StoreOutput(const OutputPage& page, const PlatformFolders& folders, Settings& settings) {
  constexpr OptionsPage kPage = OptionsPage::Output;
  // The checks that need no disk work come first, in page order, so the first failing field is the
  // one focused.
  if (auto refusal = CheckLength(page.folder, kMaxOutputFolderLength, kPage, OptionsField::OutputFolder)) {
    return refusal;
  }
  if (auto refusal = CheckAbsolute(page.folder, kPage, OptionsField::OutputFolder)) return refusal;
  if (auto refusal = CheckLength(page.namingRule, kMaxNamingRuleLength, kPage, OptionsField::NamingRule)) {
    return refusal;
  }
  if (auto refusal = CheckRange(page.normalizeRatio, kNormalizeRatioRange, kPage, OptionsField::NormalizeRatio)) {
    return refusal;
  }
  std::string folder = NormalizedFolder(page.folder, folders.defaultOutputFolder);
  std::string rule = page.namingRule;
  if (CheckNamingRule(rule) == NamingRuleCheck::Refused) {
    return Refusal{kPage, OptionsField::NamingRule, text::kNamingRuleNeedsToken};
  }
  // The folder is created here, before the later pages are checked, so it exists on disk even when
  // Accept then refuses.
  if (int error = MakeDirectoryPath(folder); error != 0) {
    return Refusal{kPage, OptionsField::OutputFolder,
                   FormatText(text::kOptionsCannotCreateDirectory, folder, SystemErrorText(error))};
  }
  settings.OutputFolder = folder;
  settings.effectiveOutputFolder = folder;
  settings.NamingRule = rule;
  StorePosition(page.outputFormat, std::size(text::kOptionsOutputFormats), settings.OutputFormat);
  settings.Normalize = page.normalize ? 1 : 0;
  settings.NormalizeRatio = page.normalizeRatio;
  return std::nullopt;
}

void StoreMp3(const Mp3Page& page, Settings& settings) {
  const size_t bitRates = std::size(text::kOptionsBitRates);
  // Every field of this page is a list position or a switch, so it never refuses; a position
  // outside its list keeps the old value.
  StorePosition(page.encoder, std::size(text::kOptionsEncoderEngines), settings.MP3Encoder);
  StorePosition(page.minBitRate, bitRates, settings.BitRate);
  StorePosition(page.maxBitRate, bitRates, settings.MaxBitRate);
  StorePosition(page.mpegQuality, std::size(text::kOptionsMpegQualities), settings.MPEGQuality);
  StorePosition(page.vbrQuality, std::size(text::kOptionsVbrQualities), settings.VBRQuality);
  StorePosition(page.stereoMode, std::size(text::kOptionsStereoModes), settings.StereoMode);
  settings.EnableVBR = page.enableVbr ? 1 : 0;
  settings.WriteVBRHeader = page.writeVbrHeader ? 1 : 0;
  settings.EnableID3 = page.enableId3v1 ? 1 : 0;
  settings.EnableID3V2 = page.enableId3v2 ? 1 : 0;
  settings.Copyright = page.copyright ? 1 : 0;
  settings.Original = page.original ? 1 : 0;
  settings.Private = page.privateBit ? 1 : 0;
}

// The server takes HOST[:PORT] as --server does; anything else would only fail later
// with a look-up error.
std::optional<Refusal> StoreFreedb(const FreedbPage& page, Settings& settings) {
  std::string server = WithoutBlanksAround(page.server);
  // The trimmed text must parse in the server form; if it doesn't, the page is refused and none of
  // the freedb fields are stored.
  if (!ParseCddbServer(server)) return Refusal{OptionsPage::Freedb, OptionsField::Server, text::kOptionsServerForm};
  settings.Server = server;
  settings.QueryScript = page.queryScript;
  settings.SubmitScript = page.submitScript;
  settings.Email = page.email;
  settings.bProxy = page.useProxy ? 1 : 0;
  settings.ProxyServer = page.proxyServer;
  settings.ProxyPort = page.proxyPort;
  settings.ProxyAuthorization = page.authorization ? 1 : 0;
  settings.ProxyUsername = page.userName;
  settings.ProxyPassword = page.password;
  return std::nullopt;
}

std::optional<Refusal> StoreCdRom(const CdRomPage& page, size_t unitCount, Settings& settings) {
  constexpr OptionsPage kPage = OptionsPage::CdRom;
  // Checked in this order: the first value out of range refuses the page and decides the focused
  // field.
  const std::pair<int, std::pair<IntegerRange, OptionsField>> checks[] = {
      {page.leadingFrames, {kSilentFramesRange, OptionsField::LeadingFrames}},
      {page.trailingFrames, {kSilentFramesRange, OptionsField::TrailingFrames}},
      {page.retryTimes, {kRetryTimesRange, OptionsField::RetryTimes}},
      {page.bufferSize, {kBufferSizeRange, OptionsField::BufferSize}},
  };
  for (const auto& [value, check] : checks) {
    if (auto refusal = CheckRange(value, check.first, kPage, check.second)) return refusal;
  }
  // The unit position is bounded by the number of unit names the sheet was given.
  StorePosition(page.unit, unitCount, settings.CDROMDriver);
  StorePosition(page.deviceType, std::size(text::kDriveTypeNames), settings.DeviceType);
  StorePosition(page.playbackOutput, std::size(text::kOptionsPlaybackOutputs), settings.PlaybackOutput);
  settings.DeleteSilence = page.deleteSilence ? 1 : 0;
  settings.LeadingFrame = page.leadingFrames;
  settings.TrailingFrame = page.trailingFrames;
  settings.DisableAutoPlay = page.disableAutoPlay ? 1 : 0;
  settings.RetryTimes = page.retryTimes;
  settings.BufferSize = page.bufferSize;
  settings.BoolSkipError = page.skipErrors ? 1 : 0;
  // Read offset and secure retries are clamped rather than refused, like the spin boxes that edit
  // them.
  settings.ReadOffset = Clamped(page.readOffset, kReadOffsetRange);
  settings.SecureMode = page.secureMode ? 1 : 0;
  settings.SecureRetries = Clamped(page.secureRetries, kSecureRetriesRange);
  settings.AccurateRipServer = WithoutBlanksAround(page.accurateRipServer);
  // Look-ups asked for with no server go to the usual one.
  if (page.accurateRipLookup && settings.AccurateRipServer.empty()) {
    // A default-constructed Settings supplies the usual server.
    settings.AccurateRipServer = Settings().AccurateRipServer;
  }
  settings.AccurateRipLookup = page.accurateRipLookup ? 1 : 0;
  settings.WriteLog = page.writeLog ? 1 : 0;
  return std::nullopt;
}

void StoreAppearance(const AppearancePage& page, Settings& settings) {
  // Masking with kWhite keeps only the low three bytes of each colour.
  settings.TextColor = page.text & kWhite;
  settings.TextSelColor = page.highlightedText & kWhite;
  settings.TextShadowColor = page.textShadow & kWhite;
  settings.StatusLineColor = page.statusLine & kWhite;
  settings.BackgroundColor = page.background & kWhite;
  settings.BoolShadowColor = page.drawShadow ? 1 : 0;
}

// The edits limit their texts; a longer one (pasted past the limit) is cut, as the
// edit would have cut it.
void StoreMisc1(const Misc1Page& page, Settings& settings) {
  settings.MP3Player = CutToCharacters(page.player, kMaxPlayerLength);
  settings.MP3PlayerParameters = CutToCharacters(page.playerParameters, kMaxPlayerParametersLength);
  // Each slot is cut to its limit; the page is indexed by the settings' slot count, so it must
  // hold at least as many.
  for (size_t i = 0; i < settings.ReplaceStr.size(); ++i) {
    settings.ReplaceStr[i] = CutToCharacters(page.replacements[i], kMaxReplacementLength);
  }
  // As loading does: no replacement for the blank would glue the words of names together.
  if (settings.ReplaceStr[9].empty()) settings.ReplaceStr[9].assign(1, ' ');
  StorePosition(page.threadPriority, std::size(text::kOptionsThreadPriorities), settings.ThreadPriority);
  settings.EncoderThreads = Clamped(page.jobsAtOnce, kJobsAtOnceRange);
}

// Refuses only a relative folder (before any page stores); a folder that cannot be made falls back to the one of the sheet's
// opening, else the user is told and the typed one is kept.
void StoreMisc2(const Misc2Page& page, std::string_view openedFolder, const PlatformFolders& folders,
                UserNotice& notice, Settings& settings) {
  // Blank typed text becomes the system temporary folder.
  std::string folder = NormalizedFolder(page.temporaryFolder, folders.systemTemporaryFolder);
  if (!MakeSureDirectoryPathExists(folder)) {
    // The fallback is the folder stored when the sheet opened, normalized the same way.
    std::string opened = NormalizedFolder(openedFolder, folders.systemTemporaryFolder);
    if (MakeSureDirectoryPathExists(opened)) {
      folder = opened;
    } else {
      // When neither folder can be made, the typed one is still stored, after the warning.
      notice.Show(text::kCantOpenTempDirectory, NoticeKind::Warning);
    }
  }
  settings.TEMPDIRECTORY = folder;
  settings.temporaryFolder = folder;
  settings.AutoLoadCDPlayerINI = page.autoLoadCdPlayerIni ? 1 : 0;
  settings.AutoSelectAll = page.autoSelectAll ? 1 : 0;
  settings.bOpenOutputFolder = page.openOutputFolder ? 1 : 0;
  settings.bUseASPI = page.forceGenericDriver ? 1 : 0;
  settings.GaplessDecoding = page.gaplessDecoding ? 1 : 0;
}

void StoreOgg(const OggPage& page, Settings& settings) {
  settings.OggQuality = page.quality;
  // Indexed by the page's comment count, so the settings array must be at least that long.
  for (size_t i = 0; i < page.comments.size(); ++i) settings.OggComment[i] = page.comments[i] ? 1 : 0;
}

// Like the spin boxes, never refused: a number from outside is stored as its nearest end.
void StoreFlac(const FlacPage& page, Settings& settings) {
  settings.FlacLevel = Clamped(page.level, kFlacLevelRange);
  settings.FlacVerify = page.verify ? 1 : 0;
}

void StoreOpus(const OpusPage& page, Settings& settings) {
  settings.OpusBitrate = Clamped(page.bitrate, kOpusBitrateRange);
}

}  // namespace

OptionsSheet::OptionsSheet(const Settings& live, std::vector<std::string> unitNames, PlatformFolders folders)
    : opened_(live), unitNames_(std::move(unitNames)), folders_(std::move(folders)) {
  // opened_ keeps the settings as they were: Accept starts from it, and StoreMisc2 falls back to
  // its temporary folder.
  const Settings& s = live;
  output = {s.OutputFolder, s.NamingRule, Position(s.OutputFormat, std::size(text::kOptionsOutputFormats)),
            s.Normalize != 0, s.NormalizeRatio};

  const size_t bitRates = std::size(text::kOptionsBitRates);
  // A stored minimum bit rate outside the list shows the fallback position instead of no
  // selection.
  int minBitRate = Position(s.BitRate, bitRates);
  mp3 = {Position(s.MP3Encoder, std::size(text::kOptionsEncoderEngines)),
         minBitRate < 0 ? kFallbackBitRatePosition : minBitRate,
         Position(s.MaxBitRate, bitRates),
         Position(s.MPEGQuality, std::size(text::kOptionsMpegQualities)),
         Position(s.VBRQuality, std::size(text::kOptionsVbrQualities)),
         s.EnableVBR != 0,
         s.WriteVBRHeader != 0,
         Position(s.StereoMode, std::size(text::kOptionsStereoModes)),
         s.EnableID3 != 0,
         s.EnableID3V2 != 0,
         s.Copyright != 0,
         s.Original != 0,
         s.Private != 0};

  // The slider cannot show a value outside its range.
  ogg.quality = Clamped(s.OggQuality, kOggQualityRange);
  for (size_t i = 0; i < ogg.comments.size(); ++i) ogg.comments[i] = s.OggComment[i] != 0;
  flac = {Clamped(s.FlacLevel, kFlacLevelRange), s.FlacVerify != 0};
  opus = {Clamped(s.OpusBitrate, kOpusBitrateRange)};

  freedb = {s.Server,      s.QueryScript, s.SubmitScript,           s.Email,         s.bProxy != 0,
            s.ProxyServer, s.ProxyPort,   s.ProxyAuthorization != 0, s.ProxyUsername, s.ProxyPassword};

  // The lookup switch shows as on only when a non-blank AccurateRip server is stored, matching how
  // StoreCdRom fills a blank one.
  cdRom = {Position(s.CDROMDriver, unitNames_.size()),
           Position(s.DeviceType, std::size(text::kDriveTypeNames)),
           s.DeleteSilence != 0,
           s.LeadingFrame,
           s.TrailingFrame,
           s.DisableAutoPlay != 0,
           s.RetryTimes,
           s.BufferSize,
           s.BoolSkipError != 0,
           Position(s.PlaybackOutput, std::size(text::kOptionsPlaybackOutputs)),
           Clamped(s.ReadOffset, kReadOffsetRange),
           s.SecureMode != 0,
           Clamped(s.SecureRetries, kSecureRetriesRange),
           s.AccurateRipServer,
           s.AccurateRipLookup != 0 && !WithoutBlanksAround(s.AccurateRipServer).empty(),
           s.WriteLog != 0};

  appearance = {s.TextColor, s.TextSelColor, s.TextShadowColor, s.StatusLineColor, s.BackgroundColor,
                s.BoolShadowColor != 0};

  misc1 = {s.MP3Player, s.MP3PlayerParameters, s.ReplaceStr,
           Position(s.ThreadPriority, std::size(text::kOptionsThreadPriorities)),
           Clamped(s.EncoderThreads, kJobsAtOnceRange)};

  misc2 = {s.TEMPDIRECTORY, s.AutoLoadCDPlayerINI != 0, s.AutoSelectAll != 0, s.bOpenOutputFolder != 0,
           s.bUseASPI != 0, s.GaplessDecoding != 0};
}

OptionsAcceptance OptionsSheet::Accept(UserNotice& notice) const {
  // Each page stores into this copy as it accepts; a refusal drops the copy whole, so
  // the pages accepted before it leave no trace in the live settings.
  Settings settings = opened_;
  // Order matters: output, then MP3, freedb and CD-ROM, stopping at the first refusal; MP3 is
  // stored in between because it cannot refuse.
  std::optional<Refusal> refusal = StoreOutput(output, folders_, settings);
  if (!refusal) {
    StoreMp3(mp3, settings);
    refusal = StoreFreedb(freedb, settings);
  }
  if (!refusal) {
    refusal = StoreCdRom(cdRom, unitNames_.size(), settings);
  }
  // The temporary folder is only checked for being absolute here, so StoreMisc2 below cannot
  // refuse.
  if (!refusal) refusal = CheckAbsolute(misc2.temporaryFolder, OptionsPage::Misc2, OptionsField::TemporaryFolder);
  if (refusal) {
    notice.Show(refusal->message, NoticeKind::Warning);
    // On a refusal no settings come back; the page and field tell the sheet where to put focus.
    return {std::nullopt, refusal->page, refusal->focus, refusal->message};
  }
  StoreAppearance(appearance, settings);
  StoreMisc1(misc1, settings);
  StoreMisc2(misc2, opened_.TEMPDIRECTORY, folders_, notice, settings);
  StoreOgg(ogg, settings);
  StoreFlac(flac, settings);
  StoreOpus(opus, settings);
  // On success the focus fields are neutral: the output page and no field.
  return {std::move(settings), OptionsPage::Output, OptionsField::None, {}};
}

void SetDefaultColours(AppearancePage& page) {
  // A default-constructed Settings holds the default colours; the shadow switch keeps what the
  // page has.
  const Settings defaults;
  page.text = defaults.TextColor;
  page.highlightedText = defaults.TextSelColor;
  page.textShadow = defaults.TextShadowColor;
  page.statusLine = defaults.StatusLineColor;
  page.background = defaults.BackgroundColor;
}

std::string CustomColoursPath(std::string_view programFolder) {
  return WithOneTrailingSlash(programFolder) + "CustomColor.ini";
}

CustomColours LoadCustomColours(std::string_view programFolder) {
  ProfileFile file = ProfileFile::Load(CustomColoursPath(programFolder));
  CustomColours colours;
  for (size_t i = 0; i < colours.size(); ++i) {
    // Keys run Color01, Color02 and so on, one per slot; a missing key reads as kWhite, and each
    // value is masked to the colour bits.
    colours[i] = file.GetInt(kCustomColourSection, FormatText("Color%02d", static_cast<int>(i + 1)), kWhite) & kWhite;
  }
  return colours;
}

bool SaveCustomColours(std::string_view programFolder, const CustomColours& colours, std::string* errorText) {
  // The file is ours alone: written whole each time, never merged.
  ProfileFile file;
  for (size_t i = 0; i < colours.size(); ++i) {
    file.SetInt(kCustomColourSection, FormatText("Color%02d", static_cast<int>(i + 1)), colours[i] & kWhite);
  }
  return file.Save(CustomColoursPath(programFolder), errorText);
}

OptionsChanges ChangesToApply(const Settings& before, const Settings& after) {
  OptionsChanges changes;
  changes.encoderEngine = before.MP3Encoder != after.MP3Encoder;
  // A new unit or a flipped generic-driver switch sets reopenDrive; retries and device type set
  // driveOptions instead.
  changes.reopenDrive = before.CDROMDriver != after.CDROMDriver || before.bUseASPI != after.bUseASPI;
  changes.driveOptions = before.RetryTimes != after.RetryTimes || before.DeviceType != after.DeviceType;
  changes.playbackOutput = before.PlaybackOutput != after.PlaybackOutput;
  changes.autoPlay = before.DisableAutoPlay != after.DisableAutoPlay;
  // Any of the five colours or the shadow switch marks the colours as changed.
  changes.colours = before.TextColor != after.TextColor || before.TextSelColor != after.TextSelColor ||
                    before.BackgroundColor != after.BackgroundColor ||
                    before.StatusLineColor != after.StatusLineColor ||
                    before.TextShadowColor != after.TextShadowColor ||
                    before.BoolShadowColor != after.BoolShadowColor;
  return changes;
}

}  // namespace sonvarek

/*
 * Loads and saves Settings through one ordered table of keys. SettingKeys builds that table once;
 * each entry names a section and key and holds an accessor to one Settings field, and an integer
 * entry may also hold a range correction. ReadSettings walks the table over a ProfileFile,
 * starting from the defaults and correcting integers, then derives the folder fields. LoadSettings
 * adds the warnings about the file and makes sure the output and temporary folders exist, falling
 * back to the platform's folders. SaveSettings locks the file, reloads it whole, overwrites only
 * the table's keys through WriteSettings and saves it, so other keys survive.
 */
#include "core/settings_store.h"

#include <functional>
#include <variant>
#include <vector>

#include "core/proxy_password.h"
#include "core/string_table.h"
#include "core/text_format.h"
#include "platform/file_lock.h"
#include "platform/folders.h"
#include "platform/program_folder.h"

namespace sonvarek {
namespace {

// Passed to GetString as the buffer size, so a string setting reads back as at most 2499 bytes.
constexpr size_t kStringBuffer = 2500;
// The [CDDB] strings read back as at most 1023 bytes.
constexpr size_t kCddbStringBuffer = 1024;

using Correction = int32_t (*)(int32_t);

// `correct` runs only after reading; writing stores the field as it is.
struct IntKey {
  const char* section;
  std::string key;
  std::function<int32_t&(Settings&)> field;
  Correction correct = nullptr;
};

// `bufferSize` limits only reading; SetString writes the whole text.
struct StringKey {
  const char* section;
  std::string key;
  std::function<std::string&(Settings&)> field;
  size_t bufferSize = kStringBuffer;
};

// Marks where in the order the proxy password is loaded and saved; LoadProxyPassword and
// SaveProxyPassword handle its keys.
struct PasswordKey {};

using Key = std::variant<IntKey, StringKey, PasswordKey>;

// Any value outside Low..High becomes Replacement. With <0, 13, 8>, 14 and −1 give 8, while 5
// stays 5.
template <int32_t Low, int32_t High, int32_t Replacement>
int32_t OutsideBecomes(int32_t value) {
  return value < Low || value > High ? Replacement : value;
}
// No upper bound: with <1, 5>, 0 gives 5 and 300 stays 300.
template <int32_t Low, int32_t Replacement>
int32_t BelowBecomes(int32_t value) {
  return value < Low ? Replacement : value;
}

// Too small clamps up to the minimum, but too large resets to a default instead of the maximum:
// 300 gives 420, 900 gives 600, and 700 stays 700.
int32_t CorrectWindowWidth(int32_t value) { return value < 420 ? 420 : value > 800 ? 600 : value; }
// The same pattern: below 352 gives 352, above 600 gives 380.
int32_t CorrectWindowHeight(int32_t value) { return value < 352 ? 352 : value > 600 ? 380 : value; }
// Keeps the value within the five OutputFormat enumerators, which OutputFormatOf casts without
// checking.
int32_t CorrectOutputFormat(int32_t value) { return value >= 0 && value <= 4 ? value : 0; }

// Builds an accessor lambda; `auto&` lets one macro serve both int32_t and std::string members.
#define SETTING(member) ([](Settings& s) -> auto& { return s.member; })

// Every key in the order it is loaded; saving writes them in the same order.
const std::vector<Key>& SettingKeys() {
  // Built once on first use; C++ makes the static's initialisation happen once even across
  // threads. When a section is absent from the file, SetInt and SetString add the sections in the
  // order their first key appears here.
  static const std::vector<Key> keys = [] {
    std::vector<Key> k;
    // Low, High and Replacement are all 0, so MP3Encoder is always 0 whatever the file holds.
    k.push_back(IntKey{"MP3", "MP3Encoder", SETTING(MP3Encoder), OutsideBecomes<0, 0, 0>});
    k.push_back(StringKey{"General", "OutputFolder", SETTING(OutputFolder)});
    k.push_back(IntKey{"General", "OutputFormat", SETTING(OutputFormat), CorrectOutputFormat});
    k.push_back(IntKey{"MP3", "BitRate", SETTING(BitRate), OutsideBecomes<0, 13, 8>});
    k.push_back(IntKey{"MP3", "EnableID3", SETTING(EnableID3)});
    k.push_back(IntKey{"MP3", "EnableID3V2", SETTING(EnableID3V2)});
    k.push_back(IntKey{"MP3", "EnableVBR", SETTING(EnableVBR)});
    k.push_back(IntKey{"MP3", "MaxBitRate", SETTING(MaxBitRate), OutsideBecomes<0, 13, 13>});
    k.push_back(IntKey{"MP3", "MPEGQuality", SETTING(MPEGQuality), OutsideBecomes<0, 3, 2>});
    k.push_back(IntKey{"MP3", "VBRQuality", SETTING(VBRQuality), OutsideBecomes<0, 8, 4>});
    k.push_back(IntKey{"MP3", "Copyright", SETTING(Copyright)});
    k.push_back(IntKey{"MP3", "Original", SETTING(Original)});
    k.push_back(IntKey{"MP3", "Private", SETTING(Private)});
    k.push_back(IntKey{"MP3", "WriteVBRHeader", SETTING(WriteVBRHeader)});
    // A negative mode would index outside the stereo-mode list, so it is corrected too.
    k.push_back(IntKey{"MP3", "StereoMode", SETTING(StereoMode), OutsideBecomes<0, 1, 0>});

    // Only negatives are corrected (to 0); there is no upper bound.
    k.push_back(IntKey{"CDROM", "CDROMDriver", SETTING(CDROMDriver), BelowBecomes<0, 0>});
    k.push_back(IntKey{"CDROM", "DeleteSilence", SETTING(DeleteSilence)});
    k.push_back(IntKey{"CDROM", "LeadingFrame", SETTING(LeadingFrame)});
    k.push_back(IntKey{"CDROM", "TrailingFrame", SETTING(TrailingFrame)});
    k.push_back(IntKey{"CDROM", "RetryTimes", SETTING(RetryTimes), BelowBecomes<1, 5>});
    k.push_back(IntKey{"CDROM", "DisableAutoPlay", SETTING(DisableAutoPlay)});
    k.push_back(IntKey{"CDROM", "StopPlayExit", SETTING(StopPlayExit)});
    // One read request carries at most 255 sectors (255 × 2352 bytes), the options page's range.
    k.push_back(IntKey{"CDROM", "BufferSize", SETTING(BufferSize), OutsideBecomes<1, 255, 26>});
    k.push_back(IntKey{"CDROM", "DeviceType", SETTING(DeviceType), OutsideBecomes<0, 11, 0>});
    k.push_back(IntKey{"CDROM", "PlaybackOutput", SETTING(PlaybackOutput), OutsideBecomes<0, 1, 0>});
    // Drive offsets in the database lie within a few thousand samples; more is a typing slip.
    k.push_back(IntKey{"CDROM", "ReadOffset", SETTING(ReadOffset), OutsideBecomes<-5000, 5000, 0>});
    k.push_back(IntKey{"CDROM", "SecureMode", SETTING(SecureMode), OutsideBecomes<0, 1, 0>});
    k.push_back(IntKey{"CDROM", "SecureRetries", SETTING(SecureRetries), OutsideBecomes<1, 32, 4>});

    k.push_back(IntKey{"COLOR", "TextColor", SETTING(TextColor)});
    k.push_back(IntKey{"COLOR", "TextSelColor", SETTING(TextSelColor)});
    k.push_back(IntKey{"COLOR", "BackgroundColor", SETTING(BackgroundColor)});
    k.push_back(IntKey{"COLOR", "StatusLineColor", SETTING(StatusLineColor)});
    k.push_back(IntKey{"COLOR", "TextShadowColor", SETTING(TextShadowColor)});
    k.push_back(IntKey{"COLOR", "BoolShadowColor", SETTING(BoolShadowColor)});

    k.push_back(StringKey{"Misc", "MP3Player", SETTING(MP3Player)});
    k.push_back(StringKey{"Misc", "MP3PlayerParameters", SETTING(MP3PlayerParameters)});
    // Keys ReplaceStr01..ReplaceStr10. Each lambda captures its own `i` by value, so each accessor
    // keeps its index after the loop ends.
    for (size_t i = 0; i < 10; ++i) {
      k.push_back(StringKey{"Misc", FormatText("ReplaceStr%02d", static_cast<int>(i + 1)),
                            [i](Settings& s) -> std::string& { return s.ReplaceStr[i]; }});
    }
    k.push_back(StringKey{"Misc", "NamingRule", SETTING(NamingRule)});
    k.push_back(IntKey{"Misc", "WindowWidth", SETTING(WindowWidth), CorrectWindowWidth});
    k.push_back(IntKey{"Misc", "WindowHeight", SETTING(WindowHeight), CorrectWindowHeight});
    k.push_back(IntKey{"Misc", "WindowLeft", SETTING(WindowLeft), BelowBecomes<0, 130>});
    k.push_back(IntKey{"Misc", "WindowTop", SETTING(WindowTop), BelowBecomes<0, 90>});
    // Keys ColumnWidth1..ColumnWidth4, without zero padding, and not corrected.
    for (size_t i = 0; i < 4; ++i) {
      k.push_back(IntKey{"Misc", FormatText("ColumnWidth%d", static_cast<int>(i + 1)),
                         [i](Settings& s) -> int32_t& { return s.ColumnWidth[i]; }});
    }
    k.push_back(IntKey{"Misc", "BoolSkipError", SETTING(BoolSkipError)});
    k.push_back(IntKey{"Misc", "ThreadPriority", SETTING(ThreadPriority)});
    k.push_back(IntKey{"Misc", "Normalize", SETTING(Normalize)});
    k.push_back(IntKey{"Misc", "NormalizeRatio", SETTING(NormalizeRatio), OutsideBecomes<1, 100, 95>});
    k.push_back(IntKey{"Misc", "AutoLoadCDPlayerINI", SETTING(AutoLoadCDPlayerINI)});
    k.push_back(StringKey{"Misc", "TEMPDIRECTORY", SETTING(TEMPDIRECTORY)});

    // The Ogg quality has no correction; any integer read is kept.
    k.push_back(IntKey{"Ogg Vorbis", "Quality", SETTING(OggQuality)});
    // The key names come from kOggCommentKeys, so index i pairs "Title" with OggComment[0] and so
    // on.
    for (size_t i = 0; i < kOggCommentKeys.size(); ++i) {
      k.push_back(IntKey{"Ogg Vorbis", kOggCommentKeys[i], [i](Settings& s) -> int32_t& { return s.OggComment[i]; }});
    }

    k.push_back(IntKey{"FLAC", "Level", SETTING(FlacLevel), OutsideBecomes<0, 8, 5>});
    k.push_back(IntKey{"FLAC", "Verify", SETTING(FlacVerify), OutsideBecomes<0, 1, 0>});
    k.push_back(IntKey{"Opus", "Bitrate", SETTING(OpusBitrate), OutsideBecomes<6, 510, 160>});

    k.push_back(StringKey{"Verify", "AccurateRipServer", SETTING(AccurateRipServer)});
    k.push_back(IntKey{"Verify", "AccurateRipLookup", SETTING(AccurateRipLookup), OutsideBecomes<0, 1, 1>});
    k.push_back(IntKey{"Verify", "WriteLog", SETTING(WriteLog), OutsideBecomes<0, 1, 1>});
    k.push_back(StringKey{"CDDB", "Server", SETTING(Server), kCddbStringBuffer});
    k.push_back(StringKey{"CDDB", "QueryScript", SETTING(QueryScript), kCddbStringBuffer});
    k.push_back(StringKey{"CDDB", "SubmitScript", SETTING(SubmitScript), kCddbStringBuffer});
    k.push_back(StringKey{"CDDB", "Email", SETTING(Email), kCddbStringBuffer});
    k.push_back(IntKey{"CDDB", "bProxy", SETTING(bProxy)});
    k.push_back(StringKey{"CDDB", "ProxyServer", SETTING(ProxyServer), kCddbStringBuffer});
    k.push_back(IntKey{"CDDB", "ProxyPort", SETTING(ProxyPort)});
    k.push_back(IntKey{"CDDB", "ProxyAuthorization", SETTING(ProxyAuthorization)});
    k.push_back(StringKey{"CDDB", "ProxyUsername", SETTING(ProxyUsername), kCddbStringBuffer});
    // The password is handled at this point in the order, after ProxyUsername and before
    // [MusicBrainz].
    k.push_back(PasswordKey{});
    k.push_back(StringKey{"MusicBrainz", "Server", SETTING(MusicBrainzServer)});
    k.push_back(StringKey{"MusicBrainz", "CoverArtServer", SETTING(CoverArtServer)});

    k.push_back(IntKey{"Misc", "bUseASPI", SETTING(bUseASPI)});
    k.push_back(IntKey{"Misc", "AutoSelectAll", SETTING(AutoSelectAll)});
    k.push_back(IntKey{"Misc", "bOpenOutputFolder", SETTING(bOpenOutputFolder)});
    k.push_back(IntKey{"Misc", "GaplessDecoding", SETTING(GaplessDecoding), OutsideBecomes<0, 1, 1>});
    // 0 means one job per core, so 0..64 is the accepted range, and anything else falls back to 0.
    k.push_back(IntKey{"Misc", "EncoderThreads", SETTING(EncoderThreads), OutsideBecomes<0, kMaxEncoderThreads, 0>});
    return k;
  }();
  return keys;
}

#undef SETTING

// "/music//" gives an effectiveOutputFolder of "/music/", while OutputFolder keeps the text as
// given. TEMPDIRECTORY itself is rewritten with one trailing slash, and temporaryFolder copies it.
void DeriveFolders(Settings& settings, const PlatformFolders& folders) {
  // An empty folder would put the output in the file system's root.
  if (WithoutTrailingSlashes(settings.OutputFolder).empty()) settings.OutputFolder = folders.defaultOutputFolder;
  settings.effectiveOutputFolder = WithOneTrailingSlash(settings.OutputFolder);
  if (WithoutTrailingSlashes(settings.TEMPDIRECTORY).empty()) settings.TEMPDIRECTORY = folders.systemTemporaryFolder;
  settings.TEMPDIRECTORY = WithOneTrailingSlash(settings.TEMPDIRECTORY);
  settings.temporaryFolder = settings.TEMPDIRECTORY;
}

// `usedInstead` is a format text that receives the fallback folder without its trailing slashes.
struct FolderTexts {
  const char* cantOpen;
  const char* usedInstead;
};

// Makes `folder`, else `fallback`; true when `fallback` is to be used. The user is
// told of a fallback and which folder it is, or only that the folder cannot be opened
// when neither can be made.
bool FallsBack(std::string_view folder, std::string_view fallback, FolderTexts texts, UserNotice& notice) {
  // A folder that exists or can be made needs no notice.
  if (MakeSureDirectoryPathExists(folder)) return false;
  // When even the fallback cannot be made, the result is false, so the caller keeps its original
  // folder.
  if (!MakeSureDirectoryPathExists(WithOneTrailingSlash(fallback))) {
    notice.Show(texts.cantOpen, NoticeKind::Error);
    return false;
  }
  notice.Show(texts.cantOpen, NoticeKind::Warning);
  notice.Show(FormatText(texts.usedInstead, WithoutTrailingSlashes(fallback)), NoticeKind::Information);
  return true;
}

// On fallback, TEMPDIRECTORY and temporaryFolder both move to the system temporary folder, kept
// with one trailing slash as DeriveFolders has them.
void MakeTemporaryFolder(Settings& settings, const PlatformFolders& folders, UserNotice& notice) {
  if (FallsBack(settings.temporaryFolder, folders.systemTemporaryFolder,
                {text::kCantOpenTempDirectory, text::kTempFolderUsedInstead}, notice)) {
    settings.TEMPDIRECTORY = WithOneTrailingSlash(folders.systemTemporaryFolder);
    settings.temporaryFolder = settings.TEMPDIRECTORY;
  }
}

}  // namespace

// On fallback, OutputFolder is stored as the platform gives it, and only effectiveOutputFolder
// gets the trailing slash.
void MakeOutputFolder(Settings& settings, const PlatformFolders& folders, UserNotice& notice) {
  if (FallsBack(settings.effectiveOutputFolder, folders.defaultOutputFolder,
                {text::kCantOpenOutputDirectory, text::kOutputFolderUsedInstead}, notice)) {
    settings.OutputFolder = folders.defaultOutputFolder;
    settings.effectiveOutputFolder = WithOneTrailingSlash(settings.OutputFolder);
  }
}

PlatformFolders SystemFolders(std::string_view programFolderOverride) {
  return {FindProgramFolder(programFolderOverride), DefaultOutputFolder(), SystemTemporaryFolder()};
}

std::string SettingsFilePath(const PlatformFolders& folders) {
  return WithOneTrailingSlash(folders.programFolder) + "Settings.ini";
}

// Only the two folder fields differ from the Settings defaults; the derived fields stay empty
// until DeriveFolders runs.
Settings DefaultSettings(const PlatformFolders& folders) {
  Settings settings;
  settings.OutputFolder = folders.defaultOutputFolder;
  settings.TEMPDIRECTORY = folders.systemTemporaryFolder;
  return settings;
}

// Each field's default is the fallback, so a missing key keeps it. BitRate=20 reads 20, which
// OutsideBecomes<0, 13, 8> turns into 8. BitRate=abc reads 0, which is in range and kept. String
// settings are not corrected.
Settings ReadSettings(const ProfileFile& profile, const PlatformFolders& folders) {
  Settings settings = DefaultSettings(folders);
  for (const Key& key : SettingKeys()) {
    if (const auto* number = std::get_if<IntKey>(&key)) {
      int32_t& field = number->field(settings);
      field = profile.GetInt(number->section, number->key, field);
      if (number->correct != nullptr) field = number->correct(field);
    } else if (const auto* string = std::get_if<StringKey>(&key)) {
      std::string& field = string->field(settings);
      field = profile.GetString(string->section, string->key, field, string->bufferSize);
    } else {
      settings.ProxyPassword = LoadProxyPassword(profile);
    }
  }
  // The profile trims white space around values, so the default single blank saved as ReplaceStr10
  // reads back empty; an empty value is turned back into a blank.
  if (settings.ReplaceStr[9].empty()) settings.ReplaceStr[9].assign(1, ' ');
  DeriveFolders(settings, folders);
  return settings;
}

// A missing file loads all defaults without any notice. A cut or non-regular file is warned about
// and read for what it gave. The temporary folder is always made, but the output folder only when
// `output` asks for it.
Settings LoadSettings(const PlatformFolders& folders, UserNotice& notice, OutputFolderAtLoad output) {
  const std::string path = SettingsFilePath(folders);
  ProfileLoad outcome = ProfileLoad::Missing;
  ProfileFile profile = ProfileFile::Load(path, &outcome);
  if (outcome == ProfileLoad::Cut) notice.Show(FormatText(text::kSettingsFileTooLarge, path), NoticeKind::Warning);
  if (outcome == ProfileLoad::NotRegular) {
    notice.Show(FormatText(text::kSettingsFileNotRegular, path), NoticeKind::Warning);
  }
  Settings settings = ReadSettings(profile, folders);
  if (output == OutputFolderAtLoad::Make) MakeOutputFolder(settings, folders, notice);
  MakeTemporaryFolder(settings, folders, notice);
  return settings;
}

WindowGeometry GeometryFromSettings(const Settings& settings) {
  return {settings.WindowLeft, settings.WindowTop, settings.WindowWidth, settings.WindowHeight, settings.ColumnWidth};
}

// Works on a copy so that the caller's settings are not changed. The window fields come from
// `geometry`, not from `settings`. The derived folder fields are not in the key table, so they are
// never written.
void WriteSettings(const Settings& settings, const WindowGeometry& geometry, ProfileFile& profile) {
  Settings saved = settings;
  // Trailing slashes are stripped so the stored folder keeps its plain form; TEMPDIRECTORY is
  // written with its trailing slash.
  saved.OutputFolder = WithoutTrailingSlashes(settings.OutputFolder);
  saved.WindowLeft = geometry.left;
  saved.WindowTop = geometry.top;
  saved.WindowWidth = geometry.width;
  saved.WindowHeight = geometry.height;
  saved.ColumnWidth = geometry.columnWidths;
  for (const Key& key : SettingKeys()) {
    if (const auto* number = std::get_if<IntKey>(&key)) {
      profile.SetInt(number->section, number->key, number->field(saved));
    } else if (const auto* string = std::get_if<StringKey>(&key)) {
      profile.SetString(string->section, string->key, string->field(saved));
    } else {
      SaveProxyPassword(profile, saved.ProxyPassword);
    }
  }
}

bool SaveSettings(const Settings& settings, const WindowGeometry& geometry, const PlatformFolders& folders,
                  std::string* errorText) {
  std::string path = SettingsFilePath(folders);
  MakeSureDirectoryPathExists(path);
  // Keys of other programs and other sections are kept; a second instance saving at
  // the same moment must not drop them between its read and its write.
  FileLock lock = FileLock::Acquire(path);
  // The lock object lives until the function returns, so it spans the read, the change and the
  // save.
  ProfileFile profile;
  // A missing file loads empty and is written new. A file that exists but is unreadable or cut is
  // refused, since saving it would drop the unread part.
  if (!LoadForUpdate(path, profile)) {
    if (errorText != nullptr) *errorText = FormatText(text::kSettingsFileUnreadable, path);
    return false;
  }
  WriteSettings(settings, geometry, profile);
  // A failing Save fills `errorText` itself, and the result is false.
  return profile.Save(path, errorText);
}

}  // namespace sonvarek

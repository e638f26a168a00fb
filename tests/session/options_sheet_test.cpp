/*
 * Tests OptionsSheet, which opens a set of option pages from a Settings record, a list of drive
 * paths and the platform folders. Its Accept checks the pages and either returns a new Settings
 * record or names the refused page, the field to focus and the message it also posts to the
 * notice. Accept hands back its result instead of changing the record the sheet was opened on,
 * which one test checks through the fixture's live record. Records are compared through their
 * Settings.ini text, so every written key counts. The last tests cover the page helpers: enabling
 * rules, default colours, the custom colours file and ChangesToApply.
 */
#include "session/options_sheet.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

#include "core/profile_file.h"
#include "core/settings_store.h"
#include "core/string_table.h"
#include "platform/user_notice.h"
#include "support/temp_folder.h"

namespace sonvarek {
namespace {

// Settings.ini text of a record: compares every key at once.
std::string IniText(const Settings& settings) {
  // Writes the record and the window geometry derived from it into an empty profile, so a
  // difference in any written key shows up in the compared text.
  ProfileFile profile;
  WriteSettings(settings, GeometryFromSettings(settings), profile);
  return profile.Text();
}

class OptionsSheetTest : public ::testing::Test {
 protected:
  // Besides the home itself, the folders give the default output folder that a blank output box
  // falls back to and the system temporary folder that a blank temporary box falls back to.
  OptionsSheetTest() {
    folders = {home.Path(), home / "default-output", home / "system-temp/"};
    live = DefaultSettings(folders);
    live.OutputFolder = home / "out";
    live.TEMPDIRECTORY = home / "temp/";
    // A path below a plain file can never be made, whoever runs the test.
    test::WriteWholeFile(home / "file", "x");
  }

  // Each call opens a fresh sheet on live with two drives, so a stored unit of 5 has no entry to
  // show.
  OptionsSheet Sheet() const { return OptionsSheet(live, {"/dev/sr0", "/dev/sr1"}, folders); }
  // A folder path below the plain file written in the constructor.
  std::string Unmakeable() const { return home / "file/sub"; }

  test::TempFolder home;
  PlatformFolders folders;
  Settings live;
  RecordingNotice notice;
};

TEST_F(OptionsSheetTest, TheOutputFolderIsStoredTrimmedWithExactlyOneTrailingSlash) {
  struct Case {
    std::string typed;
    std::string stored;
  } cases[] = {
      {"  " + home / "Music///  ", home / "Music/"},
      {home / "a/b/c", home / "a/b/c/"},
      {"/", "/"},
      {" //// ", "/"},
      {"   ", home / "default-output/"},  // blank would mean the root
  };
  // Blanks at both ends go, a run of trailing slashes becomes one, and the folder exists once the
  // sheet is accepted.
  for (const Case& c : cases) {
    OptionsSheet sheet = Sheet();
    sheet.output.folder = c.typed;
    OptionsAcceptance result = sheet.Accept(notice);
    ASSERT_TRUE(result.accepted()) << c.typed;
    EXPECT_EQ(result.settings->OutputFolder, c.stored) << c.typed;
    EXPECT_EQ(result.settings->effectiveOutputFolder, c.stored) << c.typed;
    EXPECT_TRUE(std::filesystem::is_directory(c.stored)) << c.typed;
  }
  EXPECT_TRUE(notice.texts.empty());
}

TEST_F(OptionsSheetTest, TheOutputPageRefusesAndNamesTheFieldToFocus) {
  const std::string unmakeable = Unmakeable();
  std::string accents;
  // 248 two-byte characters: with the seven of <title> that makes 255 characters but 503 bytes.
  for (int i = 0; i < 248; ++i) accents += "\xC3\xA9";
  // <genre> and <Title> are refused like plain words, so a rule needs an accepted token in its
  // exact case; an empty rule is stored as <title>; 7 + 248 = 255 characters is the longest rule
  // accepted, and a folder of 201 characters is past its limit of 200.
  struct Case {
    std::string folder;
    std::string rule;
    int ratio;
    OptionsField focus;  // None: accepted
    std::string message;
    std::string storedRule;
  } cases[] = {
      {home / "out", "<genre>", 95, OptionsField::NamingRule, text::kNamingRuleNeedsToken, ""},
      {home / "out", "just words", 95, OptionsField::NamingRule, text::kNamingRuleNeedsToken, ""},
      {home / "out", "<Title>", 95, OptionsField::NamingRule, text::kNamingRuleNeedsToken, ""},
      {home / "out", "<year>", 95, OptionsField::None, "", "<year>"},
      {home / "out", "", 95, OptionsField::None, "", "<title>"},
      {unmakeable, "<title>", 95, OptionsField::OutputFolder, "Cannot create directory  " + unmakeable + "/: Not a directory", ""},
      // The rule is checked before the folder is made.
      {unmakeable, "<genre>", 95, OptionsField::NamingRule, text::kNamingRuleNeedsToken, ""},
      {home / "out", "<title>", 0, OptionsField::NormalizeRatio, "Please enter an integer between 1 and 100.", ""},
      {home / "out", "<title>", 101, OptionsField::NormalizeRatio, "Please enter an integer between 1 and 100.", ""},
      // Lengths count characters: 255 two-byte characters are within the limit.
      {home / "out", "<title>" + std::string(248, 'x'), 95, OptionsField::None, "", "<title>" + std::string(248, 'x')},
      {home / "out", "<title>" + std::string(249, 'x'), 95, OptionsField::NamingRule,
       "Please enter no more than 255 characters.", ""},
      {home / "out", "<title>" + accents, 95, OptionsField::None, "", "<title>" + accents},
      {"/" + std::string(200, 'd'), "<title>", 95, OptionsField::OutputFolder,
       "Please enter no more than 200 characters.", ""},
      // A relative folder would follow the program's working folder around.
      {"Music/rips", "<title>", 95, OptionsField::OutputFolder, "Please enter a full path that starts with /.", ""},
      {"  ~/Music", "<title>", 95, OptionsField::OutputFolder, "Please enter a full path that starts with /.", ""},
  };
  for (const Case& c : cases) {
    // The fixture's notice is shared by every case, so it is emptied first; a refusal must post
    // its message exactly once.
    notice.texts.clear();
    OptionsSheet sheet = Sheet();
    sheet.output.folder = c.folder;
    sheet.output.namingRule = c.rule;
    sheet.output.normalizeRatio = c.ratio;
    OptionsAcceptance result = sheet.Accept(notice);
    // Accepted cases check the stored rule and an empty notice; refused cases check that the
    // Output page, the focus, the returned message and the single notice agree.
    if (c.focus == OptionsField::None) {
      ASSERT_TRUE(result.accepted()) << c.rule;
      EXPECT_EQ(result.settings->NamingRule, c.storedRule);
      EXPECT_TRUE(notice.texts.empty()) << c.rule;
    } else {
      EXPECT_FALSE(result.accepted()) << c.rule;
      EXPECT_EQ(result.page, OptionsPage::Output) << c.rule;
      EXPECT_EQ(result.focus, c.focus) << c.rule;
      EXPECT_EQ(result.message, c.message) << c.rule;
      EXPECT_EQ(notice.texts, std::vector<std::string>{c.message}) << c.rule;
    }
  }
}

// The server box takes HOST[:PORT] as --server does, blanks around it dropped; anything
// else is refused on the Freedb page with the focus on the box.
TEST_F(OptionsSheetTest, TheFreedbPageTakesAServerWithAnOptionalPort) {
  // Port 0, port 65536, a named port, a missing host, inner blanks and a blank box are refused;
  // kept values lose their blanks at both ends.
  struct Case {
    const char* typed;
    const char* stored;  // nullptr: refused
  } cases[] = {
      {"gnudb.gnudb.org", "gnudb.gnudb.org"}, {" 127.0.0.1:8880 ", "127.0.0.1:8880"}, {"cddb.example:0", nullptr},
      {"cddb.example:65536", nullptr},         {"cddb.example:http", nullptr},        {":8880", nullptr},
      {"two words", nullptr},                  {"  ", nullptr},
  };
  for (const Case& c : cases) {
    notice.texts.clear();
    OptionsSheet sheet = Sheet();
    sheet.freedb.server = c.typed;
    OptionsAcceptance result = sheet.Accept(notice);
    if (c.stored != nullptr) {
      ASSERT_TRUE(result.accepted()) << c.typed;
      EXPECT_EQ(result.settings->Server, c.stored);
      continue;
    }
    EXPECT_FALSE(result.accepted()) << c.typed;
    EXPECT_EQ(result.page, OptionsPage::Freedb) << c.typed;
    EXPECT_EQ(result.focus, OptionsField::Server) << c.typed;
    EXPECT_EQ(notice.texts, std::vector<std::string>{text::kOptionsServerForm}) << c.typed;
  }
}

TEST_F(OptionsSheetTest, TheCdRomPageRefusesNumbersOutsideTheirRanges) {
  struct Case {
    // A pointer to the page member lets one table drive each field: leadingFrames and
    // trailingFrames take 0 to 15000, retryTimes 1 to 100 and bufferSize 1 to 255, and each table
    // row tests one end or one past it.
    int CdRomPage::*field;
    int value;
    OptionsField focus;  // None: accepted
    const char* message;
  } cases[] = {
      {&CdRomPage::leadingFrames, 15001, OptionsField::LeadingFrames, "Please enter an integer between 0 and 15000."},
      {&CdRomPage::leadingFrames, 15000, OptionsField::None, ""},
      {&CdRomPage::trailingFrames, -1, OptionsField::TrailingFrames, "Please enter an integer between 0 and 15000."},
      {&CdRomPage::trailingFrames, 0, OptionsField::None, ""},
      {&CdRomPage::retryTimes, 0, OptionsField::RetryTimes, "Please enter an integer between 1 and 100."},
      {&CdRomPage::retryTimes, 101, OptionsField::RetryTimes, "Please enter an integer between 1 and 100."},
      {&CdRomPage::retryTimes, 100, OptionsField::None, ""},
      {&CdRomPage::bufferSize, 0, OptionsField::BufferSize, "Please enter an integer between 1 and 255."},
      {&CdRomPage::bufferSize, 256, OptionsField::BufferSize, "Please enter an integer between 1 and 255."},
      {&CdRomPage::bufferSize, 255, OptionsField::None, ""},
  };
  for (const Case& c : cases) {
    notice.texts.clear();
    OptionsSheet sheet = Sheet();
    sheet.cdRom.*c.field = c.value;
    OptionsAcceptance result = sheet.Accept(notice);
    if (c.focus == OptionsField::None) {
      ASSERT_TRUE(result.accepted()) << c.value;
      // A sheet reopened on the accepted record shows the same number, so the value reached its
      // Settings key and came back.
      CdRomPage reopened = OptionsSheet(*result.settings, {"/dev/sr0"}, folders).cdRom;
      EXPECT_EQ(reopened.*c.field, c.value);
    } else {
      EXPECT_FALSE(result.accepted()) << c.value;
      EXPECT_EQ(result.page, OptionsPage::CdRom);
      EXPECT_EQ(result.focus, c.focus) << c.value;
      EXPECT_EQ(notice.texts, std::vector<std::string>{c.message}) << c.value;
    }
  }
}

// Every page changed; the CD-ROM page then refuses, and the user cancels.
TEST_F(OptionsSheetTest, NeitherARefusalNorCancelChangesAnySetting) {
  // Snapshot of live before any page is edited.
  const std::string before = IniText(live);
  {
    OptionsSheet sheet = Sheet();
    sheet.output.folder = home / "elsewhere";
    sheet.output.namingRule = "<artist>-<title>";
    sheet.output.outputFormat = 2;
    sheet.mp3.minBitRate = 3;
    sheet.mp3.enableVbr = true;
    sheet.ogg.quality = 7;
    sheet.flac = {8, true};
    sheet.opus.bitrate = 320;
    sheet.freedb.server = "gnudb.org";
    sheet.freedb.password = "secret";
    sheet.cdRom.unit = 1;
    sheet.cdRom.leadingFrames = 15001;
    sheet.appearance.text = 0x123456;
    sheet.misc1.replacements[0] = "_";
    sheet.misc1.jobsAtOnce = 2;
    sheet.misc2.temporaryFolder = home / "other-temp";
    sheet.misc2.forceGenericDriver = true;
    sheet.misc2.gaplessDecoding = false;
    // Refused because leadingFrames is one past 15000, though every other page holds valid edits.
    EXPECT_FALSE(sheet.Accept(notice).accepted());
    // Corrected, OK again, then Cancel: the accepted outcome is dropped.
    sheet.cdRom.leadingFrames = 10;
    ASSERT_TRUE(sheet.Accept(notice).accepted());
  }
  // live is unchanged: neither the refusal nor the later acceptance, whose result is never
  // applied, wrote to it.
  EXPECT_EQ(IniText(live), before);
}

// Settings that differ in every key the pages show: between the two variants (so
// that a setting a page leaves out shows) and, for the flags, from their neighbours
// (so that two swapped settings show).
Settings Distinctive(const Settings& base, const test::TempFolder& home, int variant) {
  // flag(true) is 1 for variant 0 and 0 for variant 1, flag(false) the reverse; true and false
  // alternate down the list, so neighbouring flags differ in both variants.
  auto flag = [variant](bool on) { return on == (variant == 0) ? 1 : 0; };
  const std::string v = std::to_string(variant);
  Settings s = base;
  // Numbers differ by the variant, and those clamped in later tests stay inside their ranges, for
  // example FlacLevel 2 and 7, OpusBitrate 64 and 256, EncoderThreads 3 and 64, so a clamp cannot
  // hide a dropped setting.
  s.BitRate = 3 + variant;
  s.MaxBitRate = 11 + variant;
  s.MPEGQuality = 1 + variant;
  s.VBRQuality = 7 - variant;
  s.EnableID3 = flag(false);
  s.EnableID3V2 = flag(true);
  s.EnableVBR = flag(false);
  s.WriteVBRHeader = flag(true);
  s.Copyright = flag(false);
  s.Original = flag(true);
  s.Private = flag(false);
  s.StereoMode = 1 - variant;
  s.OutputFolder = home / ("music" + v + "/");
  s.OutputFormat = 2 - variant;
  s.Normalize = flag(true);
  s.NormalizeRatio = 42 + variant;
  s.CDROMDriver = 1 - variant;
  s.DeleteSilence = flag(false);
  s.LeadingFrame = 11 + variant;
  s.TrailingFrame = 21 + variant;
  s.RetryTimes = 13 + variant;
  s.DisableAutoPlay = flag(true);
  s.PlaybackOutput = 1 - variant;
  s.BufferSize = 14 + variant;
  s.DeviceType = 9 + variant;
  // Both offsets lie inside the -5000 to 5000 range the CD-ROM page keeps.
  s.ReadOffset = variant == 0 ? -667 : 1200;
  s.SecureMode = flag(false);
  s.SecureRetries = 7 + variant;
  s.AccurateRipServer = "http://ar" + v + ".example/";
  s.AccurateRipLookup = flag(true);
  s.WriteLog = flag(false);
  s.TextColor = 1 + 10 * variant;
  s.TextSelColor = 2 + 10 * variant;
  s.BackgroundColor = 3 + 10 * variant;
  s.StatusLineColor = 4 + 10 * variant;
  s.TextShadowColor = 5 + 10 * variant;
  s.BoolShadowColor = flag(false);
  s.MP3Player = "/usr/bin/mpv" + v;
  s.MP3PlayerParameters = "--no-video" + v;
  s.ReplaceStr = {"a" + v, "b" + v, "c" + v, "d" + v, "e" + v, "f" + v, "g" + v, "h" + v, "i" + v, "j" + v};
  s.NamingRule = "<year>\\<album>" + v;
  s.BoolSkipError = flag(true);
  s.ThreadPriority = 4 - variant;
  s.EncoderThreads = 3 + 61 * variant;
  s.AutoLoadCDPlayerINI = flag(false);
  s.TEMPDIRECTORY = home / ("tmp" + v + "/");
  s.bUseASPI = flag(true);
  s.AutoSelectAll = flag(false);
  s.bOpenOutputFolder = flag(true);
  s.OggQuality = 77 + variant;
  // Even entries get flag(true), odd ones flag(false).
  for (size_t i = 0; i < s.OggComment.size(); ++i) s.OggComment[i] = flag(i % 2 == 0);
  s.FlacLevel = 2 + 5 * variant;
  s.FlacVerify = flag(false);
  s.OpusBitrate = 64 + 192 * variant;
  s.GaplessDecoding = flag(true);
  s.Server = "server" + v;
  s.QueryScript = "/q" + v;
  s.SubmitScript = "/s" + v;
  s.Email = "me" + v + "@example.org";
  s.bProxy = flag(true);
  s.ProxyServer = "proxy" + v;
  s.ProxyPort = 3128 + variant;
  s.ProxyAuthorization = flag(false);
  s.ProxyUsername = "me" + v;
  s.ProxyPassword = "pass word" + v;
  return s;
}

// The pages of a sheet opened on one record, accepted on a sheet opened on the other,
// give exactly the first record: every setting goes from its control to its key.
TEST_F(OptionsSheetTest, PagesCarryEverySettingTheyShow) {
  const Settings variants[] = {Distinctive(live, home, 0), Distinctive(live, home, 1)};
  // Each direction copies every page from a sheet opened on one variant onto a sheet opened on the
  // other; a setting a page drops or reads from the wrong record leaves the other variant's value
  // in the text.
  for (int from = 0; from < 2; ++from) {
    const Settings& shownSettings = variants[from];
    OptionsSheet shown(shownSettings, {"/dev/sr0", "/dev/sr1"}, folders);
    OptionsSheet edited(variants[1 - from], {"/dev/sr0", "/dev/sr1"}, folders);
    edited.output = shown.output;
    edited.mp3 = shown.mp3;
    edited.ogg = shown.ogg;
    edited.flac = shown.flac;
    edited.opus = shown.opus;
    edited.freedb = shown.freedb;
    edited.cdRom = shown.cdRom;
    edited.appearance = shown.appearance;
    edited.misc1 = shown.misc1;
    edited.misc2 = shown.misc2;
    OptionsAcceptance result = edited.Accept(notice);
    ASSERT_TRUE(result.accepted()) << from;
    EXPECT_EQ(IniText(*result.settings), IniText(shownSettings)) << from;
    // The derived folders equal the stored ones because both variants already end in one slash.
    EXPECT_EQ(result.settings->effectiveOutputFolder, shownSettings.OutputFolder);
    EXPECT_EQ(result.settings->temporaryFolder, shownSettings.TEMPDIRECTORY);
    // OK without an edit changes nothing either.
    OptionsAcceptance unedited = shown.Accept(notice);
    ASSERT_TRUE(unedited.accepted()) << from;
    EXPECT_EQ(IniText(*unedited.settings), IniText(shownSettings)) << from;
  }
  EXPECT_TRUE(notice.texts.empty());
}

TEST_F(OptionsSheetTest, PagesShowTheSettingsAsTheirControlsDo) {
  live = Distinctive(live, home, 0);
  // Bit rates -1, 14 and 99 each open the list at the fallback position.
  for (int stored : {-1, 14, 99}) {
    live.BitRate = stored;
    EXPECT_EQ(Sheet().mp3.minBitRate, kFallbackBitRatePosition) << stored;
  }
  live.MaxBitRate = 14;
  live.CDROMDriver = 5;  // only two units
  live.OggQuality = 0;
  OptionsSheet sheet = Sheet();
  // The same 14 in the maximum list shows nothing (-1), unit 5 with only two drives shows nothing,
  // and Ogg quality 0 shows as 1.
  EXPECT_EQ(sheet.mp3.maxBitRate, -1);
  EXPECT_EQ(sheet.cdRom.unit, -1);
  EXPECT_EQ(sheet.ogg.quality, 1);
  EXPECT_EQ(sheet.freedb.password, "pass word0");
  EXPECT_EQ(sheet.mp3.vbrQuality, 7);
  EXPECT_EQ(sheet.cdRom.deviceType, 9);

  // A list showing nothing keeps its setting; the shown fallback position is stored.
  OptionsAcceptance result = sheet.Accept(notice);
  ASSERT_TRUE(result.accepted());
  EXPECT_EQ(result.settings->MaxBitRate, 14);
  EXPECT_EQ(result.settings->CDROMDriver, 5);
  EXPECT_EQ(result.settings->BitRate, kFallbackBitRatePosition);
  EXPECT_EQ(result.settings->OggQuality, 1);
}

// The level slider and the number boxes hold their ranges: a number from outside (an
// edited Settings.ini, or typed into the page) shows and is stored as the nearest end.
TEST_F(OptionsSheetTest, FlacLevelOpusBitrateAndJobsAtOnceAreClampedToTheirControls) {
  struct Control {
    int32_t Settings::*setting;
    // The accessor returns a reference, so one function both reads the shown value and types a new
    // one.
    int& (*shown)(OptionsSheet&);
    std::vector<std::pair<int32_t, int>> values;  // stored (in the settings and typed alike), shown
  } controls[] = {
      {&Settings::FlacLevel, [](OptionsSheet& sheet) -> int& { return sheet.flac.level; },
       {{-1, 0}, {0, 0}, {5, 5}, {8, 8}, {9, 8}, {INT32_MIN, 0}}},
      {&Settings::OpusBitrate, [](OptionsSheet& sheet) -> int& { return sheet.opus.bitrate; },
       {{5, 6}, {6, 6}, {160, 160}, {510, 510}, {511, 510}, {INT32_MAX, 510}}},
      {&Settings::EncoderThreads, [](OptionsSheet& sheet) -> int& { return sheet.misc1.jobsAtOnce; },
       {{-1, 0}, {0, 0}, {1, 1}, {64, 64}, {65, 64}}},
  };
  for (const Control& control : controls) {
    // Each value is first opened from live, then typed into the sheet; both paths give the nearest
    // end, for example OpusBitrate 5 becomes 6 and INT32_MAX becomes 510.
    for (const auto& [stored, shown] : control.values) {
      live.*control.setting = stored;
      OptionsSheet sheet = Sheet();
      EXPECT_EQ(control.shown(sheet), shown) << stored;
      control.shown(sheet) = stored;
      OptionsAcceptance result = sheet.Accept(notice);
      ASSERT_TRUE(result.accepted()) << stored;
      EXPECT_EQ((*result.settings).*control.setting, shown) << stored;
    }
  }
  // Clamping never posts a notice.
  EXPECT_TRUE(notice.texts.empty());
}

TEST_F(OptionsSheetTest, TheTemporaryFolderFallsBackToTheOneOfTheOpeningAndRefusesOnlyARelativeOne) {
  const std::string unmakeable = Unmakeable();
  struct Case {
    std::string opened;
    std::string typed;
    std::string stored;
    bool told;
  } cases[] = {
      {home / "temp/", "  " + home / "new-temp//", home / "new-temp/", false},
      {home / "temp/", unmakeable, home / "temp/", false},
      {unmakeable + "/", unmakeable + "/x", unmakeable + "/x/", true},
      {home / "temp/", "", home / "system-temp/", false},
  };
  // A typed folder is trimmed and stored with one trailing slash; one that cannot be made falls
  // back silently to the folder the sheet opened with; when that folder cannot be made either, the
  // typed one is kept and the notice says so; a blank box gives the system temporary folder.
  for (const Case& c : cases) {
    notice.texts.clear();
    live.TEMPDIRECTORY = c.opened;
    OptionsSheet sheet = Sheet();
    sheet.misc2.temporaryFolder = c.typed;
    OptionsAcceptance result = sheet.Accept(notice);
    ASSERT_TRUE(result.accepted()) << c.typed;
    EXPECT_EQ(result.settings->TEMPDIRECTORY, c.stored) << c.typed;
    EXPECT_EQ(result.settings->temporaryFolder, c.stored) << c.typed;
    EXPECT_EQ(notice.texts, c.told ? std::vector<std::string>{"Can't open temp directory!"}
                                   : std::vector<std::string>{})
        << c.typed;
  }
  // Relative folders, trimmed or not, are refused on the Misc2 page with the focus on the
  // temporary folder box.
  for (const char* relative : {"tmp", " ./scratch/"}) {
    notice.texts.clear();
    OptionsSheet sheet = Sheet();
    sheet.misc2.temporaryFolder = relative;
    OptionsAcceptance result = sheet.Accept(notice);
    EXPECT_FALSE(result.accepted()) << relative;
    EXPECT_EQ(result.page, OptionsPage::Misc2);
    EXPECT_EQ(result.focus, OptionsField::TemporaryFolder);
    EXPECT_EQ(notice.texts, std::vector<std::string>{"Please enter a full path that starts with /."});
  }
}

// The spin boxes cannot show a number outside their range: the sheet opens and stores
// its nearest end. The server is trimmed; look-ups asked for with no server go to the
// usual one.
TEST_F(OptionsSheetTest, VerifiedRipSettingsAreClampedAndTheServerTrimmed) {
  struct Case {
    int32_t offset;
    int32_t retries;
    int shownOffset;
    int shownRetries;
  } cases[] = {{-5001, 0, -5000, 1}, {5001, 33, 5000, 32}, {-5000, 1, -5000, 1}, {5000, 32, 5000, 32},
               {0, 4, 0, 4}};
  // Out-of-range values show as the nearest end: offset -5001 shows -5000, 0 retries shows 1 and
  // 33 shows 32.
  for (const Case& c : cases) {
    live.ReadOffset = c.offset;
    live.SecureRetries = c.retries;
    OptionsSheet sheet = Sheet();
    EXPECT_EQ(sheet.cdRom.readOffset, c.shownOffset) << c.offset;
    EXPECT_EQ(sheet.cdRom.secureRetries, c.shownRetries) << c.retries;
    // As typed into the sheet's pages directly: stored clamped, never refused.
    sheet.cdRom.readOffset = c.offset;
    sheet.cdRom.secureRetries = c.retries;
    OptionsAcceptance result = sheet.Accept(notice);
    ASSERT_TRUE(result.accepted()) << c.offset;
    EXPECT_EQ(result.settings->ReadOffset, c.shownOffset) << c.offset;
    EXPECT_EQ(result.settings->SecureRetries, c.shownRetries) << c.retries;
  }
  const std::string usual = Settings().AccurateRipServer;
  struct ServerCase {
    std::string typed;
    bool lookup;
    std::string stored;
  } servers[] = {
      {"  \t ", false, ""},
      {"  \t ", true, usual},
      {" http://127.0.0.1:8080/ar/\t", true, "http://127.0.0.1:8080/ar/"},
      {"http://127.0.0.1:8080/ar/", false, "http://127.0.0.1:8080/ar/"},  // kept for the box's return
  };
  // A blank server is trimmed to empty; with look-ups on it becomes the default Settings server,
  // and with them off a typed server is still stored.
  for (const ServerCase& c : servers) {
    OptionsSheet sheet = Sheet();
    sheet.cdRom.accurateRipServer = c.typed;
    sheet.cdRom.accurateRipLookup = c.lookup;
    OptionsAcceptance result = sheet.Accept(notice);
    ASSERT_TRUE(result.accepted());
    EXPECT_EQ(result.settings->AccurateRipServer, c.stored) << c.typed;
    EXPECT_EQ(result.settings->AccurateRipLookup, c.lookup ? 1 : 0) << c.typed;
  }
  EXPECT_TRUE(notice.texts.empty());
}

// A Settings.ini from before the look-up box turned look-ups off with an empty server:
// the box opens unchecked and OK keeps them off.
TEST_F(OptionsSheetTest, AnOldEmptyServerShowsAsLookUpsOff) {
  // A record read from a profile holding only an empty AccurateRipServer; WriteLog, with no key of
  // its own, still comes out as 1.
  ProfileFile old = ProfileFile::Parse("[Verify]\nAccurateRipServer=\n");
  live = ReadSettings(old, folders);
  OptionsSheet sheet = Sheet();
  EXPECT_FALSE(sheet.cdRom.accurateRipLookup);
  EXPECT_TRUE(sheet.cdRom.writeLog);
  OptionsAcceptance result = sheet.Accept(notice);
  ASSERT_TRUE(result.accepted());
  EXPECT_EQ(result.settings->AccurateRipServer, "");
  EXPECT_EQ(result.settings->AccurateRipLookup, 0);
  EXPECT_EQ(result.settings->WriteLog, 1);
  EXPECT_TRUE(notice.texts.empty());
}

TEST_F(OptionsSheetTest, MiscTextsAreCutToTheirEditsAndTheBlankKeepsAReplacement) {
  OptionsSheet sheet = Sheet();
  // 249 single-byte characters plus two two-byte ones make 251 characters; the stored text keeps
  // 250 and ends on a whole character.
  sheet.misc1.player = std::string(249, 'p') + "\xC3\xA9\xC3\xA9";
  // A blank replacement is stored as one space, and the seven-character one is cut to six.
  sheet.misc1.replacements[9] = "";
  sheet.misc1.replacements[1] = "1234567";
  OptionsAcceptance result = sheet.Accept(notice);
  ASSERT_TRUE(result.accepted());
  EXPECT_EQ(result.settings->MP3Player, std::string(249, 'p') + "\xC3\xA9");
  EXPECT_EQ(result.settings->ReplaceStr[9], " ");
  EXPECT_EQ(result.settings->ReplaceStr[1], "123456");
}

TEST(OptionsPagesTest, EnablingRulesFollowTheirBoxes) {
  struct Case {
    bool useProxy;
    bool authorization;
    bool proxyFields;
    bool credentials;
  } cases[] = {{false, false, false, false}, {false, true, false, false}, {true, false, true, false},
               {true, true, true, true}};
  // The proxy fields follow useProxy alone; the credentials need both useProxy and authorization.
  for (const Case& c : cases) {
    FreedbPage page;
    page.useProxy = c.useProxy;
    page.authorization = c.authorization;
    EXPECT_EQ(ProxyFieldsEnabled(page), c.proxyFields);
    EXPECT_EQ(ProxyCredentialsEnabled(page), c.credentials);
  }
  Mp3Page mp3;
  // A default page has VBR and secure mode off, so their dependent controls start disabled.
  EXPECT_FALSE(VbrControlsEnabled(mp3));
  mp3.enableVbr = true;
  EXPECT_TRUE(VbrControlsEnabled(mp3));
  CdRomPage cdRom;
  EXPECT_FALSE(SecureRetriesEnabled(cdRom));
  cdRom.secureMode = true;
  EXPECT_TRUE(SecureRetriesEnabled(cdRom));
}

TEST(OptionsPagesTest, SetDefaultRestoresTheColoursAndKeepsTheShadowBox) {
  AppearancePage page{1, 2, 3, 4, 5, false};
  // The five colours take fixed default values while drawShadow stays as it was.
  SetDefaultColours(page);
  EXPECT_EQ(page.text, 65280);
  EXPECT_EQ(page.highlightedText, 65535);
  EXPECT_EQ(page.textShadow, 1315860);
  EXPECT_EQ(page.statusLine, 11847880);
  EXPECT_EQ(page.background, 0);
  EXPECT_FALSE(page.drawShadow);
}

TEST(OptionsPagesTest, CustomColoursSurviveARunAndJunkReadsAsColours) {
  test::TempFolder home;
  CustomColours white;
  // With no colours file yet, every slot loads as 0xFFFFFF.
  white.fill(0xFFFFFF);
  EXPECT_EQ(LoadCustomColours(home.Path()), white);

  CustomColours colours;
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<int32_t>(i * 0x010203);
  std::string error;
  ASSERT_TRUE(SaveCustomColours(home.Path(), colours, &error)) << error;
  EXPECT_EQ(LoadCustomColours(home.Path()), colours);

  // Color01=-1 and the missing Color03 both load as 0xFFFFFF, while the unparsable Color02 loads
  // as 0.
  test::WriteWholeFile(CustomColoursPath(home.Path()), "[CustomColor]\nColor01=-1\nColor02=abc\n");
  CustomColours junk = LoadCustomColours(home.Path());
  EXPECT_EQ(junk[0], 0xFFFFFF);
  EXPECT_EQ(junk[1], 0);
  EXPECT_EQ(junk[2], 0xFFFFFF);

  test::WriteWholeFile(home / "file", "x");
  // Saving below a plain file fails; the error pointer may be left out.
  EXPECT_FALSE(SaveCustomColours(home / "file/", colours));
}

TEST(OptionsPagesTest, ChangesNameWhatTheMainWindowMustApply) {
  struct Case {
    void (*edit)(Settings&);
    OptionsChanges changes;
  } cases[] = {
      {[](Settings&) {}, {}},
      {[](Settings& s) { s.MP3Encoder = 1; }, {.encoderEngine = true}},
      {[](Settings& s) { s.CDROMDriver = 1; }, {.reopenDrive = true}},
      {[](Settings& s) { s.bUseASPI = 1; }, {.reopenDrive = true}},
      {[](Settings& s) { s.DeviceType = 3; }, {.driveOptions = true}},
      {[](Settings& s) { s.RetryTimes = 9; }, {.driveOptions = true}},
      {[](Settings& s) { s.BufferSize = 9; }, {}},  // read when a rip starts
      {[](Settings& s) { s.PlaybackOutput = 1; }, {.playbackOutput = true}},
      {[](Settings& s) { s.DisableAutoPlay = 0; }, {.autoPlay = true}},
      {[](Settings& s) { s.TextShadowColor = 7; }, {.colours = true}},
      {[](Settings& s) { s.BoolShadowColor = 0; }, {.colours = true}},
      {[](Settings& s) { s.NamingRule = "<title>"; }, {}},
  };
  const Settings before;
  // Each case edits one setting of a default record and expects exactly the named change flags,
  // the others keeping their defaults; the index in the message names a failing case.
  for (size_t i = 0; i < std::size(cases); ++i) {
    Settings after = before;
    cases[i].edit(after);
    EXPECT_EQ(ChangesToApply(before, after), cases[i].changes) << i;
  }
}

}  // namespace
}  // namespace sonvarek

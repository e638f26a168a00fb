/*
 * Tests how converted files are named. ReplaceForbiddenCharacters applies the ten-entry
 * replacement table in order. BuildOutputPath expands a rule's tokens from a job, filters and fits
 * each component, and makes the folders. LiesInsideFolder judges whether a path stays below a
 * folder. ConvertedOutputPath names a file made from another file, CheckNamingRule vets and
 * defaults a rule, and CheckFreeDiskSpace compares a DiskSpaceProbe's free bytes with a need. The
 * fixture runs every rule against a temporary Music folder.
 */
#include "core/output_naming.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace sonvarek {
namespace {

namespace fs = std::filesystem;

// A copy of the replacement table of a default Settings. The cases show its order: the first entry
// replaces '*' (default '#'), the second ':' (default '&'), the third '?' (default '#'), and the
// tenth replaces the blank.
const std::array<std::string, 10> kDefaults = Settings().ReplaceStr;

TEST(ReplaceForbiddenCharacters, ReplacesInTableOrderIncludingWhatEarlierStepsInserted) {
  struct Case {
    const char* text;
    std::array<std::string, 10> replacements;
    const char* expected;
  } cases[] = {
      {"What?", kDefaults, "What#"},
      {"a<b>", kDefaults, "a(b)"},
      {"Back: In Black", kDefaults, "Back& In Black"},
      {"AC/DC", kDefaults, "AC#DC"},
      {"say \"hi\" | *x* \\ y", kDefaults, "say =hi= # #x# # y"},
      // '*' becomes '?', which the third step turns into '#'.
      {"a*b", {"?", "&", "#", "=", "#", "#", "#", "(", ")", " "}, "a#b"},
      // A replacement holding an earlier character stays: ':' is replaced after '*'.
      {"a:b", {"#", "*", "#", "=", "#", "#", "#", "(", ")", " "}, "a*b"},
      {"two words", {"#", "&", "#", "=", "#", "#", "#", "(", ")", "_"}, "two_words"},
      {"", kDefaults, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceForbiddenCharacters(c.text, c.replacements), c.expected) << c.text;
}

class BuildOutputPathTest : public ::testing::Test {
 protected:
  // Builds a job as a disc track gives it: the title goes into sourceName, and the track number,
  // counted from 1, is stored zero-based. Through <number>, track 6 shows as "06".
  ConversionJob Job(const std::string& artist, const std::string& album, const std::string& title, int track,
                    const std::string& year = "") {
    ConversionJob job;
    job.tags.Artist = artist;
    job.tags.Album = album;
    job.tags.Year = year;
    job.sourceName = title;
    job.trackIndex = track - 1;
    return job;
  }
  // Sets the rule on the shared settings and builds into the Music folder. A result without a
  // value becomes "(outside)", which no expected path equals, so a refused path fails the
  // comparison visibly.
  std::string Build(const ConversionJob& job, const std::string& rule, const std::string& extension = ".MP3") {
    settings.NamingRule = rule;
    return BuildOutputPath(job, folder, extension, settings).value_or("(outside)");
  }

  test::TempFolder temp;
  std::string folder = temp / "Music";
  // Changes a test makes to the rule or the replacement entries hold for every later Build call in
  // that test.
  Settings settings;
};

TEST_F(BuildOutputPathTest, ExpandsTheRuleAndMakesItsFolders) {
  // "AC/DC" loses its slash to '#', the empty album becomes "Album", ':' becomes '&', track 6
  // becomes "06", and each backslash of the rule becomes a folder level.
  std::string path = Build(Job("AC/DC", "", "Back: In Black", 6), "<artist>\\<album>\\<number>-<title>");
  EXPECT_EQ(path, temp / "Music/AC#DC/Album/06-Back& In Black.MP3");
  EXPECT_TRUE(fs::is_directory(temp / "Music/AC#DC"));
  EXPECT_TRUE(fs::is_directory(temp / "Music/AC#DC/Album"));
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(BuildOutputPathTest, RuleCases) {
  struct Case {
    const char* rule;
    ConversionJob job;
    const char* expected;  // relative to the folder
  } cases[] = {
      {"<title>", Job("A", "B", "", 1), ".MP3"},
      {"<title>-<title>", Job("A", "B", "Song", 1), "Song-Song.MP3"},
      {"<year>-<title>", Job("A", "B", "Song", 1), "Year-Song.MP3"},
      {"<year>-<title>", Job("A", "B", "Song", 1, "1999"), "1999-Song.MP3"},
      {"<number>", Job("A", "B", "Song", 99), "99.MP3"},
      {"<artist>/<title>", Job("", "", "Song", 1), "Artist/Song.MP3"},
      // A value holding a later token gets it expanded; the rule's own text is not filtered.
      {"<artist> - <title>", Job("<title>", "B", "Song", 1), "(title) - Song.MP3"},
      {"<album>: <title>", Job("A", "<title>", "Song", 1), "(title): Song.MP3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Build(c.job, c.rule), folder + "/" + c.expected) << c.rule;
  }
  // With '<' and '>' mapped to themselves, the artist "<year>" survives filtering as a token and
  // is then expanded, so "2001" stands in place of the artist.
  settings.ReplaceStr[7] = "<";  // a replacement that brings a token back
  settings.ReplaceStr[8] = ">";
  EXPECT_EQ(Build(Job("<year>", "B", "Song", 1, "2001"), "<artist>-<title>"), folder + "/2001-Song.MP3");
}

TEST_F(BuildOutputPathTest, TrailingSeparatorsOfTheFolderAreDropped) {
  settings.NamingRule = "<title>";
  EXPECT_EQ(BuildOutputPath(Job("A", "B", "Song", 1), folder + "//  ", ".WAV", settings), folder + "/Song.WAV");
}

// Disc texts come from remote servers: no value may lead outside the output folder.
TEST_F(BuildOutputPathTest, HostileDotsNeverLeaveTheFolder) {
  // A component made only of dots has each dot turned into '#', so "..", "." and "..." never act
  // as a parent or current folder. Names that merely start with dots, such as ".hidden" and
  // "...a", are kept.
  struct Case {
    const char* rule;
    ConversionJob job;
    const char* expected;
  } cases[] = {
      {"<artist>\\<title>", Job("..", "B", "x", 1), "##/x.MP3"},
      {"<artist>\\<album>\\<title>", Job(".", "...", "x", 1), "#/###/x.MP3"},
      {"<title>", Job("A", "B", "..", 1), "##.MP3"},
      {"<album>\\<title>", Job("A", "..", "..", 1), "##/##.MP3"},
      {"<artist>\\<title>", Job("...a", "B", ".hidden", 1), "...a/.hidden.MP3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Build(c.job, c.rule), folder + "/" + c.expected) << c.rule;
  }

  // Replacement strings never make a subfolder, whatever the settings say.
  settings.ReplaceStr[5] = "/";
  settings.ReplaceStr[6] = "/";
  const char* hostile[] = {"../../../etc/passwd", "..\\..\\x", "/../..", "a/../../b", "./.", ".."};
  for (const char* value : hostile) {
    for (const char* rule : {"<artist>\\<title>", "<title>", "<album>/<number>"}) {
      std::string path = Build(Job(value, value, value, 1), rule);
      // LiesInsideFolder resolves ".." before judging, so the loop also demands that no raw ".."
      // component appears in the relative path.
      EXPECT_TRUE(LiesInsideFolder(path, folder)) << value << " with " << rule << " gave " << path;
      for (const auto& part : fs::path(path).lexically_relative(folder)) {
        EXPECT_NE(part, "..") << path;
      }
    }
  }
  EXPECT_FALSE(fs::exists(temp / "etc"));

  // A replacement that brought a separator and dots with it once led above the folder.
  settings.ReplaceStr = {"/..", "&", "#", "=", "#", "#", "#", "(", ")", " "};
  // Here '*' is replaced by "/..". In "x*y" the slash is dropped and "x..y" stays an ordinary
  // name. The artist ".." still becomes "##", and so does a lone "*", whose replacement leaves
  // just "..".
  EXPECT_EQ(Build(Job("..", "B", "x*y", 1), "<artist>\\<title>"), folder + "/##/x..y.MP3");
  EXPECT_EQ(Build(Job("*", "B", "x", 1), "<artist>\\<title>"), folder + "/##/x.MP3");
}

TEST_F(BuildOutputPathTest, ControlCharactersBecomeBlanks) {
  settings.ReplaceStr[9] = "_";
  EXPECT_EQ(Build(Job("A\x1b[31m", "B", "Line\nbreak\tand\rreturn", 2), "<artist>-<number>-<title>"),
            folder + "/A_[31m-02-Line_break_and_return.MP3");
}

TEST_F(BuildOutputPathTest, EachNameTheRuleMakesIsCutToFitKeepingTheExtension) {
  std::string accents;
  for (int i = 0; i < 130; ++i) accents += "\xc3\xa9";  // 260 bytes
  const std::string title(252, 't');
  settings.NamingRule = "<album>\\<title>";
  const OutputPath expanded = ExpandOutputPath(Job("A", accents, title, 1), folder, ".MP3", settings);
  EXPECT_TRUE(expanded.cut);
  EXPECT_EQ(expanded.path, folder + "/" + accents.substr(0, 254) + "/" + title.substr(0, 251) + ".MP3");
  EXPECT_EQ(Build(Job("A", accents, title, 1), "<album>\\<title>"), expanded.path);
  EXPECT_TRUE(fs::is_directory(folder + "/" + accents.substr(0, 254)));

  EXPECT_FALSE(ExpandOutputPath(Job("A", "B", title.substr(0, 251), 1), folder, ".MP3", settings).cut);
}

TEST(LiesInsideFolder, OnlyPathsBelowTheFolder) {
  struct Case {
    const char* path;
    bool inside;
  } cases[] = {
      {"/music/a.MP3", true},       {"/music/x/../a.MP3", true}, {"/music//a/b.MP3", true},
      {"/music/../etc/a", false},   {"/music", false},           {"/music/", false},
      {"/musicals/a.MP3", false},   {"/etc/passwd", false},      {"/music/./../music2/a", false},
  };
  // The folder itself is not inside, and neither is "/musicals", which only shares its prefix.
  // ".." is resolved first, so "/music/x/../a.MP3" counts as inside.
  for (const Case& c : cases) EXPECT_EQ(LiesInsideFolder(c.path, "/music/"), c.inside) << c.path;
}

TEST(ConvertedOutputPath, UsesTheSourceNameWithoutItsLastExtension) {
  struct Case {
    const char* source;
    const char* folder;
    const char* expected;
  } cases[] = {
      {"/in/song.wav", "/out/", "/out/song.MP3"},
      {"/in/a.b.c.wav", "/out//", "/out/a.b.c.MP3"},
      {"/in/noext", "/out", "/out/noext.MP3"},
      {"/in/.hidden", "/out", "/out/.hidden.MP3"},
      {"relative.wav", "/out", "/out/relative.MP3"},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertedOutputPath(c.source, c.folder, ".MP3").path, c.expected) << c.source;

  // A source name that just fits does not once its extension grows.
  const OutputPath longer = ConvertedOutputPath("/in/" + std::string(253, 'n') + ".w", "/out", ".MP3");
  EXPECT_EQ(longer.path, "/out/" + std::string(251, 'n') + ".MP3");
  EXPECT_TRUE(longer.cut);
}

TEST(NamingRuleCheck, EmptyBecomesTitleAndTokenlessIsRefused) {
  struct Case {
    std::string rule;
    NamingRuleCheck result;
    std::string after;
  } cases[] = {
      {"", NamingRuleCheck::Accepted, "<title>"},
      {"<year>", NamingRuleCheck::Accepted, "<year>"},
      {"x\\<number>", NamingRuleCheck::Accepted, "x\\<number>"},
      {"no tokens", NamingRuleCheck::Refused, "no tokens"},
      {"<Title>", NamingRuleCheck::Refused, "<Title>"},
  };
  for (Case c : cases) {
    // CheckNamingRule takes the rule by reference. An empty rule is rewritten to "<title>" and
    // accepted. A rule with no known token is refused and left as it was, and tokens match only as
    // written, so "<Title>" is refused.
    std::string rule = c.rule;
    EXPECT_EQ(CheckNamingRule(rule), c.result) << c.rule;
    EXPECT_EQ(rule, c.after);
  }
}

class FixedProbe final : public DiskSpaceProbe {
 public:
  explicit FixedProbe(FreeSpace space) : space_(std::move(space)) {}
  FreeSpace Query(std::string_view) const override { return space_; }

 private:
  FreeSpace space_;
};

TEST(FreeDiskSpace, FailsOnlyWhenTheQueryWorkedAndSpaceIsAtMostTheNeed) {
  struct Case {
    FreeSpace space;
    uint64_t required;
    bool enough;
  } cases[] = {
      {{true, 1000, "/out"}, 999, true},
      {{true, 1000, "/out"}, 1000, false},
      {{true, 0, "/out"}, 0, false},
      {{false, 0, "/out"}, 1u << 30, true},
  };
  // Enough means strictly more free bytes than required: 1000 free passes against 999 but fails
  // against 1000, and 0 against 0 fails. A query that did not work counts as enough, even against
  // 1 GiB. GetFreeDiskSpace on "/" must report a query that worked.
  for (const Case& c : cases) {
    FreeSpaceCheck check = CheckFreeDiskSpace("/out/file.mp3", c.required, FixedProbe(c.space));
    EXPECT_EQ(check.enough, c.enough) << c.space.freeBytes << " vs " << c.required;
    EXPECT_EQ(check.folder, "/out");
  }
  EXPECT_TRUE(GetFreeDiskSpace("/").queried);
}

}  // namespace
}  // namespace sonvarek

/*
 * Checks FitPathComponents. It cuts each slash-separated component of a path to at most 255 bytes,
 * keeps the text from a component's last dot onward, cuts only between whole characters, and sets
 * cut when anything was shortened.
 */
#include "core/file_name_length.h"

#include <gtest/gtest.h>

namespace sonvarek {
namespace {

std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(FitPathComponents, CutsEachComponentAtACharacterKeepingTheExtension) {
  const std::string title(252, 't');
  const std::string accents = Repeated("\xc3\xa9", 126);  // 252 bytes
  // In "accents" the name is 252 + 4 = 256 bytes. Dropping one byte would split a two-byte
  // character, so a whole one goes and 254 bytes remain. The "folders" component has no dot, so
  // its 504 bytes become 127 characters, 254 bytes.
  struct Case {
    const char* name;
    std::string path;
    std::string fitted;
    bool cut;
  } cases[] = {
      {"fits", "artist/album/01-" + title.substr(0, 235) + ".MP3", "artist/album/01-" + title.substr(0, 235) + ".MP3",
       false},
      {"exactly 255", title + ".ab", title + ".ab", false},
      {"title", title + ".MP3", title.substr(0, 251) + ".MP3", true},
      {"accents", accents + ".log", Repeated("\xc3\xa9", 125) + ".log", true},
      {"folders", accents + accents + "/" + title + "/x.WAV", Repeated("\xc3\xa9", 127) + "/" + title + "/x.WAV", true},
      {"dots in the name", "Mr. " + title + ".ogg", ("Mr. " + title).substr(0, 251) + ".ogg", true},
      {"no extension", title + title, title + title.substr(0, 3), true},
  };
  for (const Case& c : cases) {
    FittedName fitted = FitPathComponents(c.path);
    EXPECT_EQ(fitted.name, c.fitted) << c.name;
    EXPECT_EQ(fitted.cut, c.cut) << c.name;
  }
}

}  // namespace
}  // namespace sonvarek

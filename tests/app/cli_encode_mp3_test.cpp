/*
 * Runs encode-mp3 through a shell with HOME and the program folder inside a temp folder, then
 * inspects each MP3 by walking its frame headers between any ID3v2 and ID3v1 tags. The tests check
 * output for several inputs, bit rate and VBR chosen by Settings.ini or by option, refused options
 * (status 64), failures (status 1), an output name that clashes with an input, refusal to replace
 * an existing output (which encode-ogg and decode share), and an installed copy finding its
 * encoder library.
 */
#include <filesystem>
#include <gtest/gtest.h>

#include "core/string_table.h"
#include "support/mp3_frames.h"
#include "support/small_disk.h"
#include "support/run_program.h"
#include "support/wav_fixture.h"

namespace sonvarek {
namespace {

using test::ShellQuoted;

class CliEncodeMp3Test : public ::testing::Test {
 protected:
  test::ProgramResult EncodeMp3(const std::string& arguments) {
    // 2>&1 merges the program's messages into `out`, which the tests search.
    return test::RunProgram(std::string("env HOME=") + ShellQuoted(temp / "user") + " TMPDIR=/tmp " + SONVAREK_CLI +
                            " --home " + ShellQuoted(temp / "home") + " encode-mp3 " + arguments + " 2>&1");
  }
  // Half a second of sine in the given layout, written to the temp folder.
  std::string Wav(const std::string& name, int channels = 2, int rate = 44100) {
    std::string path = temp / name;
    test::WriteWav(path, test::SineSamples(0.5, channels, rate), static_cast<uint16_t>(channels),
                   static_cast<uint32_t>(rate));
    return path;
  }
  // The frames of an MP3 file between its tags.
  static test::Mp3Walk Frames(const std::string& path) {
    std::string bytes = test::ReadWholeFile(path);
    size_t end = bytes.size();
    // An ID3v1 tag is the last 128 bytes and starts with "TAG"; cutting it off keeps the walk from
    // reading it as a frame.
    if (end >= 128 && bytes.compare(end - 128, 3, "TAG") == 0) end -= 128;
    return test::WalkMp3Frames(bytes, test::Id3v2TagSize(bytes), end);
  }

  test::TempFolder temp;
};

TEST_F(CliEncodeMp3Test, EncodesEveryFileIntoTheOutputFolderAndExitsZero) {
  std::string stereo = Wav("stereo.wav");
  std::string mono = Wav("mono.wav", 1, 22050);
  std::string out = temp / "out";
  test::ProgramResult result = EncodeMp3("--output " + ShellQuoted(out) + " " + ShellQuoted(stereo) + " " +
                                         ShellQuoted(mono));
  ASSERT_EQ(result.status, 0) << result.out;
  for (const std::string name : {"stereo.MP3", "mono.MP3"}) {
    test::Mp3Walk walk = Frames(out + "/" + name);
    EXPECT_TRUE(walk.complete) << name << ": " << walk.problem;
    // Dropping the 4 characters of ".MP3" and adding ".wav" gives the input path, e.g.
    // "stereo.MP3" gives temp/stereo.wav.
    EXPECT_NE(result.out.find(" Encoding " + temp / name.substr(0, name.size() - 4) + ".wav OK!"),
              std::string::npos)
        << result.out;
  }
  // Channel mode 3 in an MPEG audio header is single channel, so the mono input stayed mono.
  EXPECT_EQ(Frames(out + "/mono.MP3").frames.at(0).channelMode, 3);
  EXPECT_NE(result.out.find("Encoding(02/02): " + mono), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Finished"), std::string::npos);
}

TEST_F(CliEncodeMp3Test, SettingsFileAndOptionsChooseTheEncoding) {
  std::filesystem::create_directories(temp / "home");
  // With no option the file must give 64 kbit/s frames, which is what the first case expects from
  // BitRate=4. EnableID3V2=0 means frame 0 starts at byte 0.
  test::WriteWholeFile(temp / "home/Settings.ini", "[MP3]\nBitRate=4\nEnableID3V2=0\n");
  std::string wav = Wav("a.wav");
  std::string out = temp / "out";
  struct Case {
    std::string options;
    int bitRate;  // of every frame; 0 for VBR
    bool vbrHeader;
  };
  // bitRate 0 marks the VBR case: per-frame rates may vary and are not checked.
  for (const Case& c : {Case{"", 64, false}, Case{"--bitrate 192", 192, false}, Case{"--vbr 2", 0, true}}) {
    test::ProgramResult result =
        EncodeMp3(c.options + " --overwrite --output " + ShellQuoted(out) + " " + ShellQuoted(wav));
    ASSERT_EQ(result.status, 0) << c.options << result.out;
    std::string bytes = test::ReadWholeFile(out + "/a.MP3");
    EXPECT_NE(bytes.compare(0, 3, "ID3"), 0) << c.options;  // EnableID3V2=0 from the file
    test::Mp3Walk walk = Frames(out + "/a.MP3");
    ASSERT_TRUE(walk.complete) << c.options << ": " << walk.problem;
    if (c.bitRate != 0) {
      for (const test::Mp3FrameHeader& frame : walk.frames) ASSERT_EQ(frame.bitRate, c.bitRate) << c.options;
    }
    // Because no ID3v2 tag is written, the first frame's bytes begin at offset 0; a Xing tag
    // inside them marks the VBR header.
    EXPECT_EQ(bytes.substr(0, walk.frames[0].length).find("Xing") != std::string::npos, c.vbrHeader) << c.options;
  }
}

TEST_F(CliEncodeMp3Test, WrongOptionsAreRefusedBeforeAnythingRuns) {
  std::string wav = Wav("a.wav");
  // The list has out-of-range, malformed and missing values, an option of another encoder, and ""
  // for no arguments at all.
  for (const std::string options : {"--bitrate 100", "--bitrate x", "--bitrate 128k", "--bitrate -128", "--vbr 9",
                                    "--vbr abc", "--vbr 2x", "--vbr ''", "--vbr", "--quality 3", ""}) {
    // The input is added only when there are options, so "" runs the command bare.
    test::ProgramResult result = EncodeMp3(options + (options.empty() ? "" : " " + ShellQuoted(wav)));
    EXPECT_EQ(result.status, 64) << options << ": " << result.out;
    // No "Encoding" text means the refusal came before any file was touched.
    EXPECT_EQ(result.out.find("Encoding"), std::string::npos) << options;
  }
}

TEST_F(CliEncodeMp3Test, AnOutputFolderThatCannotBeMadeEndsWithStatusOne) {
  std::string wav = Wav("a.wav");
  // A regular file at "blocker" makes blocker/out impossible to create, giving the system's "Not a
  // directory".
  test::WriteWholeFile(temp / "blocker", "a file where a folder should be");
  test::ProgramResult result = EncodeMp3("--output " + ShellQuoted(temp / "blocker/out") + " " + ShellQuoted(wav));
  EXPECT_EQ(result.status, 1) << result.out;
  EXPECT_NE(result.out.find("Cannot create directory  " + temp / "blocker/out" + ": Not a directory\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(result.out.find("Encoding"), std::string::npos) << result.out;
}

TEST_F(CliEncodeMp3Test, AFileThatIsNotSixteenBitEndsWithTheErrorPane) {
  std::string wav = Wav("eight.wav");
  std::string bytes = test::ReadWholeFile(wav);
  // In the 44-byte WAV header, byte 34 is the low byte of bits per sample; setting it to 8
  // declares 8-bit audio.
  bytes[34] = 8;
  test::WriteWholeFile(wav, bytes);
  test::ProgramResult result = EncodeMp3("--output " + ShellQuoted(temp / "out") + " " + ShellQuoted(wav));
  EXPECT_EQ(result.status, 1) << result.out;
  EXPECT_NE(result.out.find("] Error: Can't support this wave format of file " + wav + "!"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("An error occurred during processing."), std::string::npos);
}

// The installed program finds the library in its own library folder, with no
// environment variable and without the build tree.
// A WAV file that happens to be named like the MP3 file of another input: encoding the
// first would destroy the second before it is read. The run is refused before any is.
TEST_F(CliEncodeMp3Test, AnOutputThatIsAnotherInputIsRefusedBeforeAnythingIsRead) {
  const std::string wav = Wav("song.wav");
  // A real WAV named song.MP3: encoding song.wav into the same folder would produce that very
  // name.
  const std::string named = Wav("song.MP3");
  const std::string before = test::ReadWholeFile(named);
  test::ProgramResult result =
      EncodeMp3("--output " + ShellQuoted(temp.Path()) + " " + ShellQuoted(wav) + " " + ShellQuoted(named));
  EXPECT_EQ(result.status, 1) << result.out;
  EXPECT_NE(result.out.find(") Error: " + temp / "song.MP3" + " is an input of this run and would be written over!"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(result.out.find("Encoding "), std::string::npos) << result.out;
  // The clashing input must be byte for byte as before.
  EXPECT_TRUE(test::ReadWholeFile(named) == before);
}

// A conversion into a folder that holds a file of an output's name encodes nothing and
// leaves that file as it was, unless told to overwrite; the refusal names it and the count.
TEST_F(CliEncodeMp3Test, ConversionsReplaceAnExistingFileOnlyWhenToldTo) {
  const std::vector<std::string> wavs{Wav("a.wav"), Wav("b.wav")};
  // a.wav is encoded once first, so the decode case has an MP3 input.
  ASSERT_EQ(EncodeMp3("--output " + ShellQuoted(temp / "mp3") + " " + ShellQuoted(wavs[0])).status, 0);
  const std::string mp3 = temp / "mp3/a.MP3";
  struct Case {
    const char* command;
    std::vector<std::string> inputs;
    std::string made;      // the output that exists, by name
    std::string fresh;     // an output that does not, or empty
  } cases[] = {
      {"encode-mp3", wavs, "a.MP3", "b.MP3"},
      {"encode-ogg", wavs, "a.ogg", "b.ogg"},
      {"decode", {mp3}, "a.WAV", ""},
  };
  for (const Case& c : cases) {
    const std::string out = temp / (std::string(c.command) + "-out");
    std::filesystem::create_directories(out);
    // A 7-byte placeholder takes the name of one output of each run.
    test::WriteWholeFile(out + "/" + c.made, "earlier");
    std::string inputs;
    for (const std::string& input : c.inputs) inputs += " " + ShellQuoted(input);
    // Options go right after the command name and before --output and the inputs.
    auto run = [&](const std::string& options) {
      return test::RunProgram(std::string("env HOME=") + ShellQuoted(temp / "user") + " TMPDIR=/tmp " + SONVAREK_CLI +
                              " --home " + ShellQuoted(temp / "home") + " " + c.command + options + " --output " +
                              ShellQuoted(out) + inputs + " 2>&1");
    };
    test::ProgramResult refused = run("");
    EXPECT_EQ(refused.status, 1) << c.command << ": " << refused.out;
    // The message gives the count (1), the clashing path, and says nothing was read or written.
    EXPECT_EQ(refused.out, "sonvarek: 1 file already exists in " + out + ": " + out + "/" + c.made +
                               "; nothing was read or written (--overwrite replaces them)\n");
    EXPECT_EQ(test::ReadWholeFile(out + "/" + c.made), "earlier") << c.command;
    // Only the placeholder is there: the output that had no clash (b.MP3 or b.ogg) was not written
    // either, so the refusal covers the whole run.
    EXPECT_EQ(test::FileNames(out), std::vector<std::string>{c.made}) << c.command;

    test::ProgramResult replaced = run(" --overwrite");
    EXPECT_EQ(replaced.status, 0) << c.command << ": " << replaced.out;
    // More than 1000 bytes shows a real encoded file replaced the placeholder.
    EXPECT_GT(test::ReadWholeFile(out + "/" + c.made).size(), 1000u) << c.command;
    // decode has one input, so it has no fresh output to check.
    if (!c.fresh.empty()) {
      EXPECT_TRUE(std::filesystem::exists(out + "/" + c.fresh)) << c.command;
    }
  }
}

TEST_F(CliEncodeMp3Test, TheInstalledProgramFindsTheEncoderLibrary) {
  std::string prefix = temp / "prefix";
  // cmake --install copies the build into a private prefix.
  test::ProgramResult installed = test::RunProgram(std::string(SONVAREK_CMAKE) + " --install " +
                                                   ShellQuoted(SONVAREK_BINARY_DIR) + " --prefix " +
                                                   ShellQuoted(prefix) + " 2>&1");
  ASSERT_EQ(installed.status, 0) << installed.out;
  std::string wav = Wav("a.wav");
  // LD_LIBRARY_PATH is removed, so the library can be found only through the installed program's
  // own lookup, run from prefix/bin.
  test::ProgramResult result = test::RunProgram(
      "env -u LD_LIBRARY_PATH HOME=" + ShellQuoted(temp / "user") + " " + ShellQuoted(prefix + "/bin/sonvarek") +
      " --home " + ShellQuoted(temp / "home") + " encode-mp3 --output " + ShellQuoted(temp / "out") + " " +
      ShellQuoted(wav) + " 2>&1");
  EXPECT_EQ(result.status, 0) << result.out;
  // The string table's kNoEncodeDll message must not appear.
  EXPECT_EQ(result.out.find(text::kNoEncodeDll), std::string::npos) << result.out;
  EXPECT_TRUE(Frames(temp / "out/a.MP3").complete);
}

}  // namespace
}  // namespace sonvarek

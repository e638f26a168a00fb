#include "jobs/decoding_step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "jobs/audio_file_kind.h"
#include "jobs/wav_file.h"
#include "platform/manual_reset_event.h"
#include "platform/recording_message_sink.h"
#include "support/log_line.h"
#include "support/run_program.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"

namespace sonvarek {
namespace {

namespace fs = std::filesystem;
using test::ShellQuoted;

uint32_t LittleEndian(const std::string& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

// A WAV file as any writer lays it out: the "fmt " chunk's layout and the "data" chunk.
struct WavContents {
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t bits = 0;
  std::string data;
};

WavContents ReadWav(const std::string& path) {
  const std::string bytes = test::ReadWholeFile(path);
  WavContents wav;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const uint32_t size = LittleEndian(bytes, at + 4, 4);
    if (id == "fmt " && at + 24 <= bytes.size()) {
      wav.channels = static_cast<uint16_t>(LittleEndian(bytes, at + 10, 2));
      wav.rate = LittleEndian(bytes, at + 12, 4);
      wav.bits = static_cast<uint16_t>(LittleEndian(bytes, at + 22, 2));
    }
    if (id == "data") {
      wav.data = bytes.substr(at + 8, size);
      break;
    }
    at += 8 + size + (size & 1);
  }
  return wav;
}

void RunTool(const std::string& command) {
  const test::ProgramResult result = test::RunProgram(command + " 2>&1");
  ASSERT_EQ(result.status, 0) << command << " (scripts/install-deps brings the peer tools)\n" << result.out;
}

// One decoding with recording windows; `onProgress` sees every progress-window message.
struct DecodeRun {
  explicit DecodeRun(std::function<void(const WindowMessage&)> onProgress = {})
      : progress([hook = std::move(onProgress)](const WindowMessage& m) {
          if (hook) hook(m);
        }) {
    batch.progressWindow = &progress;
    batch.mainWindow = &main;
  }
  int Decode(const std::string& input, const std::string& output) {
    return DecodeAudioFile(input, output, Mp3DecodingOptions{}, batch);
  }
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    for (const WindowMessage& m : main.MessagesWithId(Message::LogLine)) lines.push_back(test::AfterTimeStamp(m.text));
    return lines;
  }

  RecordingMessageSink progress;
  RecordingMessageSink main;
  ConversionBatch batch;
};

class DecodingStep : public ::testing::Test {
 protected:
  // A sox-made WAV file: two tones, `seconds` long, in the given layout.
  std::string SourceWav(const std::string& name, int rate, int channels, int bits, double seconds = 1.0) {
    const std::string wav = temp / (name + ".wav");
    RunTool("sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b " + std::to_string(bits) + " " +
        ShellQuoted(wav) + " synth " + std::to_string(seconds) + " sine 440 sine 660 vol 0.7");
    return wav;
  }
  std::string Output(const std::string& name) const { return outputFolder + name + ".WAV"; }

  test::TempFolder temp;
  std::string outputFolder = [this] {
    fs::create_directories(temp / "out");
    return temp / "out/";
  }();
};

// FLAC comes back as the very samples that were encoded, in their own layout, whatever the
// file is called and whether an ID3v2 tag or an Ogg stream wraps it.
TEST_F(DecodingStep, FlacGivesBackTheEncodedSamplesExactly) {
  struct Case {
    const char* name;
    const char* input;  // the FLAC file's name: the decoder goes by content
    int rate;
    int channels;
    int bits;
    const char* flacOptions;
    bool id3v2;
  };
  const Case cases[] = {
      {"cd", "cd.mp3", 44100, 2, 16, "-5", false},
      {"mono", "mono.flac", 22050, 1, 16, "-8", false},
      {"hires", "hires.flac", 96000, 2, 24, "-5", false},
      {"eight_bit", "eight_bit.flac", 8000, 1, 8, "-5", false},
      {"tagged", "tagged.flac", 44100, 2, 16, "-5", true},
      {"ogg", "ogg.oga", 48000, 2, 16, "--ogg -5", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = SourceWav(c.name, c.rate, c.channels, c.bits);
    const std::string input = temp / c.input;
    RunTool(std::string("flac --silent --force ") + c.flacOptions + " -o " + ShellQuoted(input) + " " + ShellQuoted(source));
    if (c.id3v2) {
      const std::string tag = std::string("ID3\x03\x00\x00\x00\x00\x01\x00", 10) + std::string(128, '\0');
      test::WriteWholeFile(input, tag + test::ReadWholeFile(input));
    }
    DecodeRun run;
    ASSERT_EQ(run.Decode(input, Output(c.name)), 1);
    EXPECT_EQ(run.Log(), (std::vector<std::string>{" Decode file " + input, " Decode FLAC file OK!"}));
    EXPECT_EQ(run.progress.MessagesWithId(Message::EncodeProgress).back().wParam, 1000);

    const WavContents expected = ReadWav(source);
    const WavContents decoded = ReadWav(Output(c.name));
    EXPECT_EQ(decoded.channels, c.channels);
    EXPECT_EQ(decoded.rate, static_cast<uint32_t>(c.rate));
    EXPECT_EQ(decoded.bits, c.bits);
    ASSERT_EQ(decoded.data.size(), expected.data.size());
    EXPECT_TRUE(decoded.data == expected.data);
    EXPECT_EQ(fs::file_size(Output(c.name)), kWavHeaderSize + decoded.data.size());
  }
}

// Ogg Vorbis decodes to oggdec's samples exactly: both are libvorbisfile's 16-bit output.
// Opus comes out at 48 kHz as opusdec writes it undithered, sample for sample.
TEST_F(DecodingStep, OggVorbisAndOpusDecodeAsTheirOwnToolsDo) {
  struct Case {
    const char* name;
    const char* input;
    int rate;
    int channels;
    bool opus;
  };
  const Case cases[] = {
      {"vorbis", "vorbis.ogg", 44100, 2, false},
      {"vorbis_mono", "vorbis_mono.mp3", 22050, 1, false},
      {"opus", "opus.opus", 44100, 2, true},
      {"opus_mono", "opus_mono.flac", 48000, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = SourceWav(c.name, c.rate, c.channels, 16, 2.0);
    const std::string input = temp / c.input;
    const std::string reference = temp / (std::string(c.name) + "_reference.wav");
    if (c.opus) {
      RunTool("opusenc --quiet --bitrate 96 " + ShellQuoted(source) + " " + ShellQuoted(input));
      RunTool("opusdec --quiet --rate 48000 --no-dither " + ShellQuoted(input) + " " + ShellQuoted(reference));
    } else {
      RunTool("oggenc --quiet -q 4 -o " + ShellQuoted(input) + " " + ShellQuoted(source));
      RunTool("oggdec --quiet -o " + ShellQuoted(reference) + " " + ShellQuoted(input));
    }
    DecodeRun run;
    ASSERT_EQ(run.Decode(input, Output(c.name)), 1);
    const std::string ok = c.opus ? " Decode Opus file OK!" : " Decode Ogg Vorbis file OK!";
    EXPECT_EQ(run.Log(), (std::vector<std::string>{" Decode file " + input, ok}));

    const WavContents expected = ReadWav(reference);
    const WavContents decoded = ReadWav(Output(c.name));
    EXPECT_EQ(decoded.channels, c.channels);
    EXPECT_EQ(decoded.rate, c.opus ? 48000u : static_cast<uint32_t>(c.rate));
    EXPECT_EQ(decoded.bits, 16);
    ASSERT_EQ(decoded.data.size(), expected.data.size());
    EXPECT_TRUE(decoded.data == expected.data);
  }
}

}  // namespace
}  // namespace sonvarek

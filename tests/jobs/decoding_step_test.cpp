/*
 * Checks DecodeAudioFile, which recognises FLAC, Ogg Vorbis and Opus by content and writes a WAV
 * file, against what flac, oggdec and opusdec give for the same input. Each test makes its sources
 * with sox and the peer tools in the fixture's temporary folder. It runs one DecodeRun per file,
 * reads both WAV files back with ReadWav, and compares the layout fields and the data chunk byte
 * for byte. Further tests cover damaged or unsupported input, a cancel, a full disk and
 * normalizing. Each of these checks the log lines, the progress messages, and that an earlier file
 * with the output's name keeps its bytes.
 */
#include "jobs/decoding_step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "jobs/audio_file_kind.h"
#include "jobs/decode_recording.h"
#include "jobs/wav_file.h"
#include "platform/manual_reset_event.h"
#include "support/run_program.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"

namespace sonvarek {
namespace {

namespace fs = std::filesystem;
using test::ShellQuoted;

// Builds a little-endian unsigned value from `count` bytes starting at `at`, taking the last byte
// first and shifting it up: bytes 44 AC 00 00 give 0x0000AC44, which is 44100. at + count must lie
// within the string, and a count above 4 would shift bytes out.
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
  // Holds the data chunk's bytes; it stays empty when no data chunk is found, and the layout
  // fields stay zero without a "fmt " chunk.
  std::string data;
};

WavContents ReadWav(const std::string& path) {
  const std::string bytes = test::ReadWholeFile(path);
  WavContents wav;
  // Chunks start after the 12-byte RIFF header (id, size, form type), and a chunk is read only
  // while its 8-byte id and size header fits in the file.
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const uint32_t size = LittleEndian(bytes, at + 4, 4);
    // Channels, rate and bits sit 2, 4 and 14 bytes into the fmt body, around the format tag, byte
    // rate and block align, so the body must hold at least 16 bytes before they are read.
    if (id == "fmt " && at + 24 <= bytes.size()) {
      wav.channels = static_cast<uint16_t>(LittleEndian(bytes, at + 10, 2));
      wav.rate = LittleEndian(bytes, at + 12, 4);
      wav.bits = static_cast<uint16_t>(LittleEndian(bytes, at + 22, 2));
    }
    if (id == "data") {
      // substr clips a size that runs past the end, so a cut-short file yields whatever data it
      // holds.
      wav.data = bytes.substr(at + 8, size);
      break;
    }
    // RIFF pads an odd-sized chunk to even length: after a 17-byte chunk the next one starts 8 +
    // 17 + 1 = 26 bytes on.
    at += 8 + size + (size & 1);
  }
  return wav;
}

void RunTool(const std::string& command) {
  // Folds stderr into the captured output so that a failing tool's message appears in the
  // assertion text.
  const test::ProgramResult result = test::RunProgram(command + " 2>&1");
  ASSERT_EQ(result.status, 0) << command << " (scripts/install-deps brings the peer tools)\n" << result.out;
}

// One decoding by content with recording windows.
struct DecodeRun : test::DecodeRecording {
  using DecodeRecording::DecodeRecording;
  int Decode(const std::string& input, const std::string& output) {
    // Uses default MP3 options and the recorder's batch; the tests below expect 1 when the step
    // completes, a cancel included, and 0 on failure.
    return DecodeAudioFile(input, output, Mp3DecodingOptions{}, batch);
  }
};

class DecodingStep : public ::testing::Test {
 protected:
  // A sox-made WAV file: two tones, `seconds` long, in the given layout.
  std::string SourceWav(const std::string& name, int rate, int channels, int bits, double seconds = 1.0) {
    const std::string wav = temp / (name + ".wav");
    // sox synthesises sines at 440 and 660 Hz at 0.7 volume into temp/name.wav, with the case's
    // rate, channel count and depth.
    RunTool("sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b " + std::to_string(bits) + " " +
        ShellQuoted(wav) + " synth " + std::to_string(seconds) + " sine 440 sine 660 vol 0.7");
    return wav;
  }
  // All outputs share out/, so the tests can count what is left there.
  std::string Output(const std::string& name) const { return outputFolder + name + ".WAV"; }

  test::TempFolder temp;
  // temp is declared before this member, so the folder exists when this initialiser creates out/
  // inside it; reordering the two members would use an unconstructed folder.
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
  // Some inputs carry an extension other than .flac, so only content can decide the format. The
  // cases span 8-, 16- and 24-bit samples, one to six channels and rates from 8 to 96 kHz.
  const Case cases[] = {
      {"cd", "cd.mp3", 44100, 2, 16, "-5", false},
      {"mono", "mono.flac", 22050, 1, 16, "-8", false},
      {"hires", "hires.flac", 96000, 2, 24, "-5", false},
      {"eight_bit", "eight_bit.flac", 8000, 1, 8, "-5", false},
      {"surround", "surround.flac", 48000, 6, 16, "-5", false},
      {"tagged", "tagged.flac", 44100, 2, 16, "-5", true},
      {"ogg", "ogg.oga", 48000, 2, 16, "--ogg -5", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = SourceWav(c.name, c.rate, c.channels, c.bits);
    const std::string input = temp / c.input;
    // --force overwrites any earlier file; flacOptions sets the level and, for the ogg case, wraps
    // the stream in Ogg.
    RunTool(std::string("flac --silent --force ") + c.flacOptions + " -o " + ShellQuoted(input) + " " + ShellQuoted(source));
    if (c.id3v2) {
      // Puts a 10-byte ID3v2 header and 128 zero bytes in front of the stream, which the decoder
      // has to step over.
      const std::string tag = std::string("ID3\x03\x00\x00\x00\x00\x01\x00", 10) + std::string(128, '\0');
      test::WriteWholeFile(input, tag + test::ReadWholeFile(input));
    }
    DecodeRun run;
    ASSERT_EQ(run.Decode(input, Output(c.name)), 1);
    EXPECT_EQ(run.Log(), (std::vector<std::string>{" Decode file " + input, " Decode FLAC file OK!"}));
    // The final progress message carries 1000, the full value of its scale.
    EXPECT_EQ(run.progress.MessagesWithId(Message::EncodeProgress).back().wParam, 1000);

    const WavContents expected = ReadWav(source);
    const WavContents decoded = ReadWav(Output(c.name));
    EXPECT_EQ(decoded.channels, c.channels);
    EXPECT_EQ(decoded.rate, static_cast<uint32_t>(c.rate));
    EXPECT_EQ(decoded.bits, c.bits);
    ASSERT_EQ(decoded.data.size(), expected.data.size());
    // FLAC is lossless and the decoder keeps the source's depth and channel order, so the data
    // chunks must match byte for byte.
    EXPECT_TRUE(decoded.data == expected.data);
    // The file is exactly the fixed header plus the data, so no other chunk is written.
    EXPECT_EQ(fs::file_size(Output(c.name)), kWavHeaderSize + decoded.data.size());
  }
}

// Ogg Vorbis decodes to oggdec's samples exactly: both are libvorbisfile's 16-bit output.
// Opus comes out at 48 kHz as opusdec writes it undithered, sample for sample; more than two
// channels are mixed down to stereo as opusdec --force-stereo mixes them.
TEST_F(DecodingStep, OggVorbisAndOpusDecodeAsTheirOwnToolsDo) {
  struct Case {
    const char* name;
    const char* input;
    int rate;
    int channels;
    bool opus;
    int decodedChannels;
  };
  // The Opus cases include 44.1 kHz and six-channel sources, which come out at 48 kHz and stereo;
  // one Vorbis input is named .mp3 and one Opus input .flac.
  const Case cases[] = {
      {"vorbis", "vorbis.ogg", 44100, 2, false, 2},
      {"vorbis_mono", "vorbis_mono.mp3", 22050, 1, false, 1},
      {"opus", "opus.opus", 44100, 2, true, 2},
      {"opus_mono", "opus_mono.flac", 48000, 1, true, 1},
      {"opus_surround", "opus_surround.opus", 48000, 6, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = SourceWav(c.name, c.rate, c.channels, 16, 2.0);
    const std::string input = temp / c.input;
    const std::string reference = temp / (std::string(c.name) + "_reference.wav");
    if (c.opus) {
      RunTool("opusenc --quiet --bitrate 96 " + ShellQuoted(source) + " " + ShellQuoted(input));
      // Only sources above two channels get --force-stereo, matching the decodedChannels column.
      const std::string stereo = c.channels > 2 ? "--force-stereo " : "";
      // The reference is decoded at 48 kHz without dither, so it is repeatable and can be compared
      // exactly.
      RunTool("opusdec --quiet --rate 48000 --no-dither " + stereo + ShellQuoted(input) + " " + ShellQuoted(reference));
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
    EXPECT_EQ(decoded.channels, c.decodedChannels);
    // Opus output is always 48 kHz, while Vorbis keeps the source rate.
    EXPECT_EQ(decoded.rate, c.opus ? 48000u : static_cast<uint32_t>(c.rate));
    EXPECT_EQ(decoded.bits, 16);
    ASSERT_EQ(decoded.data.size(), expected.data.size());
    EXPECT_TRUE(decoded.data == expected.data);
  }
}

// The first page of an Ogg stream whose one packet is `packet`.
std::string OggPageWith(const std::string& packet) {
  // The explicit length of 6 keeps the embedded zero byte inside the string.
  std::string page("OggS\0\x02", 6);
  page += std::string(8 + 4 + 4 + 4, '\0');  // granule position, serial number, sequence, CRC
  // One segment, whose lacing value is the packet's size, so a packet must stay below 255 bytes to
  // fit this page.
  page += static_cast<char>(1);
  page += static_cast<char>(packet.size());
  return page + packet;
}

// A damaged, cut short or unsupported file fails with its format's line, and whatever had
// the output's name before stays as it was.
TEST_F(DecodingStep, BadOrUnsupportedInputsFailWithTheirLineAndLeaveTheOutputAlone) {
  const std::string source = SourceWav("source", 44100, 2, 16);
  // A three-channel Vorbis file, which the decoder is expected to refuse.
  RunTool("oggenc --quiet -o " + ShellQuoted(temp / "three.ogg") + " " + ShellQuoted(SourceWav("three", 44100, 3, 16)));
  RunTool("flac --silent -5 -o " + ShellQuoted(temp / "good.flac") + " " + ShellQuoted(source));
  RunTool("oggenc --quiet -o " + ShellQuoted(temp / "good.ogg") + " " + ShellQuoted(source));
  RunTool("opusenc --quiet " + ShellQuoted(source) + " " + ShellQuoted(temp / "good.opus"));
  const std::string flac = test::ReadWholeFile(temp / "good.flac");
  // Copies the FLAC bytes and inverts every bit of the byte at `at`.
  const auto flipped = [&](size_t at) { return std::string(flac).replace(at, 1, 1, static_cast<char>(~flac[at])); };
  const std::string badFlac = " Bad or unsupported FLAC file.";
  struct Case {
    const char* name;
    std::string bytes;
    std::string line;
  };
  // The signature case flips offset 26: 4 bytes of "fLaC", the 4-byte block header, then 18 bytes
  // into STREAMINFO. The Speex case is one 80-byte packet on an Ogg page.
  const Case cases[] = {
      {"flac_damaged_frame", flipped(flac.size() / 2), badFlac},
      {"flac_cut_short", flac.substr(0, flac.size() / 2), badFlac},
      {"flac_wrong_signature", flipped(4 + 4 + 18), badFlac},  // a byte of STREAMINFO's MD5
      {"flac_without_metadata", "fLaC" + std::string(100, '\x55'), badFlac},
      {"vorbis_cut_in_its_headers", test::ReadWholeFile(temp / "good.ogg").substr(0, 200),
       " Bad or unsupported Ogg Vorbis file."},
      {"opus_cut_in_its_headers", test::ReadWholeFile(temp / "good.opus").substr(0, 60), " Bad or unsupported Opus file."},
      {"vorbis_of_three_channels", test::ReadWholeFile(temp / "three.ogg"), " Bad or unsupported Ogg Vorbis file."},
      {"speex_in_ogg", OggPageWith("Speex   " + std::string(72, '\0')), " Bad or unsupported Ogg file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every input is named .mp3, so the failure line must come from content.
    const std::string input = temp / (std::string(c.name) + ".mp3");
    test::WriteWholeFile(input, c.bytes);
    // Gives each case an earlier output that a failed decode must leave unchanged.
    test::WriteWholeFile(Output(c.name), "earlier");
    DecodeRun run;
    EXPECT_EQ(run.Decode(input, Output(c.name)), 0);
    EXPECT_EQ(run.Log(), (std::vector<std::string>{" Decode file " + input, c.line}));
    EXPECT_EQ(test::ReadWholeFile(Output(c.name)), "earlier");
  }
  // Each case leaves only its own pre-written output, so the folder holds exactly one file per
  // case.
  EXPECT_EQ(test::FileNames(outputFolder).size(), std::size(cases));  // nothing staged is left behind
}

// A cancel part-way leaves no output; a disk that fills up fails the job and keeps the file
// that had the name.
TEST_F(DecodingStep, ACancelOrAFullDiskLeavesNoOutputInEveryFormat) {
  // Ten seconds of 16-bit stereo is 1,764,000 bytes of PCM, well above the 256 KiB disk below, and
  // long enough for several progress messages.
  const std::string source = SourceWav("long", 44100, 2, 16, 10.0);
  const std::string inputs[] = {temp / "long.flac", temp / "long.ogg", temp / "long.opus"};
  RunTool("flac --silent -5 -o " + ShellQuoted(inputs[0]) + " " + ShellQuoted(source));
  RunTool("oggenc --quiet -o " + ShellQuoted(inputs[1]) + " " + ShellQuoted(source));
  RunTool("opusenc --quiet " + ShellQuoted(source) + " " + ShellQuoted(inputs[2]));
  test::SmallDisk disk(256 * 1024);
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    auto cancel = std::make_shared<ManualResetEvent>();
    int progressSeen = 0;
    DecodeRun cancelled([&](const WindowMessage& m) {
      // Cancels on the second progress message, so decoding is already under way when it stops.
      if (m.id == Message::EncodeProgress && ++progressSeen == 2) cancel->Set();
    });
    cancelled.batch.cancelEvent = cancel;
    // A cancel still returns 1, with the batch's cancelled flag set and nothing left in the output
    // folder.
    EXPECT_EQ(cancelled.Decode(input, Output("cancelled")), 1);
    EXPECT_TRUE(cancelled.batch.cancelled);
    EXPECT_EQ(cancelled.Log().back(), " User canceled.");
    EXPECT_TRUE(test::FileNames(outputFolder).empty());

    const std::string full = disk / "full.WAV";
    test::WriteWholeFile(full, "earlier");
    DecodeRun writing;
    {
      test::FullDiskScope scope(disk);
      // On the full disk the step returns 0 with the write-error line. The earlier file keeps its
      // contents, and no other file remains on the disk.
      EXPECT_EQ(writing.Decode(input, full), 0);
    }
    EXPECT_EQ(writing.Log(), (std::vector<std::string>{" Decode file " + input, " File write error."}));
    EXPECT_EQ(test::ReadWholeFile(full), "earlier");
    EXPECT_EQ(test::FileNames(disk.Path()), std::vector<std::string>{"full.WAV"});
  }
}

// Normalize scales a decoded 16-bit file to NormalizeRatio % of full scale before it takes its
// name; samples of other depths are left exact, and the log says why.
TEST_F(DecodingStep, NormalizeScalesSixteenBitOutputsAndSaysWhenItCannot) {
  for (int bits : {16, 24}) {
    SCOPED_TRACE(bits);
    const std::string name = "depth" + std::to_string(bits);
    const std::string source = SourceWav(name, 44100, 2, bits);
    const std::string input = temp / (name + ".flac");
    RunTool("flac --silent -5 -o " + ShellQuoted(input) + " " + ShellQuoted(source));
    DecodeRun run;
    // At 50 % a 16-bit peak should land near half of full scale, 0.5 × 32767 ≈ 16384, within 2.
    run.batch.settings.Normalize = 1;
    run.batch.settings.NormalizeRatio = 50;
    ASSERT_EQ(run.Decode(input, Output(name)), 1);
    const WavContents decoded = ReadWav(Output(name));
    // 24-bit output is left exact, its reason is the last log line, and no JobPhase message is
    // posted.
    if (bits == 24) {
      EXPECT_EQ(run.Log().back(), " Not normalized: only 16-bit samples are, and these have 24 bits.");
      EXPECT_TRUE(decoded.data == ReadWav(source).data);
      EXPECT_TRUE(run.progress.MessagesWithId(Message::JobPhase).empty());
      continue;
    }
    EXPECT_EQ(run.Log().back(), " Decode FLAC file OK!");
    // A 16-bit run posts exactly one JobPhase message.
    ASSERT_EQ(run.progress.MessagesWithId(Message::JobPhase).size(), 1u);
    int peak = 0;
    // Reads each 2-byte sample, reinterprets it as signed and keeps the largest magnitude; int
    // holds |-32768| without overflow.
    for (size_t i = 0; i + 1 < decoded.data.size(); i += 2) {
      peak = std::max(peak, std::abs(int{static_cast<int16_t>(LittleEndian(decoded.data, i, 2))}));
    }
    EXPECT_NEAR(peak, 16384, 2);
  }
}

}  // namespace
}  // namespace sonvarek

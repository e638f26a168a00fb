/*
 * Helpers shared by the MPEG decoder tests: they load conformance bitstreams and 16-bit references
 * from the test data folder, make streams by writing a synthetic WAV and running an external
 * encoder, decode references with mpg123, and measure how far the decoder's samples lie from a
 * reference. CompareSamples yields an Accuracy that IsFullAccuracy, DescribeAccuracy and
 * ExpectFullAccuracy judge and report, while TopBandResidualRms low-passes the difference before
 * measuring it. MakeGeneratedStream chains EncodeTestSignal, FirstFrameHeader and ReferenceDecode
 * into a GeneratedStream whose TempFolder holds the files, and DecodeBuffer runs the decoder
 * itself, optionally over all 32 subbands.
 */
#include "mpegdec_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "mpegdec/decoder_state.h"

namespace sonvarek::mpegdec::test {

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  // A missing or unreadable file gives an empty vector, not an error.
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::vector<int16_t> BytesToSamples(const std::vector<uint8_t>& bytes) {
  // An odd trailing byte is dropped by the division.
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return samples;
}

std::filesystem::path VectorPath(const std::string& relative) {
  const std::filesystem::path path = std::filesystem::path(SONVAREK_TEST_DATA_DIR) / relative;
  // Callers read a missing file as empty, which some checks would pass; fail here instead.
  EXPECT_TRUE(std::filesystem::exists(path)) << "missing test vector " << path;
  return path;
}

// E.g. "l2-fl10" reads iso/l2-fl10.bit under the test data folder.
std::vector<uint8_t> IsoBitstream(const std::string& name) { return ReadFileBytes(VectorPath("iso/" + name + ".bit")); }

std::vector<int16_t> IsoReference(const std::string& name) {
  return BytesToSamples(ReadFileBytes(VectorPath("iso/" + name + ".pcm")));
}

Accuracy CompareSamples(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference, size_t skip) {
  Accuracy accuracy;
  // A skip that uses up all of ours returns the zeroed Accuracy, which IsFullAccuracy rejects
  // since compared is 0.
  if (skip >= ours.size()) return accuracy;
  // Only the overlap is compared: with 1000 samples of ours, skip 100 and 800 reference samples,
  // 800 are compared and nothing beyond is checked.
  accuracy.compared = std::min(ours.size() - skip, reference.size());
  double sum = 0.0;
  for (size_t i = 0; i < accuracy.compared; ++i) {
    // ours[skip + i] lines up with reference[i], so skip drops leading samples of the decoder's
    // output only.
    const int difference = ours[skip + i] - reference[i];
    accuracy.max_lsb = std::max(accuracy.max_lsb, std::abs(difference));
    sum += static_cast<double>(difference) * difference;
  }
  // Dividing by 32768 gives full scale 1: a difference of 1 LSB in every sample gives about
  // 3.05e-5.
  if (accuracy.compared > 0) accuracy.rms = std::sqrt(sum / static_cast<double>(accuracy.compared)) / 32768.0;
  return accuracy;
}

bool LoadIsoVectors(const std::string& name, IsoVectors& vectors) {
  vectors.bitstream = IsoBitstream(name);
  vectors.reference = IsoReference(name);
  // VectorPath has already failed the test for a missing file; this also catches a present but
  // empty one.
  if (!vectors.bitstream.empty() && !vectors.reference.empty()) return true;
  ADD_FAILURE() << "empty conformance vectors of " << name;
  return false;
}

std::string IsoTestName(const std::string& name) {
  std::string test_name = name;
  // E.g. l2-fl10 becomes l2_fl10.
  std::replace(test_name.begin(), test_name.end(), '-', '_');
  return test_name;
}

bool IsFullAccuracy(const Accuracy& accuracy) {
  // The compared > 0 condition keeps an empty comparison from passing with its zero maximum and
  // RMS.
  return accuracy.compared > 0 && accuracy.max_lsb <= 1 && accuracy.rms < kFullAccuracyRms;
}

std::string DescribeAccuracy(const Accuracy& a) {
  return "compared " + std::to_string(a.compared) + " max " + std::to_string(a.max_lsb) + " LSB, rms " +
         std::to_string(a.rms);
}

void ExpectFullAccuracy(const Accuracy& accuracy) {
  EXPECT_TRUE(IsFullAccuracy(accuracy)) << DescribeAccuracy(accuracy);
  ::testing::Test::RecordProperty("max_lsb", accuracy.max_lsb);
  ::testing::Test::RecordProperty("rms_lsb", std::to_string(accuracy.rms * 32768.0));
}

double TopBandResidualRms(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference, size_t skip, int channels) {
  constexpr int kTaps = 255;
  constexpr double kCutoff = 0.90;
  const double pi = std::acos(-1.0);
  std::vector<double> taps(kTaps);
  for (int i = 0; i < kTaps; ++i) {
    // n runs from -127 to 127, centring the sinc on the middle tap.
    const double n = i - (kTaps - 1) / 2.0;
    // At n = 0 the sinc's limit, the cutoff itself, replaces 0/0.
    const double sinc = n == 0 ? kCutoff : std::sin(pi * kCutoff * n) / (pi * n);
    const double blackman = 0.42 - 0.5 * std::cos(2 * pi * i / (kTaps - 1)) + 0.08 * std::cos(4 * pi * i / (kTaps - 1));
    taps[static_cast<size_t>(i)] = sinc * blackman;
  }
  // Nothing left after skip gives 1.0, full scale, far above kTwoRoundingsRms.
  if (skip >= ours.size()) return 1.0;
  // Counted in frames: the overlap is divided by channels, dropping an incomplete last frame.
  const size_t frames = std::min(ours.size() - skip, reference.size()) / static_cast<size_t>(channels);
  double worst = 0.0;
  for (int channel = 0; channel < channels; ++channel) {
    std::vector<double> difference(frames);
    for (size_t f = 0; f < frames; ++f) {
      const size_t at = f * static_cast<size_t>(channels) + static_cast<size_t>(channel);
      // Samples are interleaved, frame f of channel c at f * channels + c.
      difference[f] = ours[skip + at] - reference[at];
    }
    double sum = 0.0;
    size_t count = 0;
    // Output starts at frame kTaps so that f - i never goes below 1; with 255 frames or fewer
    // count stays 0 and the channel adds nothing to worst.
    for (size_t f = kTaps; f < frames; ++f, ++count) {
      double filtered = 0.0;
      for (int i = 0; i < kTaps; ++i) filtered += taps[static_cast<size_t>(i)] * difference[f - static_cast<size_t>(i)];
      sum += filtered * filtered;
    }
    // The result is the worst channel, not an average over them.
    if (count > 0) worst = std::max(worst, std::sqrt(sum / static_cast<double>(count)) / 32768.0);
  }
  return worst;
}

namespace {

int32_t init_all_subbands(Decoder& decoder, const MpegHeader& header, int32_t framebytes, int32_t reduction,
                          int32_t transform, int32_t convert, int32_t freq_limit) {
  // The table's own Init runs first and the subband count is then set to 32, so the top subband is
  // decoded too.
  const int32_t ok = DecoderTable[0][0].Init(decoder, header, framebytes, reduction, transform, convert, freq_limit);
  decoder.state().subbands = 32;
  return ok;
}

}  // namespace

StreamDecodeResult DecodeBuffer(const std::vector<uint8_t>& data, bool all_subbands, int32_t convert_code) {
  // A copy of the table entry, so replacing Init leaves DecoderTable unchanged for other tests.
  DecoderVariant variant = DecoderTable[0][0];
  if (all_subbands) variant.Init = init_all_subbands;
  return DecodeStream(variant, data.data(), data.size(), 0, convert_code);
}

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "mpegdec-test-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place; on failure path_ stays empty, which the destructor
  // checks.
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

// Tones that glide, a click every 0.4 s (short blocks) and quiet noise; the right channel
// plays other tones so that the channels differ.
void WriteTestWav(const std::filesystem::path& path, int rate, int channels, double seconds) {
  // E.g. 44100 Hz for 2.5 s gives 110250 frames.
  const int frames = static_cast<int>(rate * seconds);
  std::vector<int16_t> samples(static_cast<size_t>(frames) * static_cast<size_t>(channels));
  const double pi = std::acos(-1.0);
  uint32_t noise = 12345;
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    for (int ch = 0; ch < channels; ++ch) {
      const double base = ch == 0 ? 220.0 : 330.0;
      // Left at 220 Hz, right at 330 Hz, both rising in pitch through the 1 + 0.2t factor.
      double value = 0.3 * std::sin(2 * pi * base * t * (1.0 + 0.2 * t));
      // A tone at a seventh of the rate, 6300 Hz at 44100 Hz, whose level swells and fades 1.3
      // times a second.
      value += 0.15 * std::sin(2 * pi * (rate / 7.0) * t) * (0.5 + 0.5 * std::sin(2 * pi * 1.3 * t));
      const double since_click = std::fmod(t, 0.4);
      // In the first 4 ms of every 0.4 s a 2000 Hz burst is added, fading linearly to zero.
      if (since_click < 0.004) value += 0.4 * std::sin(2 * pi * 2000.0 * since_click) * (1.0 - since_click / 0.004);
      // A linear congruential generator with a fixed seed writes the same noise on every run; its
      // top 24 bits make a value in [-0.5, 0.5) scaled by 0.01.
      noise = noise * 1664525u + 1013904223u;
      value += 0.01 * (static_cast<double>(noise >> 8) / (1 << 24) - 0.5);
      // Clamped to ±1 and scaled by 32000, leaving headroom below 32767.
      samples[static_cast<size_t>(i) * static_cast<size_t>(channels) + static_cast<size_t>(ch)] =
          static_cast<int16_t>(std::lround(std::clamp(value, -1.0, 1.0) * 32000.0));
    }
  }
  const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
  auto put32 = [](std::ofstream& out, uint32_t v) { for (int i = 0; i < 4; ++i) out.put(static_cast<char>(v >> (8 * i))); };
  auto put16 = [](std::ofstream& out, uint16_t v) { out.put(static_cast<char>(v)); out.put(static_cast<char>(v >> 8)); };
  std::ofstream out(path, std::ios::binary);
  out.write("RIFF", 4);
  // The 36 bytes from WAVE up to the data chunk's header, plus the samples.
  put32(out, 36 + data_bytes);
  out.write("WAVEfmt ", 8);
  put32(out, 16);
  put16(out, 1);
  put16(out, static_cast<uint16_t>(channels));
  put32(out, static_cast<uint32_t>(rate));
  // Bytes per second and, next, the block align, both for two bytes per sample.
  put32(out, static_cast<uint32_t>(rate * channels * 2));
  put16(out, static_cast<uint16_t>(channels * 2));
  put16(out, 16);
  out.write("data", 4);
  put32(out, data_bytes);
  for (int16_t s : samples) put16(out, static_cast<uint16_t>(s));
}

// Output and errors are discarded, so a failing command shows only in the return value.
int RunCommand(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

std::filesystem::path EncodeTestSignal(const std::filesystem::path& folder, const std::string& encoder, int rate, int channels,
                                       double seconds) {
  const std::filesystem::path wav = folder / "input.wav";
  const std::filesystem::path stream = folder / "stream.mpa";
  WriteTestWav(wav, rate, channels, seconds);
  // The paths are single-quoted for the shell while the encoder string is not, so it can carry its
  // own options.
  if (RunCommand(encoder + " '" + wav.string() + "' '" + stream.string() + "'") != 0) return {};
  return stream;
}

bool FirstFrameHeader(const std::vector<uint8_t>& stream, int32_t option, MpegHeader& header) {
  const size_t first = FindFrame(stream.data(), stream.size(), 0, option);
  // An index at or past the end means no frame was found.
  if (first >= stream.size()) return false;
  return ParseHeaderAt(stream.data(), stream.size(), first, header) > 0;
}

bool MakeGeneratedStream(const std::string& encoder, int rate, int channels, double seconds, int32_t layer,
                         GeneratedStream& stream) {
  stream.path = EncodeTestSignal(stream.folder.path(), encoder, rate, channels, seconds);
  if (stream.path.empty()) {
    // Only the program name, the text before the first space, is shown.
    ADD_FAILURE() << encoder.substr(0, encoder.find(' ')) << " is needed (scripts/install-deps)";
    return false;
  }
  stream.bytes = ReadFileBytes(stream.path);
  if (!FirstFrameHeader(stream.bytes, layer, stream.header)) {
    ADD_FAILURE() << "no frame of layer code " << layer << " in " << stream.path;
    return false;
  }
  stream.reference = ReferenceDecode(stream.path, stream.folder.path());
  if (stream.reference.empty()) {
    ADD_FAILURE() << "mpg123 is needed (scripts/install-deps)";
    return false;
  }
  return true;
}

void ExpectWholeStream(const StreamDecodeResult& ours, int rate, int channels, const GeneratedStream& stream) {
  EXPECT_EQ(ours.info.samprate, rate);
  EXPECT_EQ(ours.info.channels, channels);
  EXPECT_EQ(ours.refused, 0);
  EXPECT_EQ(ours.pcm.size() / 2, stream.reference.size());
}

MpegHeader HeaderOf(std::initializer_list<uint8_t> bytes) {
  const std::vector<uint8_t> b(bytes);
  MpegHeader header;
  // A header that fails to decode fails the test but still returns the default-constructed record.
  EXPECT_TRUE(DecodeHeaderFields(b.data(), header));
  return header;
}

// mpg123's 32-bit float output (full scale 1.0 = 32768) rounded to 16 bits.
std::vector<int16_t> ReferenceDecode(const std::filesystem::path& mp3, const std::filesystem::path& folder,
                                     bool gapless) {
  const std::filesystem::path raw = folder / "reference.f32";
  // --no-gapless is added unless gapless is set; the samples go to reference.f32 through a shell
  // redirect and errors are discarded.
  const std::string command = std::string("mpg123 -q ") + (gapless ? "" : "--no-gapless ") + "-e f32 -s '" + mp3.string() + "' > '" + raw.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  const auto bytes = ReadFileBytes(raw);
  // Four bytes per float; an incomplete last value is dropped.
  std::vector<int16_t> samples(bytes.size() / 4);
  for (size_t i = 0; i < samples.size(); ++i) {
    float value;
    std::memcpy(&value, bytes.data() + 4 * i, 4);
    // E.g. 0.5 gives 16384 and 1.0 gives 32768, clamped to 32767; halves round to even in the
    // default rounding mode.
    samples[i] = static_cast<int16_t>(std::clamp(std::nearbyint(static_cast<double>(value) * 32768.0), -32768.0, 32767.0));
  }
  return samples;
}

}  // namespace sonvarek::mpegdec::test

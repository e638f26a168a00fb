/*
 * Gives the fuzz harnesses a folder of their own and the file chores around it: writing an input
 * to a named file there, reading a file whole, emptying a folder, and printing where a check
 * failed before aborting. The folder is made by mkdtemp on the first ScratchFolder call and
 * removed, with its contents, when the static Scratch is destroyed at exit. DecodeBatch points a
 * decode at the folder's decoded.wav, and CheckDecodedWav reads that file back to test its header
 * against the bytes after it.
 */
#include "fuzz_files.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_harness.h"

namespace sonvarek::fuzz {

namespace {

class Scratch {
 public:
  Scratch() {
    // mkdtemp rewrites the trailing X's in place, so the pattern is copied into a writable,
    // NUL-terminated buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "sonvarek-fuzz-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) CheckFailed(__FILE__, __LINE__, "mkdtemp");
    // The trailing '/' lets callers append a file name directly.
    path_ = std::string(name.data()) + "/";
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

const std::string& ScratchFolder() {
  // Made on the first call and destroyed at normal exit, which removes the folder; every caller
  // shares the one path.
  static const Scratch scratch;
  return scratch.Path();
}

std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = ScratchFolder() + name;
  // trunc drops any longer content left under the same name by an earlier input.
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  stream.close();
  if (!stream) CheckFailed(__FILE__, __LINE__, "scratch file written");
  return path;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

void EmptyFolder(const std::string& folder) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
    std::filesystem::remove_all(entry.path(), ignored);
}

void CheckFailed(const char* file, int line, const char* condition) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::abort();
}

DecodeBatch::DecodeBatch(const std::string& input) : output(ScratchFolder() + "decoded.wav") {
  // A decoded.wav left by an earlier input would otherwise pass as this decode's output and break
  // the no-file check after a failure.
  std::filesystem::remove(output);
  batch.kind = BatchKind::Decode;
  batch.progressWindow = &window;
  batch.mainWindow = &main;
  batch.jobs.push_back(MakeFileJob(input));
}

std::optional<WavHeader> CheckDecodedWav(int result, const std::string& output) {
  if (result == 0) {
    FUZZ_CHECK(!std::filesystem::exists(output));
    return std::nullopt;
  }
  FUZZ_CHECK(result == 1);
  const std::string wav = ReadWholeFile(output);
  FUZZ_CHECK(wav.size() >= kWavHeaderSize);
  std::array<uint8_t, kWavHeaderSize> bytes{};
  std::memcpy(bytes.data(), wav.data(), kWavHeaderSize);
  const WavHeader header = ParseWavHeader(bytes);
  // For example, a data size of 4000 must come with a RIFF size of 4036, and 2 channels of 16 bits
  // give a 4-byte block, which divides 4000.
  FUZZ_CHECK(header.dataSize == wav.size() - kWavHeaderSize && header.riffSize == header.dataSize + 36);
  FUZZ_CHECK(header.channels >= 1 && header.blockAlign == header.channels * header.bitsPerSample / 8);
  FUZZ_CHECK(header.blockAlign > 0 && header.dataSize % header.blockAlign == 0);
  return header;
}

}  // namespace sonvarek::fuzz

/*
 * Checks that replaygain tagging of a whole album, run under an LD_PRELOAD shim that fails a
 * write, fsync, rename or close part-way, leaves each file either byte for byte as it was or with
 * exactly the tags a run without faults writes. Album encodes one file per tagged format and keeps
 * an untouched copy in "pristine". It then runs the command once on "clean" to record the expected
 * tags and audio checksums. Each case copies "pristine" to "run" afresh and runs the command there
 * with the shim's environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/loudness_reference.h"
#include "support/run_program.h"
#include "support/tagged_audio.h"
#include "support/temp_folder.h"

namespace sonvarek {
namespace {

namespace fs = std::filesystem;
using test::ShellQuoted;
using Tags = std::map<std::string, std::string>;

struct Fault {
  const char* kind;  // the shim's WRITE_FAULT_KIND
  const char* errorName;
};
// Each of these five faults is tried with both path patterns of the test, so the command runs ten
// times.
constexpr Fault kFaults[] = {{"write", "EIO"}, {"write", "ENOSPC"}, {"fsync", "EIO"}, {"rename", "EXDEV"}, {"close", "EIO"}};

// An album of one file per format, and its tags after a run that met no fault.
struct Album {
  test::TempFolder temp;
  std::vector<std::string> names;
  std::map<std::string, Tags> cleanTags;
  std::map<std::string, std::string> audio;

  Album() {
    fs::create_directories(temp / "home");
    fs::create_directories(temp / "clean");
    // The counter cycles through the test signals by modulo. A source already rendered to WAV is
    // reused, and the name keeps counting up, so formats outnumbering signals still get distinct
    // names: track1, track2, and so on.
    size_t signal = 0;
    for (const auto& format : test::kTaggedFormats) {
      const auto& source = test::kTestSignals[signal++ % std::size(test::kTestSignals)];
      const std::string wav = temp / (std::string(source.name) + ".wav");
      if (!fs::exists(wav)) {
        EXPECT_TRUE(test::MakeSignal(source, wav));
      }
      names.push_back(std::string("track") + std::to_string(signal) + "." + format.extension);
      EXPECT_TRUE(test::EncodeTagged(format, wav, temp / ("clean/" + names.back()), source.name));
      audio[names.back()] = test::AudioMd5(temp / ("clean/" + names.back()));
    }
    // The copy is taken before the clean run below tags the files, so "pristine" holds the files
    // as they were before any tagging.
    fs::copy(temp / "clean", temp / "pristine");
    // An empty environment runs without the shim; the tags and checksums recorded here are what a
    // faulted file must either keep away from or match whole.
    EXPECT_EQ(Run("clean", "").status, 0);
    for (const std::string& name : names) cleanTags[name] = test::ReadTags(temp / ("clean/" + name));
  }

  test::ProgramResult Run(const std::string& folder, const std::string& environment) const {
    std::string command = "env HOME=" + ShellQuoted(temp / "user") + " " + environment + " " + SONVAREK_CLI +
                          " --home " + ShellQuoted(temp / "home") + " replaygain";
    for (const std::string& name : names) command += " " + ShellQuoted(temp / (folder + "/" + name));
    // Standard error is merged into the output, so the failure lines checked by the test appear in
    // result.out.
    return test::RunProgram(command + " 2>&1");
  }
};

// Appends to any ASAN_OPTIONS already set, using ':' as the separator. verify_asan_link_order=0
// stops the sanitizer from refusing a library that is preloaded ahead of its run time.
std::string ShimEnvironment(const std::string& pattern, const Fault& fault) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asanOptions =
      (asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : std::string()) + "verify_asan_link_order=0";
  // Part-way into the copy of the file, well before its end.
  return "LD_PRELOAD=" + ShellQuoted(WRITE_FAULT_SHIM) + " ASAN_OPTIONS=" + ShellQuoted(asanOptions) +
         " WRITE_FAULT_PATH=" + ShellQuoted(pattern) + " WRITE_FAULT_KIND=" + fault.kind +
         " WRITE_FAULT_ERRNO=" + fault.errorName + " WRITE_FAULT_AFTER=20000";
}

TEST(ReplayGainFaults, AFailurePartWayThroughTheAlbumLeavesEachFileWithItsOldTagsOrItsNewOnes) {
  Album album;
  // The second file alone fails, or every file does.
  const std::string second = album.names[1];
  // The first pattern matches only the second track under "run"; the second matches every file
  // there. The explicit std::string gives both elements one type.
  for (const std::string& failing : {"*/run/*" + second + "*", std::string("*/run/*")}) {
    for (const Fault& fault : kFaults) {
      const std::string what = failing + " " + fault.kind + " " + fault.errorName;
      // The run folder is rebuilt each time, so one fault's outcome cannot carry into the next
      // case.
      fs::remove_all(album.temp / "run");
      fs::copy(album.temp / "pristine", album.temp / "run");
      const test::ProgramResult result = album.Run("run", ShimEnvironment(failing, fault));
      EXPECT_EQ(result.status, 1) << what << "\n" << result.out;
      for (const std::string& name : album.names) {
        const std::string path = album.temp / ("run/" + name);
        const bool old = test::ReadWholeFile(path) == test::ReadWholeFile(album.temp / ("pristine/" + name));
        // Faulted files must keep their old bytes. EXPECT_EQ(old, faulted) also requires every
        // other file to have changed.
        const bool faulted = failing == "*/run/*" || name == second;
        EXPECT_EQ(old, faulted) << what << ": " << name << "\n" << result.out;
        if (!old) {
          // A changed file must carry the full set of clean-run tags, never a partial one.
          EXPECT_EQ(test::ReadTags(path), album.cleanTags[name]) << what << ": " << name;
        }
        EXPECT_EQ(test::AudioMd5(path), album.audio[name]) << what << ": " << name;
        if (faulted) {
          EXPECT_NE(result.out.find("sonvarek: replaygain: " + path + ": the tags were not written: "), std::string::npos)
              << what << "\n" << result.out;
        }
      }
      // A name starting with '.' left in the folder counts as a leftover staging file.
      for (const auto& entry : fs::directory_iterator(album.temp / "run")) {
        EXPECT_NE(entry.path().filename().string()[0], '.') << what << ": " << entry.path();
      }
    }
  }
}

}  // namespace
}  // namespace sonvarek

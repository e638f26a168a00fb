#pragma once

#include <optional>
#include <string>
#include <vector>

#include "jobs/conversion_batch.h"

namespace sonvarek {

// Two jobs of one batch that would write the same file: the later one would
// silently replace what the earlier one made (a naming rule without <number>, two
// tracks of one title, two input files of one name from different folders).
struct OutputClash {
  std::string firstSource;   // the jobs' sourceNames
  std::string secondSource;
  std::string path;          // the file both would write
};

// The output path each job of the batch will write, as its step will name it (a CD
// track by the naming rule and the output format, a converted file by its name in
// the output folder, a normalized file itself). Makes no folder.
std::string PlannedOutputPath(const ConversionBatch& batch, BatchKind kind, const ConversionJob& job);

// The planned output paths, in job order, whose names had to be cut to fit the file
// system (see FitPathComponents).
std::vector<std::string> CutOutputPaths(const ConversionBatch& batch, BatchKind kind);

// The first clash of the batch in job order, or nothing.
std::optional<OutputClash> FindOutputClash(const ConversionBatch& batch, BatchKind kind);

// An output that is a file the batch reads: writing it would destroy an input (a
// rip's CUE sheet named after the album in the folder of the image being ripped).
struct InputOverwrite {
  std::string output;
  std::string input;  // the same file, as the batch names it
};

// The first of the batch's outputs (the jobs' planned outputs, then a rip's end files)
// that is one of its inputs (a file batch's sources, a rip's image files), or nothing.
// Never found for a normalize batch, which rewrites its inputs in place on purpose.
std::optional<InputOverwrite> FindInputOverwrite(const ConversionBatch& batch, BatchKind kind);

// Something has this name already: a file, a folder, a link even if it leads nowhere
// (a commit that keeps existing files would fail on any of them).
bool OutputPathTaken(const std::string& path);

// The planned outputs of a batch that exist before it runs: the jobs' own outputs,
// then a rip's end files (see RipHooks::EndFiles), each named once. A normalize
// batch rewrites its inputs on purpose and has none.
struct ExistingOutputFiles {
  std::vector<std::string> files;
  std::vector<size_t> jobs;  // the indices of the jobs whose own output exists
  bool empty() const { return files.empty(); }
};
ExistingOutputFiles FindExistingOutputs(const ConversionBatch& batch, BatchKind kind);

// "3 files already exist in FOLDER, the first FILE" for a non-empty `existing`.
std::string ExistingOutputsText(const ConversionBatch& batch, const ExistingOutputFiles& existing);

// Drops the jobs whose output exists, for a user who chose to skip them; a rip keeps
// its earlier end files too (ExistingOutputs::Keep).
void SkipExistingOutputs(ConversionBatch& batch, const ExistingOutputFiles& existing);

}  // namespace sonvarek

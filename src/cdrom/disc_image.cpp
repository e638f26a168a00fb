/*
 * Builds a disc image from a CUE sheet. The sheet text is read up to a size limit and parsed. Each
 * named BIN file is opened and must hold whole sectors. LayOut then turns the sheet's indices and
 * gaps into a contiguous list of segments that map disc sectors to file bytes or to silence. Reads
 * find each sector's segment by binary search and copy file bytes or zeros. A failure fills an
 * error text and an ImageFault kind. Load also holds the sheet open, so FileDeleted can see it
 * unlinked.
 */
#include "cdrom/disc_image.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

#include "core/cd_units.h"
#include "core/string_table.h"
#include "core/text_format.h"

namespace sonvarek {
namespace {

// A sheet over 1 MiB is refused before it is read.
constexpr int64_t kLargestCueSheet = 1 << 20;

std::string SheetError(const std::string& cuePath, const std::string& what) {
  return FormatText(text::kCueSheetError, cuePath, what);
}

ImageFault ReadCueText(const std::string& cuePath, std::string& text, std::string& error) {
  File file = File::Open(cuePath, File::Mode::Read);
  if (!file.IsOpen()) {
    error = SheetError(cuePath, FormatText(text::kCueCantOpen, file.ErrorText()));
    return ImageFault::Unreadable;
  }
  std::optional<int64_t> size = file.Size();
  // An oversized sheet counts as Malformed, not Unreadable.
  if (size && *size > kLargestCueSheet) {
    error = SheetError(cuePath, text::kCueTooLarge);
    return ImageFault::Malformed;
  }
  if (size) text.resize(static_cast<size_t>(*size));
  // With no size, the read is skipped and the failure is reported as unreadable; a short read is
  // reported the same way.
  if (!size || file.Read(text.data(), text.size()) != *size) {
    error = SheetError(cuePath, FormatText(text::kCueCantRead, file.ErrorText()));
    return ImageFault::Unreadable;
  }
  return ImageFault::None;
}

// Stores the fault kind when the caller asked for it, and yields a null image.
std::unique_ptr<DiscImage> Refused(ImageFault kind, ImageFault* fault) {
  if (fault != nullptr) *fault = kind;
  return nullptr;
}

// One position of the layout walk, in the order of the sheet: a track's gaps (the
// previous track's POSTGAP, then its own PREGAP) come right before its first index.
struct Mark {
  int file = 0;
  uint32_t frames = 0;
  int track = 0;
  int index = -1;  // -1: the gap mark
  // Set only on a gap mark: the previous track's POSTGAP, placed before this track's PREGAP.
  uint32_t postgapBefore = 0;
  uint32_t pregap = 0;
  // The sheet line, for error messages.
  int line = 0;
};

// Each track gives a gap mark at its first index's file position, then one mark per index. Every
// track needs at least one index. For example, track 2 with INDEX 00 at 100 and INDEX 01 at 250
// gives a gap mark at 100, then index marks at 100 and 250.
std::vector<Mark> MarksOf(const CueSheet& sheet) {
  std::vector<Mark> marks;
  for (size_t t = 0; t < sheet.tracks.size(); ++t) {
    const CueTrack& track = sheet.tracks[t];
    const CueIndex& first = track.indices.front();
    uint32_t postgap = t > 0 ? sheet.tracks[t - 1].postgap : 0;
    marks.push_back(Mark{first.file, first.frames, static_cast<int>(t), -1, postgap, track.pregap, first.line});
    for (const CueIndex& index : track.indices) {
      marks.push_back(Mark{index.file, index.frames, static_cast<int>(t), index.number, 0, 0, index.line});
    }
  }
  return marks;
}

}  // namespace

std::unique_ptr<DiscImage> DiscImage::Load(const std::string& cuePath, std::string& error, ImageFault* fault) {
  std::string text;
  if (ImageFault read = ReadCueText(cuePath, text, error); read != ImageFault::None) return Refused(read, fault);
  std::optional<CueSheet> sheet = ParseCueSheet(text, cuePath, error);
  if (!sheet) return Refused(ImageFault::Malformed, fault);
  std::unique_ptr<DiscImage> image = FromSheet(*sheet, cuePath, error, fault);
  if (image) {
    // The sheet is opened again only after a successful layout, as the handle FileDeleted checks.
    // If that open fails, FileDeleted skips the sheet.
    image->sheet_ = File::Open(cuePath, File::Mode::Read);
    image->sheetPath_ = cuePath;
  }
  return image;
}

std::unique_ptr<DiscImage> DiscImage::FromSheet(const CueSheet& sheet, const std::string& cuePath, std::string& error,
                                                ImageFault* fault) {
  std::unique_ptr<DiscImage> image(new DiscImage());
  for (const CueFile& cueFile : sheet.files) {
    BinFile bin;
    // The first BIN file that fails stops the load. files_ keeps the order of sheet.files, so a
    // mark's file number indexes it.
    if (ImageFault opened = OpenBin(cueFile, cuePath, bin, error); opened != ImageFault::None) {
      return Refused(opened, fault);
    }
    image->files_.push_back(std::move(bin));
  }
  if (!image->LayOut(sheet, cuePath, error)) return Refused(ImageFault::Malformed, fault);
  // Success is stated explicitly, so a caller's fault variable never keeps an old value.
  if (fault != nullptr) *fault = ImageFault::None;
  return image;
}

ImageFault DiscImage::OpenBin(const CueFile& cueFile, const std::string& cuePath, BinFile& bin, std::string& error) {
  bin.path = cueFile.path;
  bin.file = File::Open(cueFile.path, File::Mode::Read);
  if (!bin.file.IsOpen()) {
    error = CueLineError(cuePath, cueFile.line, FormatText(text::kBinCantOpen, cueFile.name, bin.file.ErrorText()));
    return ImageFault::Unreadable;
  }
  std::optional<int64_t> size = bin.file.Size();
  if (!size) {
    error = CueLineError(cuePath, cueFile.line, FormatText(text::kBinUnreadable, cueFile.name));
    return ImageFault::Unreadable;
  }
  // For example, a file one byte past a whole number of sectors is Malformed.
  if (*size % kSectorBytes != 0) {
    const std::string what = FormatText(text::kBinNotWholeSectors, cueFile.name, std::to_string(*size));
    error = CueLineError(cuePath, cueFile.line, what);
    return ImageFault::Malformed;
  }
  // Compared in 64 bits before the count is narrowed to uint32_t.
  if (static_cast<uint64_t>(*size) / kSectorBytes > kLongestDiscFrames) {
    error = CueLineError(cuePath, cueFile.line, FormatText(text::kBinTooLarge, cueFile.name));
    return ImageFault::Malformed;
  }
  bin.sectors = static_cast<uint32_t>(*size / kSectorBytes);
  return ImageFault::None;
}

// Walks the files in order, placing file contents and inserted silence on the disc
// and noting where each track's indices land.
bool DiscImage::LayOut(const CueSheet& sheet, const std::string& cuePath, std::string& error) {
  tracks_.resize(sheet.tracks.size());
  for (size_t t = 0; t < sheet.tracks.size(); ++t) {
    tracks_[t].number = sheet.tracks[t].number;
    tracks_[t].control = sheet.tracks[t].control;
    tracks_[t].mode = sheet.tracks[t].mode;
    // UINT32_MAX lets the min at each index keep the earliest sector; a track that no mark reaches
    // keeps it.
    tracks_[t].firstSector = UINT32_MAX;
  }
  std::vector<Mark> marks = MarksOf(sheet);
  // 64-bit, so a layout past the longest disc is caught after the walk instead of wrapping.
  uint64_t sector = 0;
  auto place = [&](int file, uint64_t fileSector, uint32_t count) {
    AddSegment(file, fileSector, count);
    sector += count;
  };
  // `next` carries over between files, so each file's loop takes the run of marks that name it, in
  // sheet order.
  size_t next = 0;
  for (size_t f = 0; f < files_.size(); ++f) {
    uint32_t position = 0;
    for (; next < marks.size() && marks[next].file == static_cast<int>(f); ++next) {
      const Mark& mark = marks[next];
      // An index exactly at the file's end is allowed; one past it is refused.
      if (mark.frames > files_[f].sectors) {
        error = CueLineError(cuePath, mark.line, FormatText(text::kIndexBeyondFile, sheet.files[f].name));
        return false;
      }
      // The file's sectors from the previous mark up to this one go on the disc before any gap.
      // For example, marks at 0 and 100 place file sectors 0–99.
      place(static_cast<int>(f), position, mark.frames - position);
      position = mark.frames;
      ImageTrack& track = tracks_[mark.track];
      // The gap mark adds silence: the previous track's POSTGAP, then this track's PREGAP. For
      // example, with a PREGAP of 150 starting at disc sector 1000, firstSector is 1000 and INDEX
      // 01 at that file position lands at 1150.
      if (mark.index == -1) {
        place(-1, 0, mark.postgapBefore);
        if (mark.pregap > 0) track.firstSector = static_cast<uint32_t>(sector);
        place(-1, 0, mark.pregap);
      } else {
        // The min keeps a PREGAP start or an INDEX 00 that came earlier.
        track.firstSector = static_cast<uint32_t>(std::min<uint64_t>(track.firstSector, sector));
        // INDEX 01 alone sets the start that the table of contents reports.
        if (mark.index == 1) track.startSector = static_cast<uint32_t>(sector);
      }
    }
    // The rest of the file after its last mark.
    place(static_cast<int>(f), position, files_[f].sectors - position);
  }
  // The last track's POSTGAP comes before the lead-out; `back()` needs at least one track.
  place(-1, 0, sheet.tracks.back().postgap);
  // A disc of exactly kLongestDiscFrames sectors is allowed.
  if (sector > kLongestDiscFrames) {
    error = SheetError(cuePath, text::kImagePastLongestDisc);
    return false;
  }
  leadOut_ = static_cast<uint32_t>(sector);
  return true;
}

// Each segment starts where the previous one ended, which keeps firstSector ascending for the
// binary search in ReadSectors. Empty segments are never stored. fileOffset is in bytes.
void DiscImage::AddSegment(int file, uint64_t fileSector, uint32_t count) {
  if (count == 0) return;
  uint32_t first = segments_.empty() ? 0 : segments_.back().firstSector + segments_.back().count;
  segments_.push_back(Segment{first, count, file, fileSector * kSectorBytes});
}

// Returns the last track, in list order, whose first sector is at or before `sector`.
const ImageTrack* DiscImage::TrackAt(uint32_t sector) const {
  if (sector >= leadOut_) return nullptr;
  const ImageTrack* found = nullptr;
  for (const ImageTrack& track : tracks_) {
    if (track.firstSector <= sector) found = &track;
  }
  return found;
}

bool DiscImage::ReadSectors(uint32_t first, uint32_t count, uint8_t* out) {
  // A 64-bit sum, so a range near UINT32_MAX cannot wrap past the check.
  if (static_cast<uint64_t>(first) + count > leadOut_) return false;
  while (count > 0) {
    // upper_bound finds the first segment starting after `first`, so the one before it holds
    // `first`. Segment 0 starts at sector 0, so that one exists whenever the range passed the
    // check.
    auto after = std::upper_bound(segments_.begin(), segments_.end(), first,
                                  [](uint32_t sector, const Segment& segment) { return sector < segment.firstSector; });
    const Segment& segment = *(after - 1);
    // Reads stop at the segment's end. For example, 20 sectors from 90 with a segment ending at
    // 100 take 10, then 10 from the next segment.
    uint32_t here = std::min(count, segment.firstSector + segment.count - first);
    if (!ReadSegment(segment, first, here, out)) return false;
    first += here;
    count -= here;
    out += static_cast<size_t>(here) * kSectorBytes;
  }
  return true;
}

bool DiscImage::FileDeleted() const {
  // A file still open whose link count has dropped to 0 was deleted; a file that is not open never
  // counts.
  auto unlinked = [](const File& file) {
    struct stat status {};
    return file.IsOpen() && ::fstat(file.descriptor(), &status) == 0 && status.st_nlink == 0;
  };
  return unlinked(sheet_) ||
         std::any_of(files_.begin(), files_.end(), [&](const BinFile& bin) { return unlinked(bin.file); });
}

std::vector<std::string> DiscImage::FilePaths() const {
  std::vector<std::string> paths;
  // Empty for an image built with FromSheet alone.
  if (!sheetPath_.empty()) paths.push_back(sheetPath_);
  for (const BinFile& bin : files_) paths.push_back(bin.path);
  return paths;
}

bool DiscImage::ReadSegment(const Segment& segment, uint32_t first, uint32_t count, uint8_t* out) {
  size_t bytes = static_cast<size_t>(count) * kSectorBytes;
  // A gap segment yields zeros without touching any file.
  if (segment.file < 0) {
    std::memset(out, 0, bytes);
    return true;
  }
  File& file = files_[segment.file].file;
  // For example, a segment at disc sector 1000 with fileOffset 0 reads sector 1010 at 10 ×
  // kSectorBytes into its file.
  uint64_t offset = segment.fileOffset + static_cast<uint64_t>(first - segment.firstSector) * kSectorBytes;
  return file.Seek(static_cast<int64_t>(offset)) && file.Read(out, bytes) == static_cast<int64_t>(bytes);
}

}  // namespace sonvarek

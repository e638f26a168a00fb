/*
 * Keeps one disc for the session. OpenDrive builds a CD driver, from one image alone or from the
 * system's drives and images. ReadDisc reads the table of contents into toc_, fills disc_ through
 * LoadTexts (the cdplayer.ini import, then the local disc cache) and builds tracks_ from both.
 * Saving, ejecting and media changes write disc_ back to the cache under programFolder_ before the
 * state is dropped or read again. The cdplayer.ini import and export and the id computations need
 * an open driver, since they read the table again in minute/second/frame form.
 */
#include "session/disc_session.h"

#include "cdrom/disc_image.h"
#include "cdrom/driver_creation.h"
#include "cdrom/image_drive.h"
#include "cdrom/scsi_driver_image.h"
#include "core/number_text.h"
#include "core/string_table.h"
#include "core/text_format.h"
#include "freedb/cdplayer_ini.h"
#include "freedb/disc_cache.h"

namespace sonvarek {
namespace {

// Whether the images failed to load for what they hold rather than for being absent.
// Only asked after a failure, so loading them once more costs nothing in a good run.
bool AnyImageMalformed(const std::vector<std::string>& imagePaths) {
  // Without images nothing can be malformed, so the plain no-drive case stands.
  if (imagePaths.empty()) return false;
  std::string error;
  // Image options from the environment that cannot be read count as malformed input, before any
  // image is looked at.
  if (!ImageDriveOptionsFromEnvironment(error)) return true;
  for (const std::string& path : imagePaths) {
    ImageFault fault = ImageFault::None;
    // Only a Malformed fault counts; an image that fails for any other reason is passed over.
    if (!DiscImage::Load(path, error, &fault) && fault == ImageFault::Malformed) return true;
  }
  return false;
}

// "1,3-5" as track numbers in list order; nothing when malformed.
std::optional<std::vector<int>> TrackNumbers(std::string_view list) {
  // Traced for "1,3-5": the part "1" gives 1, and the part "3-5" gives 3, 4 and 5, so the result
  // is 1, 3, 4, 5. A part with no dash is one number (first equals last), and "5-3" is refused
  // because first exceeds last.
  std::vector<int> numbers;
  size_t start = 0;
  // The loop ends at the break after the part with no comma after it; start moves just past each
  // comma.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    std::string_view part = list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    size_t dash = part.find('-');
    std::optional<int> first = ParseWholeNumber<int>(part.substr(0, dash));
    std::optional<int> last = dash == std::string_view::npos ? first : ParseWholeNumber<int>(part.substr(dash + 1));
    if (!first || !last || *first > *last) return std::nullopt;
    for (int number = *first; number <= *last; ++number) numbers.push_back(number);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return numbers;
}

}  // namespace

DiscHeadline HeadlineOf(const DiscRecord& disc) {
  const TagSet& entry = disc.entries[0];
  DiscHeadline headline;
  headline.album = entry.Album.empty() ? std::string(text::kHeadlineNoAlbum) : entry.Album;
  headline.byline = entry.Artist.empty() ? std::string(text::kHeadlineNoArtist) : entry.Artist;
  // The year is joined even when the artist placeholder stands in for a missing artist.
  if (!entry.Year.empty()) headline.byline += text::kHeadlineYearSeparator + entry.Year;
  return headline;
}

DiscResult DiscSession::NoDriveResult(const std::vector<std::string>& imagePaths) {
  // A malformed image or bad-sector list was already told by its own error, so the no-drive notice
  // is shown only otherwise.
  if (AnyImageMalformed(imagePaths)) return DiscResult::MalformedInput;
  notice_.Show(text::kNoCdromFound, NoticeKind::Error);
  return DiscResult::NoDrive;
}

DiscResult DiscSession::OpenImage(const std::string& image) {
  auto driver = std::make_unique<CSCSIDriverImage>(settings_, std::vector<std::string>{image});
  // Unit errors are shown whether or not the driver came up.
  bool usable = driver->Init(0) != 0;
  for (const std::string& error : driver->UnitErrors()) notice_.Show(error, NoticeKind::Error);
  // Passing only this image lets NoDriveResult tell a malformed image from a missing one.
  if (!usable) return NoDriveResult({image});
  driver_ = std::move(driver);
  return DiscResult::Ready;
}

DiscResult DiscSession::OpenDrive(const DriveChoice& choice, const std::vector<std::string>& extraImages) {
  // Dropping the old driver first means every failure below leaves no driver, so Units() is empty
  // and ReadDisc answers NoDrive.
  driver_.reset();
  if (!choice.image.empty()) return OpenImage(choice.image);
  // The unit is written into the settings before the driver is made, so creation selects it; it
  // stays written even when NoSuchUnit follows.
  if (choice.device) settings_.CDROMDriver = *choice.device;
  DriveSources sources = SystemDriveSources(extraImages);
  CdDriverCreation creation = CreateCdDriver(settings_, notice_, sources);
  if (!creation.usable || creation.driver->DeviceCount() < 1) return NoDriveResult(sources.imagePaths);
  // Example: device 3 with two units found shows the unit text with 3 and 2, then the no-CDROM
  // notice.
  if (choice.device && *choice.device >= creation.driver->DeviceCount()) {
    notice_.Show(FormatText(text::kCliNoSuchUnit, *choice.device, creation.driver->DeviceCount()), NoticeKind::Error);
    notice_.Show(text::kNoCdromFound, NoticeKind::Error);
    return DiscResult::NoSuchUnit;
  }
  driver_ = std::move(creation.driver);
  return DiscResult::Ready;
}

// Reads the table in the minute/second/frame form that the volume and freedb ids use; false
// without a driver.
bool DiscSession::ReadMsfToc(DiscTOC& toc) { return driver_ && driver_->ReadTOC(toc, 1) != 0; }

std::optional<uint32_t> DiscSession::ReadVolumeId() {
  // Only a minute/second/frame read is served; any other form ComputeVolumeId asks for counts as
  // unreadable.
  return ComputeVolumeId([this](DiscTOC& toc, bool msf) { return msf ? ReadMsfToc(toc) : false; });
}

ProfileFile DiscSession::LoadCdPlayerIni() {
  const std::string path = CdPlayerIniPath(programFolder_);
  ProfileLoad outcome = ProfileLoad::Missing;
  // A missing file loads empty and is not told; only a path that exists but is not a regular file
  // gets a warning.
  ProfileFile file = ProfileFile::Load(path, &outcome);
  if (outcome == ProfileLoad::NotRegular) {
    notice_.Show(FormatText(text::kCdPlayerIniNotRegular, path), NoticeKind::Warning);
  }
  return file;
}

void DiscSession::LoadTexts(const DiscTOC& toc, DiscRecord& disc) {
  // The id comes from the table just read, so the lock below names the same file that
  // LoadDiscCache reads.
  disc.discId = ComputeCacheDiscId(toc);
  // Taken before loading, the lock stays held through the edits until Eject releases it or the
  // session ends.
  if (holdDiscFile_) discFileLock_ = LockDiscCache(programFolder_, disc.discId);
  // Handed to LoadDiscCache as its import step; it does nothing when automatic import is off or
  // the volume id cannot be read.
  auto importFirst = [this, &toc](DiscRecord& record) {
    if (settings_.AutoLoadCDPlayerINI == 0) return;
    // Automatic import: silent when the volume id cannot be read.
    std::optional<uint32_t> volumeId = ReadVolumeId();
    if (!volumeId) return;
    sonvarek::ImportCdPlayerIni(LoadCdPlayerIni(), *volumeId, toc.TrackCount(), record);
  };
  LoadDiscCache(programFolder_, toc, disc, notice_, importFirst);
}

DiscResult DiscSession::ReadDisc() {
  if (!driver_) return DiscResult::NoDrive;
  // The current settings are pushed to the driver before each read, since they may have changed
  // since it was made.
  driver_->SetOptions(settings_);
  reading_ = sonvarek::ReadDisc(*driver_, toc_, disc_, [this](const DiscTOC& toc, DiscRecord& disc) { LoadTexts(toc, disc); });
  tracks_ = TrackList::FromDisc(disc_, reading_, settings_.AutoSelectAll != 0);
  // A table that is read but lists no audio track is treated like a missing disc.
  if (reading_.tocRead && !reading_.tracks.empty()) return DiscResult::Ready;
  std::string reason = driver_->LastErrorText();
  notice_.Show(std::string(text::kPleaseInsertAnAudioCd) + (reason.empty() ? "" : " (" + reason + ")"),
               NoticeKind::Error);
  return DiscResult::NoAudioDisc;
}

bool DiscSession::SaveDisc() {
  if (!reading_.tocRead) return true;
  std::vector<int> trackIndexes;
  // Rows carry 1-based track numbers and the cache takes 0-based indexes in row order: rows for
  // tracks 2 and 5 become 1 and 4.
  for (const TrackRow& row : tracks_.Rows()) trackIndexes.push_back(row.track - 1);
  return SaveDiscCache(programFolder_, toc_, disc_, trackIndexes, notice_);
}

bool DiscSession::Eject() {
  // Saved before ejecting because the state below is cleared right after; the eject and the
  // clearing happen whatever the save returned.
  bool saved = SaveDisc();
  if (driver_) driver_->Eject();
  ClearDiscRecord(disc_);
  reading_ = DiscReading{};
  tracks_ = TrackList{};
  discFileLock_.Release();
  return saved;
}

bool DiscSession::MediaChanged() {
  if (!driver_ || !sonvarek::MediaChanged(*driver_, toc_)) return false;
  // The save result is not checked here: the disc is read again regardless, and a failed save was
  // already told.
  SaveDisc();
  ReadDisc();
  return true;
}

bool DiscSession::ImportCdPlayerIni() {
  std::optional<uint32_t> volumeId = ReadVolumeId();
  if (!volumeId) {
    notice_.Show(text::kErrorReadingVolumeId, NoticeKind::Error);
    return false;
  }
  // The track count comes from the list rows, and the rows are retitled afterwards so the list
  // shows the imported titles.
  sonvarek::ImportCdPlayerIni(LoadCdPlayerIni(), *volumeId, static_cast<int>(tracks_.Rows().size()), disc_);
  tracks_.RetitleFrom(disc_);
  return true;
}

bool DiscSession::ExportCdPlayerIni() {
  std::optional<uint32_t> volumeId = ReadVolumeId();
  if (!volumeId) {
    notice_.Show(text::kErrorReadingVolumeId, NoticeKind::Error);
    return false;
  }
  std::string path = CdPlayerIniPath(programFolder_);
  // Other discs' sections are kept: an export of another disc at the same moment must
  // not drop ours, nor ours its.
  FileLock lock = FileLock::Acquire(path);
  ProfileFile file;
  if (!LoadForUpdate(path, file)) {
    notice_.Show(FormatText(text::kCdPlayerIniUnreadable, path), NoticeKind::Error);
    return false;
  }
  sonvarek::ExportCdPlayerIni(file, *volumeId, disc_, static_cast<int>(tracks_.Rows().size()));
  std::string error;
  if (file.Save(path, &error)) return true;
  notice_.Show(FormatText(text::kCdPlayerIniNotSaved, path, error), NoticeKind::Error);
  return false;
}

DiscIds DiscSession::ComputeIds() {
  DiscIds ids;
  // These two come from the kept table and are set even when the drive cannot be read again.
  ids.cacheId = ComputeCacheDiscId(toc_);
  ids.musicBrainz = MusicBrainzTocOf(toc_);
  DiscTOC msfToc;
  // Without a fresh minute/second/frame table, the freedb and volume ids stay absent.
  if (!ReadMsfToc(msfToc)) return ids;
  DiscIdInfo info;
  ComputeFreedbDiscId(msfToc, info);
  ids.freedb = info;
  ids.volumeId = VolumeIdOfToc(msfToc);
  return ids;
}

DiscResult DiscSession::Open(const DriveChoice& choice) {
  DiscResult opened = OpenDrive(choice);
  return opened == DiscResult::Ready ? ReadDisc() : opened;
}

std::span<const DeviceRecord> DiscSession::Units() const {
  if (!driver_) return {};
  return driver_->Devices();
}

void DiscSession::SetDiscTexts(const std::optional<std::string>& artist, const std::optional<std::string>& album) {
  if (!artist && !album) return;
  SetDiscInfo(disc_, artist.value_or(disc_.entries[1].Artist), album.value_or(disc_.entries[0].Album),
              disc_.entries[0].GenreName);
}

void DiscSession::SetDiscField(std::string TagSet::*field, std::string_view value) {
  // Bounded by both the record's count and kDiscEntries, so a larger entryCount cannot index past
  // the entries.
  for (int entry = 0; entry < disc_.entryCount && entry < kDiscEntries; ++entry) {
    disc_.entries[static_cast<size_t>(entry)].*field = value;
  }
}

void DiscSession::SetDiscGenre(std::string_view name) {
  SetDiscField(&TagSet::GenreName, name);
  // The name goes to every entry, but the index only to the disc's entry.
  disc_.entries[0].GenreIndex = GenreIndexFromName(name);
}

bool DiscSession::SetTrackTitle(int track, std::string_view title) {
  const std::vector<TrackRow>& rows = tracks_.Rows();
  for (size_t row = 0; row < rows.size(); ++row) {
    if (rows[row].track == track) return tracks_.SetTitle(row, title, disc_);
  }
  return false;
}

bool DiscSession::SelectTracks(std::string_view list) {
  const std::vector<TrackRow>& rows = tracks_.Rows();
  // An empty list starts every row as wanted; otherwise every row starts unwanted and only the
  // listed numbers are set.
  std::vector<bool> wanted(rows.size(), list.empty());
  if (!list.empty()) {
    std::optional<std::vector<int>> numbers = TrackNumbers(list);
    if (!numbers) return false;
    for (int number : *numbers) {
      bool found = false;
      for (size_t row = 0; row < rows.size(); ++row) {
        // Only a non-data row counts as found, so naming a data track refuses the whole list.
        if (rows[row].track == number && !rows[row].isData) found = wanted[row] = true;
      }
      if (!found) return false;
    }
  }
  // Checks change only after every number has matched, so a refused list leaves them untouched.
  for (size_t row = 0; row < rows.size(); ++row) tracks_.SetChecked(row, wanted[row]);
  return true;
}

}  // namespace sonvarek

/*
 * Writes ReplayGain gains and peaks into an audio file without ever leaving it half written.
 * WriteReplayGainTags resolves links and copies the whole file into a staged file with the same
 * mode. It edits the tags of that copy with TagLib according to the file's kind and replaces the
 * original only after the edit is saved and read back. FLAC, Ogg FLAC and Vorbis get Xiph
 * comments, Opus gets R128 comments and MP3 gets ID3v2 TXXX frames.
 */
#include "jobs/replaygain_tagging.h"

#include <sys/stat.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>
#include <vector>

#include "core/string_table.h"
#include "jobs/audio_file_kind.h"
#include "platform/buffer_resize.h"
#include "platform/staged_file.h"

namespace sonvarek {
namespace {

// The copy moves 1 MiB at a time.
constexpr size_t kCopyBlockBytes = 1 << 20;

// These four names, or the two R128 names for Opus, make up a family: every field of the family is
// removed before the new ones are added.
const char* const kReplayGainNames[] = {"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_GAIN",
                                        "REPLAYGAIN_ALBUM_PEAK"};
const char* const kR128Names[] = {"R128_TRACK_GAIN", "R128_ALBUM_GAIN"};

// The whole file into the staged copy; empty or the reason it failed.
std::string CopyInto(const std::string& path, StagedFile& staged) {
  // The copy ends when Read returns 0; a failed read or write returns that file's error text.
  File source = File::Open(path, File::Mode::Read);
  if (!source.IsOpen()) return source.ErrorText();
  std::vector<uint8_t> block;
  if (!TryResize(block, kCopyBlockBytes)) return SystemErrorText(ENOMEM);
  for (;;) {
    const int64_t count = source.Read(block.data(), block.size());
    if (count < 0) return source.ErrorText();
    if (count == 0) return {};
    if (!staged.file().WriteAll(block.data(), static_cast<size_t>(count))) return staged.file().ErrorText();
  }
}

// Removing the whole family first means a field missing from `fields`, such as an album gain, does
// not survive from an earlier run. The new fields are appended without replacing anything.
template <typename Names>
void SetComments(TagLib::Ogg::XiphComment& comment, const Names& names, const std::vector<GainField>& fields) {
  for (const char* name : names) comment.removeFields(name);
  for (const GainField& field : fields) comment.addField(field.name, field.value, false);
}

// All values under the family's names must add up to exactly the number of fields, and each field
// must have that value as its only one. Two REPLAYGAIN_TRACK_GAIN values make `present` too large
// and fail the check.
template <typename Names>
bool HasComments(const TagLib::Ogg::XiphComment* comment, const Names& names, const std::vector<GainField>& fields) {
  if (comment == nullptr) return false;
  const TagLib::Ogg::FieldListMap& map = comment->fieldListMap();
  size_t present = 0;
  for (const char* name : names) present += map.contains(name) ? map[name].size() : 0;
  if (present != fields.size()) return false;
  for (const GainField& field : fields) {
    if (!map.contains(field.name) || map[field.name] != TagLib::StringList(field.value)) return false;
  }
  return true;
}

// Saves the comments of a file whose tag() is its Xiph comment and checks them read back.
template <typename OggFile, typename Names>
bool EditXiph(const std::string& path, const Names& names, const std::vector<GainField>& fields) {
  {
    // The file is closed at the end of this block before it is opened again to read back what was
    // saved; false skips reading audio properties.
    OggFile file(path.c_str(), false);
    if (!file.isValid() || file.tag() == nullptr) return false;
    SetComments(*file.tag(), names, fields);
    if (!file.save()) return false;
  }
  OggFile written(path.c_str(), false);
  return written.isValid() && HasComments(written.tag(), names, fields);
}

bool EditFlac(const std::string& path, const std::vector<GainField>& fields) {
  {
    TagLib::FLAC::File file(path.c_str(), false);
    if (!file.isValid()) return false;
    // true creates a comment block when the file has none; the read-back passes false, so a
    // comment that was not saved fails the check.
    SetComments(*file.xiphComment(true), kReplayGainNames, fields);
    if (!file.save()) return false;
  }
  TagLib::FLAC::File written(path.c_str(), false);
  return written.isValid() && HasComments(written.xiphComment(false), kReplayGainNames, fields);
}

// Both sides are upper case, so "replaygain_track_gain" matches as well.
bool IsReplayGainFrame(const TagLib::ID3v2::UserTextIdentificationFrame& frame) {
  const TagLib::String description = frame.description().upper();
  for (const char* name : kReplayGainNames) {
    if (description == name) return true;
  }
  return false;
}

// TXXX frames of ReplayGain in the tag, by description (readers ignore its case).
std::vector<TagLib::ID3v2::UserTextIdentificationFrame*> ReplayGainFrames(TagLib::ID3v2::Tag& tag) {
  std::vector<TagLib::ID3v2::UserTextIdentificationFrame*> frames;
  for (TagLib::ID3v2::Frame* frame : tag.frameList("TXXX")) {
    auto* text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
    if (text != nullptr && IsReplayGainFrame(*text)) frames.push_back(text);
  }
  return frames;
}

// No other ReplayGain frame may remain beside the expected ones. A TXXX field list starts with the
// description, so the value is its last entry.
bool HasFrames(TagLib::ID3v2::Tag* tag, const std::vector<GainField>& fields) {
  if (tag == nullptr) return false;
  const auto frames = ReplayGainFrames(*tag);
  if (frames.size() != fields.size()) return false;
  for (const GainField& field : fields) {
    auto* frame = TagLib::ID3v2::UserTextIdentificationFrame::find(tag, field.name);
    if (frame == nullptr || frame->fieldList().back() != TagLib::String(field.value)) return false;
  }
  return true;
}

bool EditMp3(const std::string& path, const std::vector<GainField>& fields) {
  {
    TagLib::MPEG::File file(path.c_str(), false);
    // TagLib takes any file for MPEG; one without a frame is no MP3 to tag.
    if (!file.isValid() || file.firstFrameOffset() < 0) return false;
    const bool hadTag = file.hasID3v2Tag();
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
    // TagLib writes 2.3 and 2.4 only; a 2.2 tag becomes 2.4 as TagLib reads it.
    const auto version = hadTag && tag->header()->majorVersion() == 3 ? TagLib::ID3v2::v3
                         : hadTag                                     ? TagLib::ID3v2::v4
                                                                      : TagLib::ID3v2::v3;
    for (auto* frame : ReplayGainFrames(*tag)) tag->removeFrame(frame);
    for (const GainField& field : fields) {
      // Written in Latin-1, like the names and the numeric values.
      tag->addFrame(new TagLib::ID3v2::UserTextIdentificationFrame(field.name, TagLib::StringList(field.value),
                                                                   TagLib::String::Latin1));
    }
    // Only the ID3v2 tag is saved; StripNone keeps any other tags the file has.
    if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, version, TagLib::File::DoNotDuplicate)) {
      return false;
    }
  }
  TagLib::MPEG::File written(path.c_str(), false);
  return written.isValid() && HasFrames(written.ID3v2Tag(false), fields);
}

// OggOther and kinds not listed here return false, which reaches the user as
// kReplayGainTagsNotWritten.
bool EditTags(const std::string& path, AudioFileKind kind, const ReplayGainTags& tags) {
  switch (kind) {
    case AudioFileKind::Flac: return EditFlac(path, ReplayGainFields(tags));
    case AudioFileKind::OggFlac: return EditXiph<TagLib::Ogg::FLAC::File>(path, kReplayGainNames, ReplayGainFields(tags));
    case AudioFileKind::OggVorbis:
      return EditXiph<TagLib::Ogg::Vorbis::File>(path, kReplayGainNames, ReplayGainFields(tags));
    case AudioFileKind::Opus: return EditXiph<TagLib::Ogg::Opus::File>(path, kR128Names, R128Fields(tags));
    case AudioFileKind::Mpeg: return EditMp3(path, ReplayGainFields(tags));
    case AudioFileKind::OggOther: break;
  }
  return false;
}

}  // namespace

// The link's target is edited, so a link stays a link. The staged copy is closed before EditTags
// because TagLib opens it again by its path, and the original is replaced only after the tags were
// read back as intended.
std::string WriteReplayGainTags(const std::string& path, const ReplayGainTags& tags) {
  const std::string target = PathThroughLinks(path);
  struct stat status {};
  if (::stat(target.c_str(), &status) != 0) return SystemErrorText(errno);
  if (!S_ISREG(status.st_mode)) return text::kReplayGainNotAFile;
  const AudioFileKind kind = AudioFileKindOf(target);
  StagedFile staged = StagedFile::Create(target, status.st_mode);
  if (!staged.IsOpen()) return staged.ErrorText();
  if (std::string failure = CopyInto(target, staged); !failure.empty()) return failure;
  if (!staged.Close()) return staged.ErrorText();
  if (!EditTags(staged.stagingPath(), kind, tags)) return text::kReplayGainTagsNotWritten;
  if (!staged.Commit(StagedFile::CommitMode::Replace)) return staged.ErrorText();
  return {};
}

}  // namespace sonvarek

/*
 * Implements the transport-independent part of the CD driver: the label text of INQUIRY fields,
 * the record of the last outcome, and the command operations. Each operation builds a command
 * block and passes it to ExecSCSI through SendOnce, or through SendRepeated for ReadTOC and
 * ReadCDDA. The operation succeeds when Completed accepts the transport's result. LastSense and
 * LastErrorText read, under the device mutex, what NoteOutcome and NoteNothingSent recorded.
 */
#include "cdrom/scsi_driver.h"

#include <algorithm>
#include <cstring>

#include "core/cd_units.h"
#include "cdrom/sense_data.h"
#include "core/string_table.h"
#include "core/text_format.h"
#include "platform/file.h"

namespace sonvarek {

std::string DeviceRecord::DisplayName() const {
  std::string name(vendor.begin(), vendor.end());
  name.append(product.begin(), product.end());
  // Padding blanks are kept; only the first NUL in the joined vendor-and-product text ends the
  // name.
  return name.substr(0, name.find('\0'));
}

namespace {

// An INQUIRY field without its blank padding (and anything after a NUL byte).
std::string_view FieldText(std::span<const char> field) {
  std::string_view text(field.data(), field.size());
  text = text.substr(0, text.find('\0'));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// With no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path is returned.
std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A device node is labelled by its path. An image is labelled by its file name unless another
// listed image has the same file name, in which case the full path keeps the two apart.
std::string UnitPlace(std::span<const DeviceRecord> units, const DeviceRecord& unit) {
  if (!unit.image) return unit.devicePath;
  std::string name = FileNameOf(unit.devicePath);
  auto sameName = [&](const DeviceRecord& other) {
    return &other != &unit && other.image && FileNameOf(other.devicePath) == name;
  };
  return std::any_of(units.begin(), units.end(), sameName) ? unit.devicePath : name;
}

}  // namespace

std::vector<std::string> UnitLabels(std::span<const DeviceRecord> units) {
  std::vector<std::string> labels;
  for (const DeviceRecord& unit : units) {
    std::string identity(FieldText(unit.vendor));
    std::string_view product = FieldText(unit.product);
    // The separating blank is added only when both parts are non-empty, so a blank vendor yields
    // the product alone.
    if (!identity.empty() && !product.empty()) identity += ' ';
    identity += product;
    labels.push_back(FormatText(text::kUnitLabelFormat, UnitPlace(units, unit), identity));
  }
  return labels;
}

void CopyInquiryIdentification(std::span<const uint8_t> inquiry, DeviceRecord& record) {
  // The revision ends at byte 35, so a shorter reply leaves the record unchanged.
  if (inquiry.size() < 36) return;
  std::memcpy(record.vendor.data(), inquiry.data() + 8, record.vendor.size());
  std::memcpy(record.product.data(), inquiry.data() + 16, record.product.size());
  std::memcpy(record.revision.data(), inquiry.data() + 32, record.revision.size());
}

uint8_t CSCSIDriver::SelectedLunBits() const {
  // An out-of-range selection gives LUN bits 0 instead of indexing past the table.
  if (selectedDevice_ < 0 || selectedDevice_ >= deviceCount_) return 0;
  return LunBits(devices_[selectedDevice_].lun);
}

void CSCSIDriver::NoteOutcome(const ScsiOutcome& outcome) {
  switch (outcome.status) {
    case ScsiStatus::Good:
      // A good command clears the error text but keeps the old sense, so LastSense still describes
      // the latest CHECK CONDITION.
      lastErrorText_.clear();
      break;
    case ScsiStatus::CheckCondition:
      lastSense_ = outcome.sense;
      lastErrorText_ = SenseText(outcome.sense);
      break;
    case ScsiStatus::Failed:
      lastErrorText_ = outcome.systemError != 0 ? SystemErrorText(outcome.systemError) : "the command did not complete";
      break;
  }
}

void CSCSIDriver::NoteNothingSent(const char* reason) { lastErrorText_ = reason; }

SenseBytes CSCSIDriver::LastSense() const {
  std::lock_guard lock(deviceMutex_);
  return lastSense_;
}

std::string CSCSIDriver::LastErrorText() const {
  std::lock_guard lock(deviceMutex_);
  return lastErrorText_;
}

void CSCSIDriver::ClearDeviceTable() {
  devices_.fill(DeviceRecord());
  deviceCount_ = 0;
  selectedDevice_ = 0;
}

bool CSCSIDriver::SendOnce(const CommandBlock& block, uint8_t* dataIn, uint32_t dataInLength) {
  return Completed(ExecSCSI(block.bytes.data(), block.length, nullptr, 0, dataIn, dataInLength));
}

bool CSCSIDriver::SendRepeated(const CommandBlock& block, uint8_t* dataIn, uint32_t dataInLength) {
  int32_t tries = RepeatedOperationTries();
  // When tries is below 1 the loop never runs; the recorded reason lets LastErrorText explain the
  // failure.
  if (tries < 1) NoteNothingSent("no read attempt allowed (RetryTimes is below 1)");
  for (int32_t attempt = 0; attempt < tries; ++attempt) {
    if (SendOnce(block, dataIn, dataInLength)) return true;
  }
  return false;
}

int32_t CSCSIDriver::Pause(bool pause) { return SendOnce(PauseResumeCommand(SelectedLunBits(), pause), nullptr, 0); }

int32_t CSCSIDriver::GetPlayPosition(int32_t& relative, int32_t& absolute, int32_t& status) {
  std::array<uint8_t, 48> data{};
  // A failed command returns before any output is assigned, so relative, absolute and status keep
  // their old values.
  if (!ReadSubChannel(1, data.data(), static_cast<int32_t>(data.size()), 0)) return 0;
  // Reads a big-endian 32-bit word; for example, bytes 00 00 01 2C give 300.
  auto word = [&](size_t at) {
    return static_cast<int32_t>(static_cast<uint32_t>(data[at]) << 24 | static_cast<uint32_t>(data[at + 1]) << 16 |
                                static_cast<uint32_t>(data[at + 2]) << 8 | data[at + 3]);
  };
  status = data[1];
  absolute = word(8);
  relative = word(12);
  return 1;
}

int32_t CSCSIDriver::ReadSubChannel(uint8_t format, uint8_t* buffer, int32_t length, uint8_t track) {
  if (buffer == nullptr || length < 0) return 0;
  std::memset(buffer, 0, static_cast<size_t>(length));
  // The allocation field is 16 bits wide, so requests over 65535 bytes are cut to 65535 and the
  // rest of the cleared buffer stays zero.
  uint16_t allocation = static_cast<uint16_t>(std::min(length, 0xFFFF));
  return SendOnce(ReadSubChannelCommand(SelectedLunBits(), format, track, allocation), buffer, allocation);
}

int32_t CSCSIDriver::Eject() { return SendOnce(EjectCommand(), nullptr, 0); }

int32_t CSCSIDriver::StopUnit() { return SendOnce(StopUnitCommand(), nullptr, 0); }

int32_t CSCSIDriver::PlayAudio(uint32_t start, uint32_t end) { return SendOnce(PlayAudioCommand(start, end), nullptr, 0); }

int32_t CSCSIDriver::ReadCDDA(const CDDAReadRequest& request) {
  // The product is taken in 64 bits so a large count cannot overflow; 27 sectors need 27 × 2352 =
  // 63504 bytes.
  uint64_t needed = static_cast<uint64_t>(request.sectorCount) * kSectorBytes;
  if (request.buffer == nullptr || request.bufferLength < needed) {
    NoteNothingSent("the read buffer is smaller than the sectors asked for");
    return 0;
  }
  CommandBlock block =
      ReadCddaCommand(options_.deviceType, SelectedLunBits(), request.firstSector, request.sectorCount);
  return SendRepeated(block, request.buffer, request.bufferLength);
}

int32_t CSCSIDriver::ReadCDDAWithC2(const CDDAReadRequest& request) {
  uint64_t needed = static_cast<uint64_t>(request.sectorCount) * kCdSectorWithC2Bytes;
  if (request.buffer == nullptr || request.bufferLength < needed) {
    NoteNothingSent("the read buffer is smaller than the sectors asked for");
    return 0;
  }
  CommandBlock block = ReadCdWithC2Command(SelectedLunBits(), request.firstSector, request.sectorCount);
  // Only the needed bytes are requested; 10 sectors give 10 × 2646 = 26460. That value fits in 32
  // bits because it is no larger than bufferLength.
  return SendOnce(block, request.buffer, static_cast<uint32_t>(needed));
}

int32_t CSCSIDriver::ReadTOC(DiscTOC& toc, int32_t msf) {
  // The TOC is zeroed first, so bytes past a short reply read as zeros.
  toc.bytes.fill(0);
  return SendRepeated(ReadTocCommand(msf == 1), toc.bytes.data(), static_cast<uint32_t>(toc.bytes.size()));
}

}  // namespace sonvarek

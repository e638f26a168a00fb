/*
 * Builds a device table from the generic CD devices found under the configured roots, plus the
 * disc image units, and sends SCSI commands to the selected unit. Init holds the device lock and
 * clears the earlier state. It opens each unit once to ask its INQUIRY, keeps the units that
 * answer, then opens the selected unit again and holds it for ExecSCSI. ExecSCSI returns 0 for
 * good, 2 for check condition, 1 for a failure or a unit that is not open, and -1 when no device
 * is listed.
 */
#include "cdrom/scsi_driver_98.h"

#include <algorithm>

namespace sonvarek {

CSCSIDriver98::CSCSIDriver98(DriveOptions options, DriveSources sources)
    : CSCSIDriver(options), sources_(std::move(sources)) {}

int32_t CSCSIDriver98::Init(int32_t unit) {
  std::unique_lock lock = LockDevice();
  ClearDeviceTable();
  unitErrors_.clear();
  listed_.clear();
  selected_.reset();
  std::vector<UnitLocation> units = ListGenericCdDevices(sources_.roots, kDeviceTableSize);
  for (UnitLocation& image : ImageUnits(sources_.imagePaths)) units.push_back(std::move(image));
  UnitOpener& opener = OpenerOf(sources_);
  for (const UnitLocation& location : units) {
    // Image units come after the generic devices, so they are the first to be dropped once the
    // table holds kDeviceTableSize entries.
    if (deviceCount_ >= kDeviceTableSize) break;
    std::string error;
    std::unique_ptr<ScsiDevice> device = opener.Open(location, error);
    if (!device) {
      unitErrors_.push_back(error);
      continue;
    }
    DeviceRecord record = RecordFor(location);
    // A unit that opens but fails its single INQUIRY try is left out without an error entry.
    // listed_ grows only together with devices_, so listed_[selectedDevice_] is the same unit as
    // devices_[selectedDevice_].
    if (!InquireInto(*device, 1, record)) continue;
    devices_[deviceCount_++] = record;
    listed_.push_back(location);
  }
  // An out-of-range unit falls back to 0, even when nothing was listed. Init still returns 1 in
  // that case, and ExecSCSI then reports the empty table.
  selectedDevice_ = (unit >= 0 && unit < deviceCount_) ? unit : 0;
  if (deviceCount_ > 0) {
    std::string error;
    selected_ = opener.Open(listed_[selectedDevice_], error);
    if (!selected_) unitErrors_.push_back(error);
  }
  return 1;
}

int32_t CSCSIDriver98::ExecSCSI(const uint8_t* cdb, int32_t cdbLength, const uint8_t* dataOut,
                                uint32_t dataOutLength, uint8_t* dataIn, uint32_t dataInLength) {
  std::unique_lock lock = LockDevice();
  if (deviceCount_ < 1) {
    NoteNothingSent("no CD device is listed");
    return -1;
  }
  if (!selected_ || cdb == nullptr || cdbLength < 1) {
    NoteNothingSent("the selected CD device is not open");
    return 1;
  }
  // Only the first 16 bytes of a longer command block are passed on.
  ScsiRequest request{{cdb, static_cast<size_t>(std::min(cdbLength, 16))}, dataOut, dataOutLength, dataIn,
                      dataInLength};
  ScsiOutcome outcome = selected_->Execute(request);
  NoteOutcome(outcome);
  switch (outcome.status) {
    case ScsiStatus::Good: return 0;
    case ScsiStatus::CheckCondition: return 2;
    case ScsiStatus::Failed: return 1;
  }
  return 1;
}

}  // namespace sonvarek

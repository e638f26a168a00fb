/*
 * Checks the native and generic SCSI CD drivers against a fake system tree and a fake opener that
 * logs every command block it receives, along with its data-in length. The fixture creates drive
 * entries under a temporary folder and gives each driver a DriveSources that routes opens through
 * that opener; Sent() exposes the log. Each test calls Init with a selected unit before any
 * operation. Settings reach a driver only through SetOptions. The last test wraps image drives to
 * check that threads sharing one driver never have two commands on the device at once.
 */
#include "cdrom/scsi_driver.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

#include "cdrom/image_drive.h"
#include "cdrom/scsi_driver_98.h"
#include "cdrom/scsi_driver_native.h"
#include "cdrom/sg_device.h"
#include "cdrom_test_support.h"
#include "support/image_fixture.h"

namespace sonvarek {
namespace {

// Copies a command block's bytes into a vector so they compare directly with the entries in the
// fake opener's log.
std::vector<uint8_t> BytesOf(const CommandBlock& block) { return {block.Bytes().begin(), block.Bytes().end()}; }

class ScsiDriverTest : public ::testing::Test {
 protected:
  // Sysfs and device lookups point into the temporary folder, no image paths are given, and every
  // open goes through the fake opener, so each command sent is logged.
  DriveSources Sources() { return DriveSources{{temp / "sys", temp / "dev"}, {}, &opener}; }
  void AddDrives(int count) {
    // Drive i gets address 0:0:i:0, so its target equals its index and its LUN is 0.
    for (int i = 0; i < count; ++i) test::AddBlockDevice(temp / "sys", i, "0:0:" + std::to_string(i) + ":0");
  }
  void AddGenericDrives(int count) {
    for (int i = 0; i < count; ++i) test::AddGenericDevice(temp / "sys", i, "0:0:" + std::to_string(i) + ":0", 5);
  }
  // Returned by reference so a test can clear the log between phases.
  std::vector<std::vector<uint8_t>>& Sent() { return opener.log->commands; }

  test::TempFolder temp;
  test::FakeOpener opener;
  Settings settings;
};

TEST_F(ScsiDriverTest, OperationsSendTheirCommandBlocksWithTheSelectedDevicesLun) {
  test::AddBlockDevice(temp / "sys", 0, "0:0:0:0");
  // This drive's address ends in LUN 2. Init(1) selects it, so every command that carries a LUN
  // must carry LunBits(2).
  test::AddBlockDevice(temp / "sys", 1, "0:0:1:2");
  CSCSIDriverNative driver(settings, Sources());
  ASSERT_TRUE(driver.Init(1));
  ASSERT_EQ(Sent().size(), 2u);  // one INQUIRY per drive
  EXPECT_EQ(Sent()[0], BytesOf(InquiryCommand()));
  // Clearing both logs leaves only the operations below to compare, without the INQUIRY commands
  // from Init.
  Sent().clear();
  opener.log->dataInLengths.clear();

  std::vector<uint8_t> buffer(2 * 2352);
  DiscTOC toc;
  EXPECT_TRUE(driver.Pause(true));
  EXPECT_TRUE(driver.ReadSubChannel(2, buffer.data(), 24, 5));
  EXPECT_TRUE(driver.Eject());
  EXPECT_TRUE(driver.StopUnit());
  EXPECT_TRUE(driver.PlayAudio(10, 20));
  EXPECT_TRUE(driver.ReadCDDA({5, 2, static_cast<uint32_t>(buffer.size()), buffer.data()}));
  EXPECT_TRUE(driver.ReadTOC(toc, 1));

  uint8_t lun = LunBits(2);
  std::vector<std::vector<uint8_t>> expected = {
      BytesOf(PauseResumeCommand(lun, true)), BytesOf(ReadSubChannelCommand(lun, 2, 5, 24)),
      BytesOf(EjectCommand()),                BytesOf(StopUnitCommand()),
      BytesOf(PlayAudioCommand(10, 20)),      BytesOf(ReadCddaCommand(0, lun, 5, 2)),
      BytesOf(ReadTocCommand(true))};
  // The eject, stop and play blocks are built without a LUN, so only the pause, sub-channel and
  // read blocks show the selected unit.
  EXPECT_EQ(Sent(), expected);
  // The expected data-in lengths, in order: none for pause, 24 for the sub-channel request, none
  // for eject, stop and play, two 2352-byte sectors for the read, and 804 for the whole TOC
  // buffer.
  EXPECT_EQ(opener.log->dataInLengths, (std::vector<uint32_t>{0, 24, 0, 0, 0, 2 * 2352, 804}));
}

TEST_F(ScsiDriverTest, TheReadCommandFollowsTheDeviceTypeOfItsOptions) {
  AddDrives(1);
  CSCSIDriverNative driver(settings, Sources());
  ASSERT_TRUE(driver.Init(0));
  std::vector<uint8_t> buffer(2352);
  // Each device type, once passed through SetOptions, selects the read block that ReadCddaCommand
  // builds for that type.
  for (int32_t type : {9, 3, 1, 0}) {
    settings.DeviceType = type;
    driver.SetOptions(settings);
    ASSERT_TRUE(driver.ReadCDDA({7, 1, 2352, buffer.data()}));
    EXPECT_EQ(Sent().back(), BytesOf(ReadCddaCommand(type, 0, 7, 1)));
  }
  // A change of the settings meanwhile does not reach a driver that is reading.
  settings.DeviceType = 9;
  ASSERT_TRUE(driver.ReadCDDA({7, 1, 2352, buffer.data()}));
  // Type 0 was the last value passed through SetOptions, so the read still uses it.
  EXPECT_EQ(Sent().back(), BytesOf(ReadCddaCommand(0, 0, 7, 1)));
}

enum class Kind { Native, Generic };
enum class Operation { ReadCdda, ReadToc, StopUnit };

// One row of the retry table: the budget applied by SetOptions, how many failures the opener
// queues before a success, and how many commands and what result are expected.
struct RetryCase {
  Kind kind;
  Operation operation;
  int32_t retryTimes;
  int failures;
  size_t expectedSent;
  bool expectedResult;
};

TEST_F(ScsiDriverTest, RetryBudget) {
  // Traced examples: native read with budget 5 and 2 failures sends 3 commands, the third
  // succeeds; with 5 failures all 5 fail. A budget of 0 sends nothing and fails, except generic
  // stop. Generic stop is sent exactly once whatever the budget, so 1 failure fails and 0 failures
  // succeed.
  const RetryCase cases[] = {
      {Kind::Native, Operation::ReadCdda, 5, 2, 3, true},   {Kind::Native, Operation::ReadCdda, 5, 5, 5, false},
      {Kind::Native, Operation::ReadToc, 1, 1, 1, false},   {Kind::Native, Operation::ReadCdda, 0, 0, 0, false},
      {Kind::Native, Operation::StopUnit, 3, 2, 3, true},   {Kind::Native, Operation::StopUnit, 0, 0, 0, false},
      {Kind::Generic, Operation::ReadToc, 5, 2, 3, true},   {Kind::Generic, Operation::ReadCdda, 3, 3, 3, false},
      {Kind::Generic, Operation::ReadToc, 0, 0, 0, false},  {Kind::Generic, Operation::StopUnit, 5, 1, 1, false},
      {Kind::Generic, Operation::StopUnit, 0, 0, 1, true},
  };
  AddDrives(1);
  AddGenericDrives(1);
  for (const RetryCase& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.kind == Kind::Native ? "native" : "generic") << " operation "
                                    << static_cast<int>(c.operation) << " retries " << c.retryTimes << " failures "
                                    << c.failures);
    std::unique_ptr<CSCSIDriver> driver;
    if (c.kind == Kind::Native) {
      driver = std::make_unique<CSCSIDriverNative>(settings, Sources());
    } else {
      driver = std::make_unique<CSCSIDriver98>(settings, Sources());
    }
    // Init runs under a budget of 5. The case's own budget is applied afterwards, so it governs
    // only the operation below.
    settings.RetryTimes = 5;
    ASSERT_TRUE(driver->Init(0));
    ASSERT_EQ(driver->DeviceCount(), 1);
    // Drops Init's INQUIRY so the count covers only the operation under test.
    Sent().clear();
    settings.RetryTimes = c.retryTimes;
    driver->SetOptions(settings);
    *opener.failures = c.failures;
    std::vector<uint8_t> buffer(2352);
    DiscTOC toc;
    bool result = false;
    switch (c.operation) {
      case Operation::ReadCdda: result = driver->ReadCDDA({0, 1, 2352, buffer.data()}); break;
      case Operation::ReadToc: result = driver->ReadTOC(toc, 0); break;
      case Operation::StopUnit: result = driver->StopUnit(); break;
    }
    EXPECT_EQ(Sent().size(), c.expectedSent);
    EXPECT_EQ(result, c.expectedResult);
  }
}

TEST_F(ScsiDriverTest, GenericKindResultsAndKeptSense) {
  AddGenericDrives(1);
  CSCSIDriver98 driver(settings, Sources());
  ASSERT_TRUE(driver.Init(0));
  CommandBlock stop = StopUnitCommand();
  // A command that completes gives 0.
  EXPECT_EQ(driver.ExecSCSI(stop.bytes.data(), stop.length, nullptr, 0, nullptr, 0), 0);

  *opener.failures = 1;
  // With one queued failure of the opener's default kind, ExecSCSI returns 2. The expectations
  // show that kind carries medium-error sense 03/11/00; the driver keeps that sense and builds its
  // text from it.
  EXPECT_EQ(driver.ExecSCSI(stop.bytes.data(), stop.length, nullptr, 0, nullptr, 0), 2);
  EXPECT_EQ(driver.LastSense(), MakeSense({kSenseMediumError, 0x11, 0}));
  EXPECT_EQ(driver.LastErrorText(), "MEDIUM ERROR, unrecovered read error (sense 03/11/00)");

  *opener.failure = ScsiOutcome{ScsiStatus::Failed, {}, ETIMEDOUT};
  *opener.failures = 1;
  // A failure with an errno and no sense returns 1, and its text is the system message for
  // ETIMEDOUT.
  EXPECT_EQ(driver.ExecSCSI(stop.bytes.data(), stop.length, nullptr, 0, nullptr, 0), 1);
  EXPECT_EQ(driver.LastErrorText(), "Connection timed out");
  EXPECT_EQ(driver.LastSense(), MakeSense({kSenseMediumError, 0x11, 0}));  // kept from the CHECK CONDITION
}

TEST_F(ScsiDriverTest, WithoutDevicesEveryCommandFailsAndNothingIsSent) {
  std::vector<uint8_t> buffer(2352);
  DiscTOC toc;
  int32_t relative = 0, absolute = 0, status = 0;
  auto everyCommandFails = [&](CSCSIDriver& driver) {
    EXPECT_FALSE(driver.Pause(true));
    EXPECT_FALSE(driver.GetPlayPosition(relative, absolute, status));
    EXPECT_FALSE(driver.Eject());
    EXPECT_FALSE(driver.StopUnit());
    EXPECT_FALSE(driver.PlayAudio(0, 75));
    EXPECT_FALSE(driver.ReadCDDA({0, 1, 2352, buffer.data()}));
    EXPECT_FALSE(driver.ReadTOC(toc, 0));
  };
  CSCSIDriverNative native(settings, Sources());
  // The native kind fails Init when no drive exists. The generic kind below still succeeds with
  // zero devices.
  EXPECT_FALSE(native.Init(0));
  EXPECT_EQ(native.DeviceCount(), 0);
  everyCommandFails(native);

  CSCSIDriver98 generic(settings, Sources());
  EXPECT_TRUE(generic.Init(0));
  EXPECT_EQ(generic.DeviceCount(), 0);
  CommandBlock stop = StopUnitCommand();
  // -1 means there was no device to send to, unlike the 1 and 2 returned for failed commands.
  EXPECT_EQ(generic.ExecSCSI(stop.bytes.data(), stop.length, nullptr, 0, nullptr, 0), -1);
  everyCommandFails(generic);
  // Both drivers share the fixture's opener, so one empty log covers both.
  EXPECT_TRUE(Sent().empty());
}

TEST_F(ScsiDriverTest, GetPlayPositionReadsStatusAndBothAddresses) {
  AddDrives(1);
  // Byte 1 (0x11) is the status returned. Bytes 8 to 11 give the absolute address 0x12345. Bytes
  // 12 to 15, FF FF FF B5, read as a signed 32-bit value, give the relative address -75.
  opener.reply = {0, 0x11, 0, 12, 1, 0x10, 3, 1, 0x00, 0x01, 0x23, 0x45, 0xFF, 0xFF, 0xFF, 0xB5};
  CSCSIDriverNative driver(settings, Sources());
  ASSERT_TRUE(driver.Init(0));
  int32_t relative = 0, absolute = 0, status = 0;
  ASSERT_TRUE(driver.GetPlayPosition(relative, absolute, status));
  EXPECT_EQ(status, 0x11);
  EXPECT_EQ(absolute, 0x12345);
  EXPECT_EQ(relative, -75);
  // The block must equal the sub-channel command built for LUN 0 with the arguments 1, 0 and a
  // length of 48.
  EXPECT_EQ(Sent().back(), BytesOf(ReadSubChannelCommand(0, 1, 0, 48)));
}

TEST_F(ScsiDriverTest, BuffersAreClearedAndShortReadBuffersRefused) {
  AddDrives(1);
  // The reply is only four bytes. Because the buffers are pre-filled with 0xEE, zeros past the
  // reply show the driver clears the whole buffer before reading.
  opener.reply = {0, 18, 1, 1};
  CSCSIDriverNative driver(settings, Sources());
  ASSERT_TRUE(driver.Init(0));
  DiscTOC toc;
  toc.bytes.fill(0xEE);
  ASSERT_TRUE(driver.ReadTOC(toc, 0));
  EXPECT_EQ(toc.bytes[1], 18);
  EXPECT_EQ(toc.bytes[4], 0);
  EXPECT_EQ(toc.bytes[803], 0);

  std::vector<uint8_t> sub(30, 0xEE);
  ASSERT_TRUE(driver.ReadSubChannel(0, sub.data(), 30, 0));
  EXPECT_EQ(sub[29], 0);

  size_t sent = Sent().size();
  std::vector<uint8_t> small(2 * 2352 - 1);
  // Two sectors need 4704 bytes, so 4703 bytes are refused, and so is a null buffer, both before
  // any command is sent.
  EXPECT_FALSE(driver.ReadCDDA({0, 2, static_cast<uint32_t>(small.size()), small.data()}));
  EXPECT_FALSE(driver.ReadCDDA({0, 1, 2352, nullptr}));
  EXPECT_EQ(Sent().size(), sent);
}

TEST_F(ScsiDriverTest, DeviceTablesKeepTheirLimits) {
  // Nine drives exist, but the native table holds 8. With images added, the first 8 of the 10
  // images fill slots 8 to 15, giving 16 in all.
  AddDrives(9);
  CSCSIDriverNative native(settings, Sources());
  ASSERT_TRUE(native.Init(0));
  EXPECT_EQ(native.DeviceCount(), 8);  // a ninth drive is ignored
  EXPECT_EQ(native.Devices()[7].devicePath, temp / "dev/sr7");

  DriveSources withImages = Sources();
  for (int i = 0; i < 10; ++i) withImages.imagePaths.push_back(temp / ("disc" + std::to_string(i) + ".cue"));
  CSCSIDriverNative mixed(settings, withImages);
  ASSERT_TRUE(mixed.Init(0));
  EXPECT_EQ(mixed.DeviceCount(), 16);
  EXPECT_EQ(mixed.Devices()[8].devicePath, temp / "disc0.cue");

  // The generic table counts only the generic entries: 16 of the 17. The last one, at 0:0:15:0,
  // keeps target 15.
  AddGenericDrives(17);
  CSCSIDriver98 generic(settings, Sources());
  ASSERT_TRUE(generic.Init(0));
  EXPECT_EQ(generic.DeviceCount(), 16);  // a seventeenth device is ignored
  EXPECT_EQ(generic.Devices()[15].devicePath, temp / "dev/sg15");
  EXPECT_EQ(generic.Devices()[15].target, 15);
}

// Two drives of one model, and two images of one file name, stay apart: each label
// starts where its unit is, then vendor and model without their padding.
TEST_F(ScsiDriverTest, UnitLabelsTellUnitsOfOneModelApart) {
  AddDrives(2);
  AddGenericDrives(2);
  // Every unit answers INQUIRY with the same vendor and model, so only the location part of a
  // label can tell them apart.
  opener.reply = test::InquiryReply("HL-DT-ST", "DVDRAM GH24NSD1");
  DriveSources sources = Sources();
  sources.imagePaths = {temp / "a/disc.cue", temp / "b/disc.cue", temp / "c/other.cue"};
  CSCSIDriverNative native(settings, sources);
  ASSERT_TRUE(native.Init(0));
  // Two spaces separate the location from the vendor and model.
  const std::string model = "  HL-DT-ST DVDRAM GH24NSD1";
  EXPECT_EQ(UnitLabels(native.Devices()),
            (std::vector<std::string>{temp / "dev/sr0" + model, temp / "dev/sr1" + model, temp / "a/disc.cue" + model,
                                      temp / "b/disc.cue" + model, "other.cue" + model}));

  CSCSIDriver98 generic(settings, Sources());
  ASSERT_TRUE(generic.Init(0));
  EXPECT_EQ(UnitLabels(generic.Devices()), (std::vector<std::string>{temp / "dev/sg0" + model, temp / "dev/sg1" + model}));
}

// Vendor is 8 bytes and product 16. Trailing spaces go, a blank vendor leaves no extra space, and
// a NUL ends a field's text. An all-blank unit keeps only the two separating spaces.
TEST(UnitLabels, VendorAndModelLoseTheirPadding) {
  struct Case {
    const char* vendor8;
    const char* product16;
    const char* label;
  } cases[] = {
      {"ASUS    ", "DRW-24D5MT      ", "/dev/sr0  ASUS DRW-24D5MT"},
      {"SONVAREK", "IMAGE DRIVE     ", "/dev/sr0  SONVAREK IMAGE DRIVE"},
      {"        ", "CD-ROM          ", "/dev/sr0  CD-ROM"},
      {"        ", "                ", "/dev/sr0  "},
      {"LITE\0ON ", "DVD\0junk        ", "/dev/sr0  LITE DVD"},
  };
  for (const Case& c : cases) {
    DeviceRecord unit;
    unit.devicePath = "/dev/sr0";
    // Copies exactly 8 and 16 bytes, including the NULs embedded in the literals.
    std::copy_n(c.vendor8, 8, unit.vendor.begin());
    std::copy_n(c.product16, 16, unit.product.begin());
    EXPECT_EQ(UnitLabels(std::span<const DeviceRecord>(&unit, 1)), std::vector<std::string>{c.label}) << c.label;
  }
}

TEST_F(ScsiDriverTest, AUnitOpenedOnlyForReadingIsStillUsed) {
  // A folder opens for reading but never for writing, as a read-only device node does.
  std::filesystem::create_directories(temp / "dev/sr0");
  test::AddBlockDevice(temp / "sys", 0, "0:0:0:0");
  int error = 0;
  // Opening a folder yields a read-only device. A missing path yields null and sets error to
  // ENOENT.
  std::unique_ptr<SgDevice> device = SgDevice::Open(temp / "dev/sr0", error);
  ASSERT_TRUE(device);
  EXPECT_TRUE(device->ReadOnly());
  EXPECT_FALSE(SgDevice::Open(temp / "dev/sr9", error));
  EXPECT_EQ(error, ENOENT);

  CSCSIDriverNative driver(settings, DriveSources{{temp / "sys", temp / "dev"}, {}, nullptr});
  EXPECT_TRUE(driver.Init(0));
  EXPECT_EQ(driver.DeviceCount(), 1);
  EXPECT_EQ(driver.Devices()[0].DisplayName(), "");  // its INQUIRY did not complete
  // The unit is counted, yet a command on it still fails.
  EXPECT_FALSE(driver.StopUnit());
}

TEST_F(ScsiDriverTest, ADriveThatCannotBeOpenedKeepsAnEmptyRecord) {
  AddDrives(2);
  // Refuses sr0 with a permission-denied text and hands every other unit to a fake opener.
  struct HalfOpener final : UnitOpener {
    std::unique_ptr<ScsiDevice> Open(const UnitLocation& unit, std::string& error) override {
      if (unit.path.ends_with("sr0")) {
        error = unit.path + ": Permission denied";
        return nullptr;
      }
      return inner.Open(unit, error);
    }
    test::FakeOpener inner;
  } half;
  CSCSIDriverNative driver(settings, DriveSources{{temp / "sys", temp / "dev"}, {}, &half});
  // Init(1) succeeds because drive 1 opens. Drive 0 stays listed with an empty record, and its
  // error is collected in UnitErrors.
  EXPECT_TRUE(driver.Init(1));
  EXPECT_EQ(driver.DeviceCount(), 2);
  EXPECT_EQ(driver.Devices()[0].DisplayName(), "");
  EXPECT_NE(driver.Devices()[1].DisplayName(), "");
  EXPECT_EQ(driver.UnitErrors(), std::vector<std::string>{temp / "dev/sr0" + ": Permission denied"});
  EXPECT_FALSE(driver.Init(0));  // the selected drive cannot be opened
  EXPECT_EQ(driver.DeviceCount(), 0);
}

// Hands commands to an image drive and notes whether a second one ever came while one
// was still on the device. Once armed, the next command waits (bounded) for another to
// come, so that callers who do overlap cannot miss each other.
class OverlapWatchingDevice final : public ScsiDevice {
 public:
  explicit OverlapWatchingDevice(std::unique_ptr<ScsiDevice> inner) : inner_(std::move(inner)) {}

  // The in-flight count is kept under the mutex, and any count above 1 marks an overlap. An armed
  // call clears the flag, so only one call waits, up to 500 ms, for a second call to enter. The
  // inner Execute runs outside the lock, so overlapping callers can both be inside it.
  ScsiOutcome Execute(const ScsiRequest& request) override {
    {
      std::unique_lock lock(mutex_);
      if (++inFlight_ > 1) overlapped_ = true;
      // Wakes an armed call that is waiting, so it sees the raised count at once.
      entered_.notify_all();
      if (armed_) {
        armed_ = false;
        entered_.wait_for(lock, std::chrono::milliseconds(500), [this] { return inFlight_ > 1; });
      }
    }
    ScsiOutcome outcome = inner_->Execute(request);
    std::lock_guard lock(mutex_);
    --inFlight_;
    return outcome;
  }
  void Arm() {
    std::lock_guard lock(mutex_);
    armed_ = true;
  }
  bool Overlapped() const {
    std::lock_guard lock(mutex_);
    return overlapped_;
  }

 private:
  std::unique_ptr<ScsiDevice> inner_;
  // Mutable so the const Overlapped() can lock it.
  mutable std::mutex mutex_;
  std::condition_variable entered_;
  int inFlight_ = 0;
  bool armed_ = false;
  bool overlapped_ = false;
};

class WatchingOpener final : public UnitOpener {
 public:
  // Loads the unit's path as an image drive and wraps it. A failed load returns null with the
  // error from Load.
  std::unique_ptr<ScsiDevice> Open(const UnitLocation& unit, std::string& error) override {
    std::unique_ptr<ImageDrive> drive = ImageDrive::Load(unit.path, ImageDriveOptions{}, error);
    if (!drive) return nullptr;
    auto watched = std::make_unique<OverlapWatchingDevice>(std::move(drive));
    device = watched.get();
    return watched;
  }
  OverlapWatchingDevice* device = nullptr;  // the last one opened, owned by the driver
};

// The player, the media-change handling and a rip may use one driver at once: every
// reader gets its own sectors, and the device never has two commands at a time.
TEST_F(ScsiDriverTest, CommandsFromSeveralThreadsNeverOverlapOnTheDevice) {
  const std::string cue = test::WriteDiscImage(temp.Path(), {300, 200});
  for (bool generic : {false, true}) {
    SCOPED_TRACE(generic ? "generic kind" : "native kind");
    WatchingOpener watching;
    DriveSources sources{{temp / "sys", temp / "dev"}, {cue}, &watching};
    std::unique_ptr<CSCSIDriver> driver;
    if (generic) {
      driver = std::make_unique<CSCSIDriver98>(settings, sources);
    } else {
      driver = std::make_unique<CSCSIDriverNative>(settings, sources);
    }
    ASSERT_TRUE(driver->Init(0));
    ASSERT_NE(watching.device, nullptr);
    // Armed before the threads start, so the first read waits for a second one and any overlap the
    // driver permits shows up.
    watching.device->Arm();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        std::vector<uint8_t> buffer(8 * kSectorBytes);
        for (uint32_t i = 0; i < 40; ++i) {
          // first stays below 490 and count runs from 1 to 8, so each read ends by sector 497.
          const uint32_t first = (t * 97 + i * 13) % 490;
          const uint32_t count = 1 + (t + i) % 8;
          CDDAReadRequest request{first, count, static_cast<uint32_t>(buffer.size()), buffer.data()};
          // Each thread checks its own buffer against the sectors' known content, so a reply meant
          // for another thread counts as wrong.
          const std::string expected = test::AddressedSectors(first, first + count);
          if (driver->ReadCDDA(request) == 0 ||
              !std::equal(expected.begin(), expected.end(), reinterpret_cast<const char*>(buffer.data()))) {
            ++wrong;
          }
          DiscTOC toc;
          // Thread t reads the TOC when i % 8 equals t, which is five times over the 40 rounds,
          // and expects two tracks.
          if (i % 8 == t && (driver->ReadTOC(toc, 0) == 0 || toc.LastTrack() != 2)) ++wrong;
          // An error text left by any thread's command counts as wrong here.
          if (!driver->LastErrorText().empty()) ++wrong;
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_FALSE(watching.device->Overlapped());
  }
}

}  // namespace
}  // namespace sonvarek

// SPDX-License-Identifier: GPL-3.0-or-later
#include "floppy/usb_floppy_driver.h"

#include "floppy/floppy_media.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t sectorBytes = 512;

class UsbFloppyDriver : public FloppyDriver {
  public:
    UsbFloppyDriver(std::unique_ptr<ScsiTransport> transport, DriveIdentity identity, bool readOnly)
        : drive(std::move(transport)), identity(std::move(identity)), readOnly(readOnly) {
        askMedium();
    }

    bool listMedia(std::vector<DiskGeometry>& media) override {
        media = formattable;
        return true;
    }

    uint32_t driveType() override {
        // UFI drives are 3.5-inch drives; one that takes only 720 KB disks is a
        // double-density one.
        for (const DiskGeometry& medium : formattable)
            if (medium.mediaType != F3_720_512) return driveType1440;
        return formattable.empty() ? driveType1440 : driveType720;
    }

    void useLayout(uint32_t, uint32_t, uint32_t) override {}

    bool read(uint64_t offset, void* buffer, uint32_t length) override {
        uint32_t lba;
        uint16_t count;
        if (!blocksOf(offset, length, lba, count)) return false;
        CommandOutcome outcome = readBlocks(*drive, lba, count, buffer);
        if (outcome.good()) return true;
        Result cause = causeOf(outcome);
        // Some drives give a plain medium error for a disk that was never formatted;
        // the drive's word on the disk tells the two apart.
        if (cause.failure == Failure::mediumError) {
            askMedium();
            if (state == MediumState::unformatted) cause = Result(Failure::notFormatted);
        }
        return failed(cause);
    }

    bool write(uint64_t offset, const void* buffer, uint32_t length) override {
        uint32_t lba;
        uint16_t count;
        if (!blocksOf(offset, length, lba, count)) return false;
        // The system opens a write-protected disk only for reading.
        if (readOnly) return failed(Result(Failure::writeProtected));
        CommandOutcome outcome = writeBlocks(*drive, lba, count, buffer);
        return outcome.good() || failed(causeOf(outcome));
    }

    // Every command goes to the drive; nothing of the disk is kept on this side.
    bool dropBuffers() override { return true; }

    bool formatTrack(const DiskGeometry& medium, uint32_t cylinder, uint32_t head) override {
        if (medium.bytesPerSector != sectorBytes || cylinder > 0xFF || head > 1)
            return failed(Result(Failure::layoutNotFormattable));
        if (readOnly || isWriteProtected()) return failed(Result(Failure::writeProtected));
        FormatCapacity capacity{uint32_t(mediumBytes(medium) / sectorBytes), sectorBytes};
        CommandOutcome outcome = formatUnitTrack(*drive, cylinder, head, capacity);
        if (outcome.good()) return true;
        return failed(causeOf(outcome));
    }

    std::string description() override {
        std::string name = identity.vendor;
        if (!identity.model.empty()) name += (name.empty() ? "" : " ") + identity.model;
        std::string text = std::string(identity.usb ? "USB floppy drive" : "floppy drive") + " (" +
                           (name.empty() ? "" : name + ", ") + identity.path + ")";
        std::string held = mediumText();
        return held.empty() ? text : text + ": " + held;
    }

  private:
    // What the drive says of its disk, and the layouts it can format.
    void askMedium() {
        state = MediumState::unknown;
        current = {};
        formattable.clear();
        // The first command after a disk change fails once with a unit attention.
        CommandOutcome ready = testUnitReady(*drive);
        if (!ready.good() && ready.senseValid && ready.sense.key == senseUnitAttention)
            ready = testUnitReady(*drive);

        FormatCapacities capacities;
        if (readFormatCapacities(*drive, capacities).good()) {
            state = capacities.state;
            current = capacities.current;
            for (const FormatCapacity& c : capacities.formattable)
                addFormattable(c);
            // A drive without a disk may list only its largest capacity.
            if (formattable.empty()) addFormattable(capacities.current);
        } else {
            // A drive that does not answer READ FORMAT CAPACITIES knows the capacity of a
            // formatted disk, and formats only that layout.
            CommandOutcome outcome = readCapacity(*drive, current);
            if (outcome.good()) {
                state = MediumState::formatted;
                addFormattable(current);
            } else {
                Result cause = causeOf(outcome.senseValid ? outcome : ready);
                if (cause.failure == Failure::noDisk) state = MediumState::noDisk;
                if (cause.failure == Failure::notFormatted) state = MediumState::unformatted;
            }
            // With nothing to go by, the drive takes the standard 3.5-inch disks.
            if (formattable.empty()) formattable = mediaForDriveType(driveType1440, false);
        }
        std::sort(formattable.begin(), formattable.end(),
                  [](const DiskGeometry& a, const DiskGeometry& b) {
                      return mediumBytes(a) < mediumBytes(b);
                  });
    }

    void addFormattable(const FormatCapacity& capacity) {
        DiskGeometry medium;
        if (capacity.blockLength != sectorBytes || !mediumOfSectors(capacity.blocks, medium))
            return;
        for (const DiskGeometry& listed : formattable)
            if (listed.mediaType == medium.mediaType) return;
        formattable.push_back(medium);
    }

    std::string mediumText() const {
        switch (state) {
        case MediumState::noDisk:
            return "no disk";
        case MediumState::unformatted:
            return "unformatted disk";
        case MediumState::formatted: {
            DiskGeometry medium;
            if (current.blockLength == sectorBytes && mediumOfSectors(current.blocks, medium))
                return mediumName(medium) + " disk";
            return "disk of " + std::to_string(current.blocks) + " sectors of " +
                   std::to_string(current.blockLength) + " bytes";
        }
        default:
            return "";
        }
    }

    bool isWriteProtected() {
        if (!protectionKnown) {
            bool protectedDisk = false;
            protectionKnown = readWriteProtect(*drive, protectedDisk).good();
            writeProtected = protectionKnown && protectedDisk;
        }
        return writeProtected;
    }

    bool blocksOf(uint64_t offset, uint32_t length, uint32_t& lba, uint16_t& count) {
        if (offset % sectorBytes != 0 || length % sectorBytes != 0 || length == 0 ||
            length / sectorBytes > 0xFFFF || offset / sectorBytes > 0xFFFFFFFFu)
            return failed(Result(Failure::driveFailed, "the drive moves whole sectors only"));
        lba = uint32_t(offset / sectorBytes);
        count = uint16_t(length / sectorBytes);
        return true;
    }

    // The cause of a failed command, from the drive's sense data when it gave any.
    static Result causeOf(const CommandOutcome& outcome) {
        if (!outcome.delivered) {
            if (outcome.systemError == ENOMEDIUM) return Result(Failure::noDisk);
            return Result(Failure::driveFailed, std::strerror(outcome.systemError));
        }
        if (outcome.senseValid) return causeOfSense(outcome.sense);
        if (outcome.residue != 0)
            return Result(Failure::driveFailed, "the drive moved fewer bytes than asked");
        char text[48];
        std::snprintf(text, sizeof text, "the drive answered with status 0x%02X", outcome.status);
        return Result(Failure::driveFailed, text);
    }

    std::unique_ptr<ScsiTransport> drive;
    DriveIdentity identity;
    bool readOnly;
    MediumState state = MediumState::unknown;
    FormatCapacity current;
    std::vector<DiskGeometry> formattable;
    bool protectionKnown = false;
    bool writeProtected = false;
};

} // namespace

std::unique_ptr<FloppyDriver> openUsbFloppyDriver(std::unique_ptr<ScsiTransport> transport,
                                                  DriveIdentity identity, bool readOnly) {
    if (!transport) return nullptr;
    return std::make_unique<UsbFloppyDriver>(std::move(transport), std::move(identity), readOnly);
}

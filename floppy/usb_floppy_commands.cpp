// SPDX-License-Identifier: GPL-3.0-or-later
#include "floppy/usb_floppy_commands.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <linux/fs.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A floppy drive formats a track in about a second and spins up in less; a command that
// takes a minute has hung.
constexpr unsigned commandTimeoutMs = 60000;
constexpr uint8_t statusCheckCondition = 0x02;

void putBe(uint8_t* at, uint64_t value, size_t count) {
    for (size_t i = 0; i < count; ++i)
        at[count - 1 - i] = uint8_t(value >> (8 * i));
}

uint32_t getBe(const uint8_t* at, size_t count) {
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i)
        value = value << 8 | at[i];
    return value;
}

class SgTransport : public ScsiTransport {
  public:
    explicit SgTransport(int fd) : fd(fd) {}
    ~SgTransport() override {
        // What the system kept of the device from reads through it is older than what
        // was written here; a later mount must read the disk.
        ioctl(fd, BLKFLSBUF, nullptr);
        ::close(fd);
    }

    CommandOutcome run(const uint8_t* cdb, uint8_t cdbLength, DataDirection direction, void* data,
                       uint32_t length) override {
        uint8_t senseBytes[64] = {};
        sg_io_hdr_t io{};
        io.interface_id = 'S';
        io.dxfer_direction = direction == DataDirection::none        ? SG_DXFER_NONE
                             : direction == DataDirection::fromDrive ? SG_DXFER_FROM_DEV
                                                                     : SG_DXFER_TO_DEV;
        io.cmd_len = cdbLength;
        io.cmdp = const_cast<uint8_t*>(cdb);
        io.dxfer_len = direction == DataDirection::none ? 0 : length;
        io.dxferp = direction == DataDirection::none ? nullptr : data;
        io.mx_sb_len = sizeof senseBytes;
        io.sbp = senseBytes;
        io.timeout = commandTimeoutMs;
        CommandOutcome outcome;
        int answer;
        do
            answer = ioctl(fd, SG_IO, &io);
        while (answer < 0 && errno == EINTR);
        if (answer < 0) {
            outcome.systemError = errno;
            return outcome;
        }
        // The host adapter's word: the device went away, the command timed out...
        if (io.host_status != 0) {
            outcome.systemError = EIO;
            return outcome;
        }
        outcome.delivered = true;
        outcome.status = io.status;
        outcome.residue = io.resid > 0 ? uint32_t(io.resid) : 0;
        if (io.sb_len_wr > 0)
            outcome.senseValid = decodeSense(senseBytes, io.sb_len_wr, outcome.sense);
        // Sense that the adapter fetched on its own, without a check condition, still
        // means the command failed.
        if (outcome.status == 0 && outcome.senseValid && outcome.sense.key != senseNoSense &&
            outcome.sense.key != senseRecoveredError)
            outcome.status = statusCheckCondition;
        return outcome;
    }

  private:
    int fd;
};

} // namespace

std::unique_ptr<ScsiTransport> openSgTransport(int fd) {
    int version = 0;
    if (ioctl(fd, SG_GET_VERSION_NUM, &version) != 0 || version < 30000) return nullptr;
    return std::make_unique<SgTransport>(fd);
}

CommandOutcome testUnitReady(ScsiTransport& drive) {
    uint8_t cdb[6] = {0x00};
    return drive.run(cdb, sizeof cdb, DataDirection::none, nullptr, 0);
}

CommandOutcome readFormatCapacities(ScsiTransport& drive, FormatCapacities& capacities) {
    capacities = FormatCapacities();
    // UFI commands are 12 bytes long; bytes 7-8 give the room for the answer.
    uint8_t answer[252] = {};
    uint8_t cdb[12] = {0x23};
    putBe(cdb + 7, sizeof answer, 2);
    CommandOutcome outcome =
        drive.run(cdb, sizeof cdb, DataDirection::fromDrive, answer, sizeof answer);
    if (!outcome.good()) return outcome;
    //  0-2: reserved   3: the length of the descriptors that follow, 8 bytes each.
    // The first is the current or largest capacity: blocks (4), the descriptor code in
    // the low 2 bits (1 unformatted, 2 formatted, 3 no disk), block length (3). The
    // others are the capacities the drive can format the disk to: blocks (4), a reserved
    // byte, block length (3).
    size_t listBytes = std::min<size_t>(answer[3], sizeof answer - 4) / 8 * 8;
    if (listBytes < 8) {
        outcome.status = statusCheckCondition;
        outcome.senseValid = false;
        return outcome;
    }
    const uint8_t* current = answer + 4;
    capacities.current = {getBe(current, 4), getBe(current + 5, 3)};
    switch (current[4] & 0x03) {
    case 1:
        capacities.state = MediumState::unformatted;
        break;
    case 2:
        capacities.state = MediumState::formatted;
        break;
    case 3:
        capacities.state = MediumState::noDisk;
        break;
    default:
        break;
    }
    for (size_t at = 12; at < 4 + listBytes; at += 8)
        capacities.formattable.push_back({getBe(answer + at, 4), getBe(answer + at + 5, 3)});
    return outcome;
}

CommandOutcome readCapacity(ScsiTransport& drive, FormatCapacity& capacity) {
    uint8_t answer[8] = {};
    uint8_t cdb[10] = {0x25};
    CommandOutcome outcome =
        drive.run(cdb, sizeof cdb, DataDirection::fromDrive, answer, sizeof answer);
    // 0-3: the last block's address   4-7: the block length.
    if (outcome.good()) capacity = {getBe(answer, 4) + 1, getBe(answer + 4, 4)};
    return outcome;
}

CommandOutcome readWriteProtect(ScsiTransport& drive, bool& writeProtected) {
    uint8_t answer[192] = {};
    uint8_t cdb[10] = {0x5A, 0x00, 0x3F};
    putBe(cdb + 7, sizeof answer, 2);
    CommandOutcome outcome =
        drive.run(cdb, sizeof cdb, DataDirection::fromDrive, answer, sizeof answer);
    // The mode parameter header: byte 3, the device-specific parameter, has the
    // write-protect bit at its top.
    if (outcome.good()) writeProtected = (answer[3] & 0x80) != 0;
    return outcome;
}

CommandOutcome formatUnitTrack(ScsiTransport& drive, uint32_t cylinder, uint32_t head,
                               const FormatCapacity& capacity) {
    // Byte 1: format data follows (0x10), defect list format 7; byte 2 the track; bytes
    // 7-8 the length of what follows.
    uint8_t cdb[12] = {0x04, 0x17, uint8_t(cylinder)};
    uint8_t parameters[12] = {};
    putBe(cdb + 7, sizeof parameters, 2);
    // The defect list header: format options valid (0x80), no certification (0x20), one
    // track (0x10), the side in bit 0; then 8 bytes of format descriptor follow: the
    // medium's block count and block length.
    parameters[1] = uint8_t(0xB0 | (head & 1));
    putBe(parameters + 2, 8, 2);
    putBe(parameters + 4, capacity.blocks, 4);
    putBe(parameters + 9, capacity.blockLength, 3);
    return drive.run(cdb, sizeof cdb, DataDirection::toDrive, parameters, sizeof parameters);
}

CommandOutcome readBlocks(ScsiTransport& drive, uint32_t lba, uint16_t count, void* buffer) {
    uint8_t cdb[10] = {0x28};
    putBe(cdb + 2, lba, 4);
    putBe(cdb + 7, count, 2);
    CommandOutcome outcome =
        drive.run(cdb, sizeof cdb, DataDirection::fromDrive, buffer, uint32_t(count) * 512);
    // A read that came back short did not read the blocks after it.
    if (outcome.good() && outcome.residue != 0) outcome.status = statusCheckCondition;
    return outcome;
}

CommandOutcome writeBlocks(ScsiTransport& drive, uint32_t lba, uint16_t count, const void* buffer) {
    uint8_t cdb[10] = {0x2A};
    putBe(cdb + 2, lba, 4);
    putBe(cdb + 7, count, 2);
    CommandOutcome outcome = drive.run(cdb, sizeof cdb, DataDirection::toDrive,
                                       const_cast<void*>(buffer), uint32_t(count) * 512);
    if (outcome.good() && outcome.residue != 0) outcome.status = statusCheckCondition;
    return outcome;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A floppy drive emulated over a file, for tests and for trying the program without
// hardware. The file is the disk: its bytes are the sectors in order, its size the disk's
// capacity. The device string is "sim:FILE" followed by comma-separated options:
//   type=360|1200|720|1440|2880   the drive (default 1440)
//   standard                      list only the standard media, not 820 KB and 1.72 MB
//   nodisk                        no disk in the drive: every transfer fails
//   protect                       a write-protected disk: writes and formats fail
//   unformatted                   no track holds sectors until it is formatted (a missing
//                                 file is created empty); what is formatted stays so
//                                 while the program runs, until the file is empty again
//   badread=C/H/S[*N]             that sector fails to read N times (always without *N)
//   badwrite=C/H/S[*N]            the same for writing
//   removeafter=T                 the disk is taken out once a transfer goes past track T
//                                 (tracks counted from 0, cylinder by cylinder)
//   losewrites                    writes are taken and lost: the disk keeps its bytes
//   delay=MS                      every read, write and format of a track takes MS
//                                 milliseconds (at most 10000), as a real drive takes
//                                 about 200, so that a person can watch a transfer and
//                                 cancel it; 0 (the default) is instant
// Like the floppy driver, the drive keeps the last track it wrote and answers reads of it
// from there until its buffers are dropped: that is what lets a lost write "verify".
// Formatting fills a track with 0xF6. Every request lands in a journal that tests read.

#include "floppy/floppy_driver.h"

#include <cstdint>
#include <string>
#include <vector>

struct SimulatedFault {
    uint32_t cylinder = 0;
    uint32_t head = 0;
    uint32_t sector = 1;   // numbered from 1
    int32_t failures = -1; // failures still to come; -1: fails every time
    bool onWrite = false;
};

struct SimulatedDriveOptions {
    std::string file;
    uint32_t driveType = 4;
    bool standardMediaOnly = false;
    bool noDisk = false;
    bool writeProtected = false;
    bool unformatted = false;
    bool losesWrites = false;
    std::vector<SimulatedFault> faults;
    int64_t removeAfterTrack = -1;  // -1: never
    uint32_t delayMilliseconds = 0; // per read, write or format call
};

// Parses the text after "sim:"; false for a missing file name or an unknown option.
bool parseSimulatedDevice(const std::string& text, SimulatedDriveOptions& options);

enum class SimulatedRequest { Read, Write, Format, DropBuffers };

struct SimulatedOperation {
    SimulatedRequest request;
    uint32_t cylinder; // of the first sector
    uint32_t head;
    uint32_t sectorCount; // sectors per track for a format
    bool succeeded;
    bool fromBuffer = false; // a read answered from the kept track, not the disk
};

// What simulated drives were asked since the journal was last cleared, in order.
std::vector<SimulatedOperation>& simulatedDriveJournal();

class SimulatedFloppyDriver : public FloppyDriver {
  public:
    // Null when the file cannot be opened (or, for an unformatted disk, created); whyNot
    // (when given) then says why.
    static std::unique_ptr<SimulatedFloppyDriver> open(const SimulatedDriveOptions& options,
                                                       uint32_t access, Result* whyNot = nullptr);
    ~SimulatedFloppyDriver() override;

    bool listMedia(std::vector<DiskGeometry>& media) override;
    uint32_t driveType() override { return options.driveType; }
    void useLayout(uint32_t cylinders, uint32_t sectorsPerTrack, uint32_t heads) override;
    bool read(uint64_t offset, void* buffer, uint32_t length) override;
    bool write(uint64_t offset, const void* buffer, uint32_t length) override;
    bool dropBuffers() override;
    bool formatTrack(const DiskGeometry& medium, uint32_t cylinder, uint32_t head) override;

  private:
    SimulatedFloppyDriver(const SimulatedDriveOptions& options, uint32_t access, int fd);
    uint64_t diskBytes() const;
    uint32_t trackOfSector(uint64_t sector) const;
    // Whether a transfer of count sectors from the position may go ahead; journals it.
    bool transferAllowed(SimulatedRequest request, uint32_t count);
    bool faultHits(bool onWrite, uint64_t firstSector, uint32_t count);
    // Takes the time a drive takes to turn under the heads (the delay option).
    void spin() const;

    SimulatedDriveOptions options;
    uint32_t access;
    int fd;
    uint64_t position = 0;
    uint32_t layoutSectorsPerTrack = 0;
    uint32_t layoutHeads = 0;
    bool removed = false;
    // Only looked at for an unformatted disk; shared by every opening of the same file,
    // as a disk keeps its format from one use of the drive to the next.
    std::vector<bool>& formattedSectors;
    // The last write, kept as the floppy driver keeps its track buffer.
    uint64_t keptOffset = 0;
    std::vector<uint8_t> keptBytes;
};

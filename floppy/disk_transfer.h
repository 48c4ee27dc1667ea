// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The disk transfers: a whole floppy read into a volume, and a volume written to a
// floppy (formatting and verifying as asked) or compared with one, track by track.

#include "floppy/transfer_observer.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class FatVolume;
struct ReadRecord;

// Non-zero asks the running transfer to stop: set by the progress dialog's Cancel (or the
// command-line tool's interrupt signal), by an Abort answer and by the format check;
// reset when a transfer starts. Polled, never waited on.
extern std::atomic<uint32_t> stopRequested;
static_assert(std::atomic<uint32_t>::is_always_lock_free, "set from a signal handler");

// One buffer of 21 sectors serves a whole transfer; longer tracks are refused.
constexpr uint32_t trackBufferBytes = 10752;

// Read modes.
constexpr uint32_t readUsedTracks = 1; // tracks without allocated data are filled, not read
constexpr uint32_t readAllTracks = 2;
// Write modes.
constexpr uint32_t writeNothing = 0; // the compare
constexpr uint32_t writeUsedTracks = 1;
constexpr uint32_t writeAllTracks = 2;
// Verify modes.
constexpr uint32_t verifyFirstCylinders = 0; // tracks in use on cylinders 0 and 1
constexpr uint32_t verifyUsedTracks = 1;
constexpr uint32_t verifyAllTracks = 2;
// Format argument.
constexpr uint32_t formatTracks = 2;

// The drive a transfer uses: its number (0 A:, 1 B:), which the progress shows, and the
// device string behind it (a floppy device, another block device, "sim:FILE...").
struct TransferDrive {
    uint8_t number = 0;
    std::string device;
};

// How a write (or a compare) runs.
struct WriteDiskOptions {
    // Non-zero formats every track first (a write formats anyway when the disk turns out
    // unformatted).
    uint32_t format = 0;
    uint32_t writeMode = writeAllTracks; // writeNothing with format 0 only compares
    uint32_t verifyMode = verifyAllTracks;
    // Ask before overwriting a disk that holds files.
    bool checkDiskBeforeWrite = true;
    // When not null, takes the number (from 0, in the disk's order) of every sector that
    // differs from the image or cannot be read, on the tracks whose verify failed.
    std::vector<uint32_t>* damagedSectors = nullptr;
    // When not null and the write is stopped once it has begun on the tracks, takes a
    // sentence saying which tracks now hold the new image and which the disk's old data.
    std::string* stopSummary = nullptr;
    // When not null, takes those of the damaged sectors above that cannot be read at all.
    std::vector<uint32_t>* unreadableSectors = nullptr;
};

// How a read runs: the read mode, and what an archivist adds to it.
struct ReadDiskOptions {
    uint32_t readMode = readAllTracks;
    // A track whose error is ignored is read again sector by sector: its good sectors are
    // kept, and the unreadable ones are filled with the unreadable-sector pattern.
    // Without it the track is stored as the failed read left it.
    bool salvage = false;
    // When not null, notes every track's outcome and every question, and keeps the
    // state of every sector in its map. A read that is stopped then keeps what it read:
    // the volume holds the whole disk's length, the tracks never reached filled with
    // 0xF6 and left untried in the map, so that a later resume goes on from there. A read
    // stopped before any sector was read keeps nothing.
    ReadRecord* record = nullptr;
    // A row of the new-image table (image/new_image.h) whose layout is read when the
    // disk's boot sector can't be: the boot sector is then marked bad and the read goes
    // on. -1: such a disk is not read.
    int32_t layoutRowIfBootUnreadable = -1;
};

// What an unreadable sector holds in the image: this text, repeated over its 512 bytes,
// which no one takes for data and a search finds.
constexpr char unreadableSectorText[] = "QUORVANE: UNREADABLE SECTOR! ";
void fillUnreadableSector(uint8_t* sector);
bool isUnreadableSectorFill(const uint8_t* sector);

// Reads the whole floppy into the volume, which the caller has emptied, track by track.
// readAllTracks reads every track; readUsedTracks only the tracks that hold allocated data
// and the last track (which proves the disk as long as its layout), filling the rest with
// 0xF6. True when the whole disk was read; a cancelled or aborted read leaves the volume
// empty, unless options.record keeps what was read (the volume is then present, once at
// least one sector was read).
bool readDisk(FatVolume& volume, TransferObserver& observer, const TransferDrive& drive,
              uint32_t readMode);
bool readDisk(FatVolume& volume, TransferObserver& observer, const TransferDrive& drive,
              const ReadDiskOptions& options);
// Reads again, sector by sector, the sectors that the record's map does not mark read,
// into the volume, which holds the image that the map belongs to; each sector gets two
// tries and no question. What is read goes into the volume and the map, also when the
// run is stopped (the failure is then Failure::cancelled), so that nothing read is lost.
//
// The layout is the image's boot sector's; when the image has none that was read, the
// row's of the new-image table (layoutRow, -1 for none), else the one layout of that
// table the map's size fits, else the disk's. A map that ends early, or an image shorter
// than the map, is taken as it is: the rest counts as not tried. A map or an image
// longer than the layout is refused with Failure::badSectorMap. Before anything is read
// the disk must prove to be the image's: its boot sector (or, when that can't be
// compared, the first other sector read before) read again must equal the image's;
// another disk is refused with Failure::contentDiffers, naming the volume serials or
// layouts that differ; a disk that can't be read for that check, with the drive's cause.
Result resumeRead(FatVolume& volume, TransferObserver& observer, const TransferDrive& drive,
                  ReadRecord& record, int32_t layoutRow = -1);
// Writes the volume to the floppy (writeAllTracks every track, writeUsedTracks the tracks
// in use), verifying (verifyAllTracks every track, verifyUsedTracks the tracks in use,
// verifyFirstCylinders the tracks in use on cylinders 0 and 1). Never changes the volume.
// True when the operation ran to its end without being stopped. A compare with no disk to
// compare (the drive says it holds none) is refused through refuseTransfer.
bool writeDisk(FatVolume& volume, TransferObserver& observer, const TransferDrive& drive,
               const WriteDiskOptions& options);

// The verify of a write: every track it wrote with verify on (with only the tracks in use
// written, those: the others still hold the disk's old bytes, no fault of the write),
// otherwise the tracks in use on cylinders 0 and 1.
uint32_t writeVerifyMode(bool verify, bool usedTracksOnly);

// The gauge at the start of the track (cylinder, head) of a disk of cylinders x heads:
// 1 % on the first track of a 1.44 MB disk, 99 % on its last, never 100 %.
uint32_t progressPercent(uint32_t cylinder, uint32_t head, uint32_t cylinders, uint32_t heads);
// Lets events through unless a stop was asked for already.
void pumpMessages(TransferObserver& observer);

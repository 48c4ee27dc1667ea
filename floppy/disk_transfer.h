#pragma once
// The disk transfers: a whole floppy read into a volume, and a volume written to a
// floppy (formatting and verifying as asked) or compared with one, track by track.

#include "floppy/transfer_observer.h"

#include <atomic>
#include <cstdint>
#include <string>

class FatVolume;

// Non-zero asks the running transfer to stop: set by the progress dialog's Cancel (or the
// command-line tool's interrupt signal), by an Abort answer and by the format check;
// reset when a transfer starts. Polled, never waited on.
extern std::atomic<uint32_t> stopRequested;
static_assert(std::atomic<uint32_t>::is_always_lock_free, "set from a signal handler");

// One buffer of 21 sectors serves a whole transfer; longer tracks are refused.
constexpr uint32_t trackBufferBytes = 10752;

// Read modes.
constexpr uint32_t readUsedTracks = 1;  // tracks without allocated data are filled, not read
constexpr uint32_t readAllTracks = 2;
// Write modes.
constexpr uint32_t writeNothing = 0;  // the compare
constexpr uint32_t writeUsedTracks = 1;
constexpr uint32_t writeAllTracks = 2;
// Verify modes.
constexpr uint32_t verifyFirstCylinders = 0;  // tracks in use on cylinders 0 and 1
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
    uint32_t writeMode = writeAllTracks;  // writeNothing with format 0 only compares
    uint32_t verifyMode = verifyAllTracks;
    // Ask before overwriting a disk that holds files.
    bool checkDiskBeforeWrite = true;
};

// Reads the whole floppy into the volume, which the caller has emptied, track by track.
// readAllTracks reads every track; readUsedTracks only the tracks that hold allocated data,
// filling the rest with 0xF6. True when the whole disk was read; a cancelled or aborted
// read leaves the volume empty.
bool readDisk(FatVolume& volume, TransferObserver& observer, const TransferDrive& drive,
              uint32_t readMode);
// Writes the volume to the floppy (writeAllTracks every track, writeUsedTracks the tracks
// in use), verifying (verifyAllTracks every track, verifyUsedTracks the tracks in use,
// verifyFirstCylinders the tracks in use on cylinders 0 and 1). Never changes the volume.
// True when the operation ran to its end without being stopped.
bool writeDisk(FatVolume& volume, TransferObserver& observer, const TransferDrive& drive,
               const WriteDiskOptions& options);

// The gauge at the start of the track (cylinder, head) of a disk of cylinders x heads:
// 1 % on the first track of a 1.44 MB disk, 99 % on its last, never 100 %.
uint32_t progressPercent(uint32_t cylinder, uint32_t head, uint32_t cylinders, uint32_t heads);
// Lets events through unless a stop was asked for already.
void pumpMessages(TransferObserver& observer);

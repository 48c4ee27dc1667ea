#pragma once
// Shared pieces of the disk transfers (FatVolume::readDisk and FatVolume::writeDisk).

#include "floppy/transfer_observer.h"

#include <atomic>
#include <cstdint>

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

// The gauge at the start of the track (cylinder, head) of a disk of cylinders x heads:
// 1 % on the first track of a 1.44 MB disk, 99 % on its last, never 100 %.
uint32_t progressPercent(uint32_t cylinder, uint32_t head, uint32_t cylinders, uint32_t heads);
// Lets events through unless a stop was asked for already.
void pumpMessages(TransferObserver& observer);

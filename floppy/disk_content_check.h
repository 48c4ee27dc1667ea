// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a disk about to be overwritten holds anything worth asking about.

#include "floppy/floppy_device.h"

#include <cstdint>

// 1 when the disk whose first sector is bootSector may hold files: its FAT shows an
// allocated cluster (bad-cluster marks aside), its FAT cannot be read, or the disk holds
// something that is no FAT12 floppy file system. 0 for an empty FAT12 disk and for a disk
// that is freshly formatted. The device's layout is the same afterwards; its error code
// is not touched.
uint32_t diskHoldsFiles(FloppyDevice* device, const uint8_t* bootSector);

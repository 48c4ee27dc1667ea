// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The checksums of an image's bytes, all of them from offset 0: for an image saved whole,
// the same as those of its file.

#include "platform/checksum.h"

#include <optional>

class ByteStore;

// Nothing when a byte of the image can't be read.
std::optional<Checksums> imageChecksums(ByteStore& image);

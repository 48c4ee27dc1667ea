// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/image_checksums.h"

#include "image/byte_store.h"

#include <algorithm>
#include <vector>

// Feeds the image's bytes in order to one ChecksumSet, 64 KB at a time with a shorter last piece;
// a failed read gives nothing rather than partial sums.
std::optional<Checksums> imageChecksums(ByteStore& image) {
    ChecksumSet sums;
    std::vector<uint8_t> block(64 * 1024);
    for (uint32_t position = 0; position < image.size();) {
        uint32_t n = std::min<uint32_t>(image.size() - position, uint32_t(block.size()));
        if (!image.readBytes(position, n, block.data())) return std::nullopt;
        sums.update(block.data(), n);
        position += n;
    }
    return sums.finish();
}

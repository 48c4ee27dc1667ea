// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Clusters and cluster chains of a volume's data area.

#include <cstdint>
#include <optional>
#include <vector>

class FatVolume;

// length bytes of a cluster (a whole cluster when 0 or more); false for cluster 0 or 1
// or one past the image.
bool readCluster(FatVolume& volume, uint16_t cluster, void* buffer, uint32_t length);
// The same for a write, which goes through the volume's change journal.
bool writeCluster(FatVolume& volume, uint16_t cluster, const void* buffer, uint32_t length);
// The chain's bytes, or nothing when the chain is broken or leaves the image. With size 0
// the whole chain is read; otherwise exactly size bytes along it, which the chain must
// cover.
std::optional<std::vector<uint8_t>> readChain(FatVolume& volume, uint16_t start, uint32_t size = 0);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which sectors of a disk were read, which could not be, and which were never tried, kept
// in the plain-text map file format of GNU ddrescue, so that an image can be completed
// later by a run of ours or by the tools that read that format.
//
// The file: lines starting with '#' are comments. The first other line is the state of
// the run, "current_pos current_status current_pass". Each line after it is a block,
// "pos size status", with pos and size in bytes (written in hex, 0x...; decimal and
// octal read as well), the blocks in order and without gaps from position 0. The status
// of a block is '+' finished (read), '-' bad sector, '?' not tried, and, from the other
// tools, '*' not trimmed and '/' not scraped.

#include "image/result.h"

#include <cstdint>
#include <string>
#include <vector>

enum class SectorState : char {
    untried = '?',
    bad = '-',
    good = '+',
};

constexpr uint32_t mapSectorBytes = 512;

class SectorMap {
  public:
    SectorMap() = default;
    explicit SectorMap(uint32_t sectorCount, SectorState state = SectorState::untried)
        : states(sectorCount, state) {}

    uint32_t sectorCount() const { return uint32_t(states.size()); }
    SectorState state(uint32_t sector) const { return states.at(sector); }
    // Sectors past the end are left alone.
    void set(uint32_t first, uint32_t count, SectorState state);
    uint32_t count(SectorState state) const;
    // Every sector read.
    bool complete() const { return count(SectorState::good) == sectorCount(); }
    // The sectors not read, in order.
    std::vector<uint32_t> sectorsToRead() const;

    // The map file; comment lines (without their "# ") come first. finished says whether
    // the run that made it ran to its end.
    std::string mapfileText(const std::vector<std::string>& comments, bool finished) const;

  private:
    std::vector<SectorState> states;
};

// Reads a map file's text. A sector counts as read only when all of its bytes are; any
// byte of it that is bad (or only partly tried by another tool) makes it bad; otherwise a
// sector not wholly read is untried. The failure names the line that is wrong.
Result parseMapfile(const std::string& text, SectorMap& map);
Result readMapfile(const std::string& path, SectorMap& map);
// Replaces the file only once the new map is complete.
Result writeMapfile(const std::string& path, const std::string& text);

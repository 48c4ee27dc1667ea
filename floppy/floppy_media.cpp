// SPDX-License-Identifier: GPL-3.0-or-later
#include "floppy/floppy_media.h"

#include <iterator>
#include <string>

namespace {

// One table of floppy layouts answers each question here: which media a drive type takes, which
// layout has a given sector count, and what a medium is called. Lists are built by walking the
// table from top to bottom, so its row order becomes the order callers see. Rows become
// DiskGeometry records of 512-byte sectors before they leave the file.
struct MediumRow {
    uint32_t mediaType;
    uint32_t cylinders;
    uint32_t heads;
    uint32_t sectorsPerTrack;
    const char* name;
};

// In ascending capacity.
constexpr MediumRow mediumRows[] = {
    {F5_160_512, 40, 1, 8, "160 KB"},     {F5_180_512, 40, 1, 9, "180 KB"},
    {F5_320_512, 40, 2, 8, "320 KB"},     {F5_360_512, 40, 2, 9, "360 KB"},
    {F3_720_512, 80, 2, 9, "720 KB"},     {F3_820_512, 82, 2, 10, "820 KB"},
    {F5_1Pt2_512, 80, 2, 15, "1.2 MB"},   {F3_1Pt44_512, 80, 2, 18, "1.44 MB"},
    {F3_1Pt72_512, 82, 2, 21, "1.72 MB"}, {F3_2Pt88_512, 80, 2, 36, "2.88 MB"},
};

// Each larger type adds its own medium to those of the next smaller type of the same size, by
// recursion: 2.88 MB asks 1.44 MB, which asks 720 KB. An unknown type takes nothing, so its list
// comes out empty.
bool driveTakes(uint32_t driveType, uint32_t mediaType, bool extendedLayouts) {
    switch (driveType) {
    case driveType360:
        return mediaType == F5_160_512 || mediaType == F5_180_512 || mediaType == F5_320_512 ||
               mediaType == F5_360_512;
    case driveType1200:
        return driveTakes(driveType360, mediaType, extendedLayouts) || mediaType == F5_1Pt2_512;
    case driveType720:
        return mediaType == F3_720_512 || (extendedLayouts && mediaType == F3_820_512);
    case driveType1440:
        return driveTakes(driveType720, mediaType, extendedLayouts) || mediaType == F3_1Pt44_512 ||
               (extendedLayouts && mediaType == F3_1Pt72_512);
    case driveType2880:
        return driveTakes(driveType1440, mediaType, extendedLayouts) || mediaType == F3_2Pt88_512;
    default:
        return false;
    }
}

DiskGeometry geometryOf(const MediumRow& row) {
    DiskGeometry g;
    g.cylinders = row.cylinders;
    g.mediaType = row.mediaType;
    g.tracksPerCylinder = row.heads;
    g.sectorsPerTrack = row.sectorsPerTrack;
    g.bytesPerSector = 512;
    return g;
}

} // namespace

std::vector<DiskGeometry> allMedia() {
    std::vector<DiskGeometry> media;
    for (const MediumRow& row : mediumRows)
        media.push_back(geometryOf(row));
    return media;
}

std::vector<DiskGeometry> mediaForDriveType(uint32_t driveType, bool extendedLayouts) {
    std::vector<DiskGeometry> media;
    for (const MediumRow& row : mediumRows)
        if (driveTakes(driveType, row.mediaType, extendedLayouts)) media.push_back(geometryOf(row));
    return media;
}

// Only an exact product matches: 2880 sectors is 80 * 2 * 18, the 1.44 MB row. No two rows share a
// product, so row order does not matter here; without a match, medium stays untouched.
bool mediumOfSectors(uint64_t sectors, DiskGeometry& medium) {
    for (const MediumRow& row : mediumRows) {
        if (uint64_t(row.cylinders) * row.heads * row.sectorsPerTrack != sectors) continue;
        medium = geometryOf(row);
        return true;
    }
    return false;
}

std::string mediumName(const DiskGeometry& medium) {
    for (const MediumRow& row : mediumRows)
        if (row.mediaType == medium.mediaType) return row.name;
    // A type outside the table is named by its size, rounded down to whole KB.
    return std::to_string(mediumBytes(medium) / 1024) + " KB";
}

std::string mediaListText(const std::vector<DiskGeometry>& media) {
    if (media.empty()) return "none";
    std::string text;
    for (size_t i = 0; i < media.size(); ++i) {
        // The last name gets " and " before it, the ones between get a comma; two names are joined
        // by " and " alone.
        if (i > 0) text += i + 1 == media.size() ? " and " : ", ";
        text += mediumName(media[i]);
    }
    return text;
}

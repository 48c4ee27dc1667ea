/*
 * Holds one table of layouts and filters it by drive type. Both list functions walk the table from
 * top to bottom, so its row order is the order callers get.
 */
#include "floppy/floppy_media.h"

#include <iterator>

namespace {

struct MediumRow {
    uint32_t mediaType;
    uint32_t cylinders;
    uint32_t heads;
    uint32_t sectorsPerTrack;
};

// In ascending capacity.
constexpr MediumRow mediumRows[] = {
    {F5_160_512, 40, 1, 8},    {F5_180_512, 40, 1, 9},    {F5_320_512, 40, 2, 8},
    {F5_360_512, 40, 2, 9},    {F3_720_512, 80, 2, 9},    {F3_820_512, 82, 2, 10},
    {F5_1Pt2_512, 80, 2, 15},  {F3_1Pt44_512, 80, 2, 18}, {F3_1Pt72_512, 82, 2, 21},
    {F3_2Pt88_512, 80, 2, 36},
};

// The higher types of a family take over the lower one's media by recursion: type 5 with
// extendedLayouts takes 720 KB, 820 KB, 1.44 MB, 1.72 MB and 2.88 MB, and without it the 820 KB
// and 1.72 MB rows drop out. The 5.25-inch and 3.5-inch chains never meet.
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
    // Type 0 and unknown numbers take nothing, so their media list comes out empty.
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
    // setFloppyGeometry matches only media with 512-byte sectors.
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

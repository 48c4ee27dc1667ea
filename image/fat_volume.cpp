#include "image/fat_volume.h"

FatVolume::~FatVolume() { FatVolume::clear(); }

void FatVolume::init() {
    fatLoaded = 0;
    treeLoaded = 0;
    fat = nullptr;
    fatEntryCount = 0;
    rootNodes = nullptr;
    currentNodes = nullptr;
    rootCount = 0;
    currentCount = 0;
    imageSize = 0;
    clusterCount = 0;
    fatBytes = 0;
    fatOffset = 0;
    fatCount = 0;
    clusterBytes = 0;
    rootEntryCount = 0;
    dataClusterCount = 0;
    dataOffset = 0;
    rootOffset = 0;
    bootSector = BootSector();
    currentPath.clear();
    pathStarts.clear();
    endChange();
}

void FatVolume::clear() {
    delete[] fat;
    if (rootNodes) freeTree(rootNodes, rootCount);
    FatVolume::init();
}

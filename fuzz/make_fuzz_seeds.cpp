// Writes the first inputs of the fuzz targets into a folder, one subfolder a target:
// small images the core makes itself (saved cut after their last data, as the program
// saves them), settings files, and entry names.
// Usage: make_fuzz_seeds FOLDER

#include "image/fat_volume.h"
#include "image/image_file.h"
#include "image/memory_image.h"

#include "fuzz_support.h"
#include "image/directory_create.h"
#include "image/inject.h"
#include "image/new_image.h"
#include "image/volume_label.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {

std::string folder;

void writeSeed(const std::string& target, const std::string& name, const std::string& bytes) {
    ::mkdir((folder + "/" + target).c_str(), 0700);
    writeWholeFile(folder + "/" + target + "/" + name,
                   reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool enter(FatVolume& image, const char* displayName) {
    for (const FileEntry& record : image.fileList(sortNone))
        if (std::strcmp(record.displayName, displayName) == 0)
            return image.enterDirectory(record.nodeIndex);
    return false;
}

void inject(FatVolume& image, const std::string& name, size_t length) {
    std::string bytes;
    for (size_t i = 0; i < length; ++i)
        bytes += char('a' + i % 26);
    const std::string path = fuzzScratchFolder() + "/" + name;
    writeWholeFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    FUZZ_CHECK(injectFile(image, path), name);
}

// A label, files in the root, a directory with a file and a directory inside.
void writeImageSeed(uint32_t row, const std::string& name) {
    MemoryImage image;
    FUZZ_CHECK(newImage(image, row), name);
    FUZZ_CHECK(setLabel(image, "FUZZ SEED"), name);
    inject(image, "readme.txt", 300);
    inject(image, "data.bin", 3000);
    FUZZ_CHECK(makeDirectory(image, "DOCS"), name);
    FUZZ_CHECK(enter(image, "docs"), name);
    inject(image, "notes.txt", 700);
    FUZZ_CHECK(makeDirectory(image, "OLD"), name);
    FUZZ_CHECK(enter(image, "old"), name);
    inject(image, "empty.txt", 0);
    const std::string path = folder + "/fuzz_image/" + name;
    ::mkdir((folder + "/fuzz_image").c_str(), 0700);
    FUZZ_CHECK(saveImageFile(image, path, 1), name);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
        return 2;
    }
    folder = argv[1];
    ::mkdir(folder.c_str(), 0700);

    // 160 KB (one cluster a sector), 720 KB (two sectors a cluster), 1.44 MB.
    writeImageSeed(0, "160k.img");
    writeImageSeed(8, "720k.img");
    writeImageSeed(13, "1440k.img");

    writeSeed("fuzz_ini", "settings.ini",
              "[Settings]\r\nUSECTL3D=TRUE\r\nOVERWRITEEXTRACT=FALSE\r\nHEIGHTFONT=-13\r\n"
              "FONT=Courier\r\nPATHEXTRACT=/home/user/extract/\r\nMETHEXTR=CREATE\r\n");
    writeSeed("fuzz_ini", "sections.ini",
              "; comment\n[First]\nKey = value one \n\n[ fuzz ]\nkey=\nOther=2\n[First]\nMore=x\n");

    writeSeed("fuzz_host_names", "plain", "README  TXT");
    writeSeed("fuzz_host_names", "dots", "..         ");
    writeSeed("fuzz_host_names", "slash", "A/B     C/D");
    writeSeed("fuzz_host_names", "held-e5",
              "\x05"
              "ABC    \x01\x7f\x80");
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as an image in memory, the way the catalogue meets an archive's member: load
// them, check the volume and summarise it with every file's checksum. A load may fail;
// the check may find anything; nothing may crash, hang or read outside the image.

#include "fuzz_support.h"

#include "image/image_file.h"
#include "image/image_summary.h"
#include "image/memory_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryImage image;
    if (!readImageBytes(image, data, size)) {
        FUZZ_CHECK(!image.isPresent(), "a failed load left an image");
        return 0;
    }
    ImageSummary summary;
    if (!summarizeImage(image, true, summary)) return 0;
    FUZZ_CHECK(summary.fileRecords.size() == summary.files, "a file walked but not recorded");
    FUZZ_CHECK(summary.bytesFree <= image.size(), "more free bytes than the image holds");
    for (const Finding& finding : summary.findings)
        FUZZ_CHECK(!finding.subject.empty() && !finding.detail.empty(), "a finding without words");
    for (const FileSummary& file : summary.fileRecords)
        FUZZ_CHECK(!file.sha256 || file.sha256->size() == 64, "a checksum of another length");
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The sector map file: any text parsed; a map that parses is written again (with a
// comment of the input's) and parses to the same sectors, and its text is then stable:
// written again it is the same. Written to a file and read from it, it is the same too.
//
// The input: one byte (bit 0: the run finished), the comment, then the map's text.

#include "floppy/sector_map.h"

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const bool finished = input.byte() & 1;
    const std::string comment = input.text(64);
    const std::vector<uint8_t> rest = input.rest();
    const std::string text(rest.begin(), rest.end());

    SectorMap map;
    if (!parseMapfile(text, map)) return 0;
    FUZZ_CHECK(map.sectorCount() > 0, "a map of no sectors");
    const uint32_t good = map.count(SectorState::good);
    FUZZ_CHECK(good + map.sectorsToRead().size() == map.sectorCount(), "sectors lost in counting");
    FUZZ_CHECK(map.complete() == (good == map.sectorCount()), "complete() is off");

    const std::string written = map.mapfileText({comment}, finished);
    SectorMap again;
    Result parsed = parseMapfile(written, again);
    FUZZ_CHECK(parsed, "a written map doesn't parse: " + failureText(parsed));
    checkSameSectors(map, again, "written and parsed");
    FUZZ_CHECK(again.mapfileText({comment}, finished) == written, "the written text is unstable");

    const std::string path = fuzzScratchFolder() + "/fuzz.map";
    Result saved = writeMapfile(path, written);
    FUZZ_CHECK(saved, "the map can't be written: " + failureText(saved));
    SectorMap fromFile;
    Result read = readMapfile(path, fromFile);
    FUZZ_CHECK(read, "the written map can't be read: " + failureText(read));
    checkSameSectors(map, fromFile, "saved and read");
    return 0;
}

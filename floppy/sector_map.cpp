// SPDX-License-Identifier: GPL-3.0-or-later
#include "floppy/sector_map.h"

#include "platform/host_file.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <sstream>

// Holds one state per sector and converts the whole map to and from a text of blocks, given as
// byte position, byte size and a status character. Going out, mapfileText merges runs of equal
// sectors and writeMapfile stores the text. Coming in, readMapfile loads the file and parseMapfile
// checks the blocks and reduces them to sectors, after which sectorsToRead lists what a further
// read has to fetch. The SectorState values are written out directly as status characters, so they
// must stay ones the parser accepts.
void SectorMap::set(uint32_t first, uint32_t count, SectorState state) {
    // The sum is made in 64 bits so that it cannot wrap, and sectors past the end are ignored: on
    // a map of 2880, first 2870 and count 20 sets 2870 to 2879.
    for (uint64_t s = first; s < uint64_t(first) + count && s < states.size(); ++s)
        states[s] = state;
}

uint32_t SectorMap::count(SectorState state) const {
    return uint32_t(std::count(states.begin(), states.end(), state));
}

// Bad sectors are listed along with untried ones, in ascending order, so they get another attempt.
std::vector<uint32_t> SectorMap::sectorsToRead() const {
    std::vector<uint32_t> sectors;
    for (uint32_t s = 0; s < states.size(); ++s)
        if (states[s] != SectorState::good) sectors.push_back(s);
    return sectors;
}

std::string SectorMap::mapfileText(const std::vector<std::string>& comments, bool finished) const {
    std::string text;
    // A line break in a comment (an image's path may hold one) starts another comment
    // line, never a line of the map.
    for (const std::string& comment : comments)
        for (size_t start = 0;;) {
            size_t end = comment.find_first_of("\r\n", start);
            // For the last piece end is npos, and substr cuts the huge length down to what
            // remains. An empty comment still gives a "# " line.
            text += "# " + comment.substr(start, end - start) + "\n";
            if (end == std::string::npos) break;
            start = end + 1;
        }
    char line[80];
    text += "# current_pos  current_status  current_pass\n";
    // Position and pass are fixed; just the status varies. parseMapfile checks the form of this
    // line but takes nothing from it.
    std::snprintf(line, sizeof line, "0x%08" PRIX64 "     %c               1\n", uint64_t(0),
                  finished ? '+' : '?');
    text += line;
    text += "#      pos        size  status\n";
    // Runs of one state make one block each.
    for (uint32_t start = 0; start < states.size();) {
        // The first comparison is of a sector with itself, so end moves at least one on and the
        // outer loop finishes. Three good, one bad and two good sectors give blocks of 3, 1 and 2
        // sectors, each starting where the one before ended, as parseMapfile demands.
        uint32_t end = start;
        while (end < states.size() && states[end] == states[start])
            ++end;
        std::snprintf(line, sizeof line, "0x%08" PRIX64 "  0x%08" PRIX64 "  %c\n",
                      uint64_t(start) * mapSectorBytes, uint64_t(end - start) * mapSectorBytes,
                      char(states[start]));
        text += line;
        start = end;
    }
    return text;
}

namespace {

bool parseNumber(const std::string& word, uint64_t& value) {
    // strtoull would accept "-1" and wrap it to a huge value, so signs are refused first.
    if (word.empty() || word[0] == '-' || word[0] == '+') return false;
    // strtoull sets errno on overflow but does not clear it on success, so an old error would look
    // like a new one.
    errno = 0;
    char* end = nullptr;
    // Base 0 takes hexadecimal with 0x, octal with a leading 0, and decimal: "010" is 8. The check
    // on end refuses trailing characters, as in "12x".
    value = std::strtoull(word.c_str(), &end, 0);
    return errno == 0 && end && *end == 0;
}

// How bad a block's status is for the sectors it touches: bad beats untried beats read.
int severity(char status) {
    switch (status) {
    case '+':
        return 0;
    case '?':
        return 1;
    default:
        return 2; // '-', '*', '/'
    }
}

} // namespace

// Works in two passes: the lines are first checked and gathered as blocks in bytes, then the
// blocks are reduced to sectors. The caller's map is assigned at the very end, so a refused text
// leaves it as it was.
Result parseMapfile(const std::string& text, SectorMap& result) {
    // Far more than any floppy; a larger map is no map of ours.
    constexpr uint64_t largestDisk = 64ull * 1024 * 1024;
    std::istringstream lines(text);
    std::string line;
    uint32_t lineNumber = 0;
    bool stateSeen = false;
    uint64_t expectedPos = 0;
    struct Block {
        uint64_t pos, size;
        char status;
    };
    std::vector<Block> blocks;
    auto wrong = [&](const std::string& why) {
        return Result(Failure::badSectorMap, "line " + std::to_string(lineNumber) + ": " + why);
    };
    while (std::getline(lines, line)) {
        // Comments and blank lines count too, so the number in a message matches the line in the
        // file.
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream words(line);
        std::string a, b, c, extra;
        // Missing words stay empty and fail the checks below; a fourth word lands in extra and is
        // refused.
        words >> a >> b >> c >> extra;
        if (!stateSeen) {
            // current_pos current_status [current_pass]: the other tools' bookkeeping.
            uint64_t pos;
            if (!parseNumber(a, pos) || b.size() != 1 || !extra.empty())
                return wrong("the state line should read \"pos status pass\"");
            stateSeen = true;
            continue;
        }
        uint64_t pos, size;
        if (!parseNumber(a, pos) || !parseNumber(b, size) || c.size() != 1 || !extra.empty()) {
            // A last line cut short, without its line end: a run that was interrupted
            // while writing its map. What it would have said counts as not tried.
            if (lines.eof() && text.back() != '\n') break;
            return wrong("a block should read \"pos size status\"");
        }
        if (std::string("+-?*/").find(c[0]) == std::string::npos)
            return wrong(std::string("unknown status '") + c + "'");
        // The first block must start at 0 and the others where the last one ended, so no sector is
        // left without a status and expectedPos ends as the size covered.
        if (pos != expectedPos) return wrong("the blocks leave a gap or overlap");
        // size is tested by itself first; as pos is already within the limit, the sum then cannot
        // overflow. The limit also bounds the vector allocated below.
        if (size == 0 || size > largestDisk || pos + size > largestDisk)
            return wrong("the block is empty or larger than any disk");
        blocks.push_back({pos, size, c[0]});
        expectedPos = pos + size;
    }
    if (blocks.empty()) return Result(Failure::badSectorMap, "it lists no blocks");

    // Rounded up, so a last sector covered in part still gets an entry.
    uint64_t sectors = (expectedPos + mapSectorBytes - 1) / mapSectorBytes;
    std::vector<int> worst(sectors, 0);
    // Blocks need not start or end on a sector boundary. When a '+' block ends inside sector 5 and
    // a '-' block goes on from there, sector 5 gets the larger of 0 and 2 and becomes bad.
    for (const Block& block : blocks)
        for (uint64_t s = block.pos / mapSectorBytes; s * mapSectorBytes < block.pos + block.size;
             ++s)
            worst[s] = std::max(worst[s], severity(block.status));
    SectorMap map(uint32_t(sectors), SectorState::good);
    for (uint32_t s = 0; s < sectors; ++s)
        if (worst[s]) map.set(s, 1, worst[s] == 1 ? SectorState::untried : SectorState::bad);
    // A last sector only partly covered was never read whole.
    if (expectedPos % mapSectorBytes && map.state(uint32_t(sectors - 1)) == SectorState::good)
        map.set(uint32_t(sectors - 1), 1, SectorState::untried);
    result = std::move(map);
    return Result::ok();
}

Result readMapfile(const std::string& path, SectorMap& map) {
    HostFileReader file(path);
    if (!file.isOpen()) return Result(Failure::hostReadFailed, path + ": " + file.failure());
    std::string text;
    char chunk[4096];
    for (;;) {
        ssize_t got = file.read(chunk, sizeof chunk);
        if (got < 0) return Result(Failure::hostReadFailed, path);
        if (got == 0) break;
        text.append(chunk, size_t(got));
        // Checked after every chunk, so a huge file is given up early instead of being loaded
        // whole.
        if (text.size() > 16 * 1024 * 1024) return Result(Failure::badSectorMap, "too large");
    }
    return parseMapfile(text, map);
}

Result writeMapfile(const std::string& path, const std::string& text) {
    AtomicFileWriter file(path, newFileWriteOptions());
    // Commit comes last, so a failed write does not replace an earlier map with a partial one.
    if (!file.isOpen() || !file.write(text.data(), text.size()) || !file.commit())
        return Result(Failure::hostWriteFailed, path + ": " + file.failure());
    return Result::ok();
}

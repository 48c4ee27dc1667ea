// SPDX-License-Identifier: GPL-3.0-or-later
#include "floppy/simulated_floppy_driver.h"

#include "floppy/floppy_media.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Turns a device string into drive options and carries out floppy requests against an ordinary
// file. Reads and writes first set the position, then go through one gate that picks the first
// reason to refuse, uses up injected faults and journals the request; only then are bytes moved.
// Formatting makes its own checks, because it may write where the file has no sectors yet. The
// journal and the record of formatted sectors are static, so they outlive each driver object and
// are shared between them without locking.
constexpr uint32_t sectorBytes = 512;
// Longer than any real drive takes for a track, by far: a typing slip must not make the
// program look hung for minutes.
constexpr uint32_t longestDelayMilliseconds = 10000;

// Accepts only text that is a decimal number from end to end: from_chars takes no sign or leading
// space for an unsigned type, reports overflow as an error, and the end check refuses leftovers
// such as "12x".
bool parseNumber(const std::string& text, uint32_t& value) {
    if (text.empty()) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// "C/H/S" or "C/H/S*N".
bool parseFault(const std::string& text, bool onWrite, SimulatedFault& fault) {
    // "5/1/3*2" gives cylinder 5, head 1, sector 3 and two failures. The fault may be partly
    // filled when this returns false, so the caller keeps it only on success.
    std::string place = text;
    fault.onWrite = onWrite;
    fault.failures = -1;
    size_t star = text.find('*');
    if (star != std::string::npos) {
        place = text.substr(0, star);
        uint32_t times = 0;
        // The count goes into an int32_t where -1 means endless and 0 means used up, so zero and
        // anything above INT32_MAX are refused before the cast.
        if (!parseNumber(text.substr(star + 1), times) || times == 0 || times > INT32_MAX)
            return false;
        fault.failures = int32_t(times);
    }
    size_t first = place.find('/');
    // Without a first slash the second search is skipped, since npos + 1 would wrap to 0; npos
    // then carries over to the check below.
    size_t second = first == std::string::npos ? first : place.find('/', first + 1);
    if (second == std::string::npos) return false;
    // Sectors count from 1, and faultHits subtracts 1 from an unsigned number, so sector 0 must
    // not get through.
    return parseNumber(place.substr(0, first), fault.cylinder) &&
           parseNumber(place.substr(first + 1, second - first - 1), fault.head) &&
           parseNumber(place.substr(second + 1), fault.sector) && fault.sector >= 1;
}

// The parser uses the result as a condition, so refusing other capacities depends on driveTypeNone
// being 0.
uint32_t driveTypeOfCapacity(uint32_t kilobytes) {
    switch (kilobytes) {
    case 360:
        return driveType360;
    case 1200:
        return driveType1200;
    case 720:
        return driveType720;
    case 1440:
        return driveType1440;
    case 2880:
        return driveType2880;
    default:
        return driveTypeNone;
    }
}

// The sectors formatted so far on each unformatted disk, by its file.
std::vector<bool>& formattedSectorsOf(const std::string& file) {
    // Drivers hold a reference to their entry for as long as they live. That works because a
    // std::map does not move its elements when others are added; a container that relocates them
    // would leave the references dangling. The key is the path as spelled in the options.
    static std::map<std::string, std::vector<bool>> disks;
    return disks[file];
}

// The highest cylinder count a drive of that type can step to.
uint32_t driveCylinders(uint32_t driveType) { return driveType == driveType360 ? 42 : 84; }

} // namespace

bool parseSimulatedDevice(const std::string& text, SimulatedDriveOptions& options) {
    // Starts from the defaults so nothing is left over from an earlier parse. After a false return
    // the options may be half filled.
    options = SimulatedDriveOptions{};
    size_t start = 0;
    bool first = true;
    // With <=, a trailing comma still yields one last, empty item, which matches no option and is
    // refused. An empty text runs the loop once and leaves the file name empty, which the final
    // check refuses.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        std::string item = text.substr(start, comma - start);
        start = comma + 1;
        if (first) {
            options.file = item;
            first = false;
            continue;
        }
        size_t equals = item.find('=');
        // Without an equals sign the key is the whole item and the value is empty, so "delay"
        // alone fails in parseNumber. A repeated option overrides the earlier one, except that
        // faults add up.
        std::string key = item.substr(0, equals);
        std::string value = equals == std::string::npos ? std::string() : item.substr(equals + 1);
        uint32_t number = 0;
        SimulatedFault fault;
        if (key == "type" && parseNumber(value, number) && driveTypeOfCapacity(number))
            options.driveType = driveTypeOfCapacity(number);
        else if (item == "standard")
            options.standardMediaOnly = true;
        else if (item == "nodisk")
            options.noDisk = true;
        else if (item == "protect")
            options.writeProtected = true;
        else if (item == "unformatted")
            options.unformatted = true;
        else if (item == "losewrites")
            options.losesWrites = true;
        else if ((key == "badread" || key == "badwrite") &&
                 parseFault(value, key == "badwrite", fault))
            options.faults.push_back(fault);
        else if (key == "removeafter" && parseNumber(value, number))
            options.removeAfterTrack = number;
        else if (key == "delay" && parseNumber(value, number) && number <= longestDelayMilliseconds)
            options.delayMilliseconds = number;
        else
            return false;
    }
    return !options.file.empty();
}

std::vector<SimulatedOperation>& simulatedDriveJournal() {
    static std::vector<SimulatedOperation> journal;
    return journal;
}

std::unique_ptr<SimulatedFloppyDriver>
SimulatedFloppyDriver::open(const SimulatedDriveOptions& options, uint32_t access, Result* whyNot) {
    int fd = -1;
    if (!options.noDisk) {
        // A protected disk is opened read-only even when writing was asked for. Opening still
        // succeeds; the refusal comes with the first write or format.
        bool writable = (access & driveAccessWrite) && !options.writeProtected;
        int flags = (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK; // a FIFO: no wait
        if (options.unformatted) flags |= O_CREAT; // a blank disk may be a new file
        fd = ::open(options.file.c_str(), flags, 0666);
        if (fd < 0) {
            // Saved at once, because building the message may change errno.
            int error = errno;
            if (whyNot)
                *whyNot = Result(Failure::driveNotOpened,
                                 "its file " + options.file +
                                     (error == ENOENT ? std::string(" does not exist")
                                                      : ": " + std::string(std::strerror(error))));
            return nullptr;
        }
        struct stat status;
        // The size serves as the disk's capacity and transfers go to offsets, which needs a
        // regular file.
        if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(fd);
            if (whyNot)
                *whyNot = Result(Failure::driveNotOpened,
                                 "its file " + options.file + " is not a regular file");
            return nullptr;
        }
    }
    // With nodisk the driver is still created, holding fd -1, and its transfers then fail with
    // noDisk. The constructor is private, so make_unique could not call it.
    return std::unique_ptr<SimulatedFloppyDriver>(new SimulatedFloppyDriver(options, access, fd));
}

SimulatedFloppyDriver::SimulatedFloppyDriver(const SimulatedDriveOptions& options, uint32_t access,
                                             int fd)
    : options(options), access(access), fd(fd), formattedSectors(formattedSectorsOf(options.file)) {
    // An empty file is a blank disk, whatever was formatted on an earlier one.
    if (diskBytes() == 0) formattedSectors.clear();
    // Until told a layout, the disk is addressed in the layout its size gives, or in the
    // 1.44 MB one for a size no medium has.
    layoutSectorsPerTrack = 18;
    layoutHeads = 2;
    uint64_t bytes = diskBytes();
    for (const DiskGeometry& medium : allMedia()) {
        if (mediumBytes(medium) != bytes) continue;
        layoutSectorsPerTrack = medium.sectorsPerTrack;
        layoutHeads = medium.tracksPerCylinder;
    }
}

SimulatedFloppyDriver::~SimulatedFloppyDriver() {
    if (fd >= 0) ::close(fd);
}

// Asked of the file each time rather than remembered, since formatting can make it grow. No disk
// or a failed fstat counts as size 0.
uint64_t SimulatedFloppyDriver::diskBytes() const {
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0) return 0;
    return uint64_t(status.st_size);
}

bool SimulatedFloppyDriver::listMedia(std::vector<DiskGeometry>& media) {
    media = mediaForDriveType(options.driveType, !options.standardMediaOnly);
    return true;
}

void SimulatedFloppyDriver::useLayout(uint32_t cylinders, uint32_t sectorsPerTrack,
                                      uint32_t heads) {
    // Both values are used as divisors later, so a zero leaves the former layout in place. The
    // cylinder count has no part in the addressing.
    if (sectorsPerTrack == 0 || heads == 0) return;
    layoutSectorsPerTrack = sectorsPerTrack;
    layoutHeads = heads;
}

uint32_t SimulatedFloppyDriver::trackOfSector(uint64_t sector) const {
    return uint32_t(sector / layoutSectorsPerTrack);
}

// Every fault inside the range is counted down, not just the first, so one transfer uses up one
// failure of each. With 18 sectors and 2 heads, fault 1/0/5 is sector (1 * 2 + 0) * 18 + 5 - 1 =
// 40, which a transfer of sectors 36 to 53 hits.
bool SimulatedFloppyDriver::faultHits(bool onWrite, uint64_t firstSector, uint32_t count) {
    bool hit = false;
    for (SimulatedFault& fault : options.faults) {
        if (fault.onWrite != onWrite) continue;
        uint64_t sector =
            (uint64_t(fault.cylinder) * layoutHeads + fault.head) * layoutSectorsPerTrack +
            fault.sector - 1;
        if (sector < firstSector || sector >= firstSector + count) continue;
        if (fault.failures == 0) continue; // has run out
        hit = true;
        if (fault.failures > 0) --fault.failures;
    }
    return hit;
}

// Needs position to be set already. cause converts to true while nothing has gone wrong, which is
// why each later check starts by testing it.
bool SimulatedFloppyDriver::transferAllowed(SimulatedRequest request, uint32_t count) {
    uint64_t firstSector = position / sectorBytes;
    uint32_t track = trackOfSector(firstSector);
    uint32_t lastTrack = count ? trackOfSector(firstSector + count - 1) : track;
    bool writing = request == SimulatedRequest::Write;
    // With removeafter=3, a transfer that touches track 4 takes the disk out and fails itself. The
    // flag is not cleared again, so later transfers fail even on track 0.
    if (options.removeAfterTrack >= 0 && lastTrack > uint64_t(options.removeAfterTrack))
        removed = true;

    // The first cause that holds, in the order a real drive finds them.
    Result cause;
    if (fd < 0 || removed)
        cause = Result(Failure::noDisk);
    else if (access == driveAccessQuery)
        cause = Result(Failure::driveFailed, "the drive was opened only to list its media");
    else if (writing && (!(access & driveAccessWrite) || options.writeProtected))
        cause = Result(Failure::writeProtected);
    // A blank disk has no sectors to find, wherever they are looked for.
    for (uint64_t s = firstSector; cause && options.unformatted && s < firstSector + count; ++s)
        if (s >= formattedSectors.size() || !formattedSectors[s])
            cause = Result(Failure::notFormatted);
    if (cause && (position % sectorBytes != 0 || count == 0 ||
                  (firstSector + count) * sectorBytes > diskBytes()))
        cause = Result(Failure::mediumError, "past the end of the disk");
    // Comes last because faultHits uses up failures: a transfer refused for another reason must
    // not spend one.
    if (cause && faultHits(writing, firstSector, count)) cause = Result(Failure::mediumError);

    bool allowed = bool(cause);
    if (!allowed) failed(cause);
    // Refused requests are journaled too. With 2 heads, track 37 is recorded as cylinder 18, head
    // 1.
    simulatedDriveJournal().push_back(
        {request, track / layoutHeads, track % layoutHeads, count, allowed});
    return allowed;
}

void SimulatedFloppyDriver::spin() const {
    if (options.delayMilliseconds)
        std::this_thread::sleep_for(std::chrono::milliseconds(options.delayMilliseconds));
}

bool SimulatedFloppyDriver::read(uint64_t offset, void* buffer, uint32_t length) {
    spin();
    position = offset;
    if (length % sectorBytes != 0) return failed(Result(Failure::driveFailed, "partial sector"));
    if (!transferAllowed(SimulatedRequest::Read, length / sectorBytes)) return false;
    // The kept bytes answer only a read with the same offset and length as the last write; any
    // other read goes to the file. As this follows the gate, read faults hit buffered reads as
    // well.
    if (position == keptOffset && length == keptBytes.size()) {
        std::memcpy(buffer, keptBytes.data(), length);
        simulatedDriveJournal().back().fromBuffer = true;
    } else if (pread(fd, buffer, length, off_t(position)) != ssize_t(length)) {
        return failed(Result(Failure::driveFailed, std::strerror(errno)));
    }
    position += length;
    return true;
}

bool SimulatedFloppyDriver::write(uint64_t offset, const void* buffer, uint32_t length) {
    spin();
    position = offset;
    if (length % sectorBytes != 0) return failed(Result(Failure::driveFailed, "partial sector"));
    if (!transferAllowed(SimulatedRequest::Write, length / sectorBytes)) return false;
    // The gate has kept the range within the file's size, so a write does not extend the disk;
    // only formatting does.
    if (!options.losesWrites && pwrite(fd, buffer, length, off_t(position)) != ssize_t(length))
        return failed(Result(Failure::driveFailed, std::strerror(errno)));
    auto bytes = static_cast<const uint8_t*>(buffer);
    // Kept even when the write was lost, so that reading it back matches until the buffers are
    // dropped.
    keptOffset = position;
    keptBytes.assign(bytes, bytes + length);
    position += length;
    return true;
}

bool SimulatedFloppyDriver::dropBuffers() {
    // An empty buffer matches no read, because the gate refuses zero-length transfers.
    keptBytes.clear();
    simulatedDriveJournal().push_back({SimulatedRequest::DropBuffers, 0, 0, 0, true});
    return true;
}

// Tracks are placed by the medium passed in, not by the layout set with useLayout, and badread and
// badwrite faults are not consulted.
bool SimulatedFloppyDriver::formatTrack(const DiskGeometry& medium, uint32_t cylinder,
                                        uint32_t head) {
    spin();
    uint32_t heads = medium.tracksPerCylinder;
    uint32_t sectors = medium.sectorsPerTrack;
    uint64_t track = uint64_t(cylinder) * heads + head;
    if (options.removeAfterTrack >= 0 && track > uint64_t(options.removeAfterTrack)) removed = true;
    Result cause;
    if (fd < 0 || removed)
        cause = Result(Failure::noDisk);
    else if (!(access & driveAccessWrite) || options.writeProtected)
        cause = Result(Failure::writeProtected);
    else if (heads == 0 || sectors == 0 || head >= heads ||
             cylinder >= driveCylinders(options.driveType))
        cause = Result(Failure::driveFailed, "the drive cannot reach that track");
    bool allowed = bool(cause);
    if (!allowed) failed(cause);
    // Dropped even when the format is refused, so later reads come from the file.
    keptBytes.clear();
    if (allowed && !options.losesWrites) {
        std::vector<uint8_t> filled(size_t(sectors) * sectorBytes, 0xF6);
        // For cylinder 1, head 0 with 2 heads and 18 sectors, track 2 starts at 2 * 18 * 512 =
        // 18432 and 9216 bytes are written. Past the end of the file this makes the disk larger.
        off_t offset = off_t(track * sectors * sectorBytes);
        allowed = pwrite(fd, filled.data(), filled.size(), offset) == ssize_t(filled.size());
        if (!allowed) failed(Result(Failure::driveFailed, std::strerror(errno)));
    }
    if (allowed) {
        if (options.unformatted) {
            uint64_t end = (track + 1) * sectors;
            // Only ever grows, so marks of other tracks stay. Formatting track 2 of 18 sectors
            // first gives 54 entries, with 0 to 35 still unformatted.
            if (formattedSectors.size() < end) formattedSectors.resize(end, false);
            for (uint64_t s = track * sectors; s < end; ++s)
                formattedSectors[s] = true;
        }
    }
    simulatedDriveJournal().push_back({SimulatedRequest::Format, cylinder, head, sectors, allowed});
    return allowed;
}

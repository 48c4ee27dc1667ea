// SPDX-License-Identifier: GPL-3.0-or-later
// catalogue: one record for every image of a collection (and, if asked, for every file
// in them), then the groups of identical images and files.

#include "cli/argument_reader.h"
#include "cli/catalogue_records.h"
#include "cli/cli_common.h"

#include "image/image_file.h"
#include "image/memory_image.h"
#include "platform/archive_members.h"
#include "platform/collection_walk.h"
#include "platform/host_file.h"
#include "platform/worker_pool.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <future>
#include <malloc.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

int runCatalogue(const std::vector<std::string>& arguments);

const CliCommand catalogueCommand = {
    "catalogue",
    "[--jobs N] [--files] [--long-names] [--format jsonl|csv] [--shard K/N] [-o FILE] PATH...",
    "one record for every image of a collection, then the groups of identical ones", runCatalogue,
    true};
const char* const catalogueHelp =
    "Every file under the paths is listed (folders recursed, links below them not\n"
    "followed): an image, an image inside a .zip, .7z, .tar.gz, .gz, .xz or .bz2 file\n"
    "(read in place), or a file that is none, with the reason. An image's record holds\n"
    "its checksums, layout, OEM name, serial, label, counts of files and directories,\n"
    "bytes used and free, and the findings of check. Every record has the same fields.\n"
    "\n"
    "options:\n"
    "  --jobs N          files read at once (default: one per processor, at most 16)\n"
    "  --files           a record for every file inside each image too, with its SHA-256\n"
    "  --long-names      with --files: the long names of later systems as well\n"
    "  --format jsonl|csv  JSON Lines (default) or CSV with a header\n"
    "  --shard K/N       only the K-th of N shares of the files, by a hash of the path\n"
    "  -o FILE           write to FILE, which appears only once it is complete\n"
    "\n"
    "exit status:\n"
    "  0 done   1 a path given can't be read, or the output can't be written\n"
    "  2 wrong arguments\n";
const CliCommandRegistration registerCatalogue(catalogueCommand);

// Bytes of a file or member kept for reading it as an image: more than any floppy with a
// header holds. A longer file is still hashed whole.
constexpr size_t keptBytes = 4u << 20;
constexpr unsigned maxDefaultJobs = 16;

struct Options {
    unsigned jobs = 0;
    bool files = false;
    bool longNames = false;
    CatalogueFormat format = CatalogueFormat::jsonLines;
    uint64_t shard = 0, shardCount = 1; // the share taken: shard of shardCount, from 0
    std::string outputPath;
    std::vector<std::string> paths;
};

bool parseNumber(const std::string& text, uint64_t& value) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoull(text);
    return true;
}

// What the arguments ask for; the reader keeps the first word that can't be taken.
void parseOptions(ArgumentReader& reader, Options& options) {
    while (reader.next()) {
        std::string value;
        if (!reader.isOption()) {
            options.paths.push_back(reader.word());
        } else if (reader.flag("--files")) {
            options.files = true;
        } else if (reader.flag(longNamesOption)) {
            options.longNames = true;
        } else if (reader.option("--jobs", value)) {
            uint64_t jobs = 0;
            if (!parseNumber(value, jobs) || jobs < 1 || jobs > 256)
                reader.fail("--jobs takes a number from 1 to 256, not " + value);
            options.jobs = unsigned(jobs);
        } else if (reader.option("--format", value)) {
            if (value == "jsonl")
                options.format = CatalogueFormat::jsonLines;
            else if (value == "csv")
                options.format = CatalogueFormat::csv;
            else
                reader.notOneOf(value, "format", "jsonl csv");
        } else if (reader.option("--shard", value)) {
            size_t slash = value.find('/');
            uint64_t k = 0, n = 0;
            if (slash == std::string::npos || !parseNumber(value.substr(0, slash), k) ||
                !parseNumber(value.substr(slash + 1), n) || n < 1 || k < 1 || k > n)
                reader.fail("--shard takes K/N, with K from 1 to N, not " + value);
            options.shard = k - 1;
            options.shardCount = n;
        } else if (reader.option("-o", value)) {
            options.outputPath = value;
        } else {
            reader.unknownOption();
        }
    }
    reader.expectArguments(options.paths, {"PATH"}, options.paths.size());
}

// A hash of the path that is the same on every machine and in every run (FNV-1a), so
// that N runs with --shard 1/N ... N/N split a collection between them exactly.
uint64_t stablePathHash(const std::string& path) {
    uint64_t hash = 0xcbf29ce484222325;
    for (unsigned char c : path) {
        hash ^= c;
        hash *= 0x100000001b3;
    }
    return hash;
}

// The bytes of a file or member as read: all of them hashed, the first keptBytes kept.
struct ReadBytes {
    uint64_t size = 0;
    Checksums checksums;
    std::vector<uint8_t> start;
};

std::string tooLongReason(uint64_t size) {
    return "not a floppy image: " + std::to_string(size) + " bytes, more than any floppy holds";
}

// The image in the bytes, summarised; or the reason it is none. The bytes are let go
// once the volume holds them.
void readImage(std::vector<uint8_t>&& bytes, bool withFiles, CatalogueImage& image) {
    MemoryImage volume;
    ImageFileStart found;
    Result loaded = readImageBytes(volume, bytes.data(), bytes.size(), &found);
    std::vector<uint8_t>().swap(bytes);
    if (!loaded && !found.bootSectorFound && loaded.failure == Failure::badField) {
        image.reason = "an image with a damaged boot sector: " + loaded.detail;
        return;
    }
    if (!loaded && !found.bootSectorFound) {
        image.reason = "not a floppy image: no boot sector in its first 1024 bytes (" +
                       (loaded.detail.empty() ? failureText(loaded) : loaded.detail) + ")";
        return;
    }
    if (!loaded) {
        image.reason = "an image that can't be loaded: " + failureText(loaded);
        return;
    }
    image.headerBytes = found.headerLength;
    if (Result summarized = summarizeImage(volume, withFiles, image.summary); !summarized)
        image.reason = "an image that can't be checked: " + failureText(summarized);
}

// What one found file gives: its records, and what the groups need of them.
struct ItemResult {
    std::string records;
    struct Seen {
        std::string sha256;
        uint64_t size;
        std::optional<std::string> member;
        std::optional<std::string> filePath;
    };
    std::vector<Seen> images;
    std::vector<Seen> files;
    size_t imageCount = 0; // records of images (members count one each)
};

void addImage(const CatalogueRecords& records, const CatalogueImage& image, bool withFiles,
              ItemResult& result) {
    result.records += records.image(image);
    ++result.imageCount;
    if (image.reason) return;
    result.images.push_back(
        {image.checksums.sha256, image.size.value_or(0), image.member, std::nullopt});
    if (!withFiles) return;
    for (const FileSummary& file : image.summary.fileRecords) {
        result.records += records.file(image, file);
        if (file.sha256 && file.size > 0)
            result.files.push_back({*file.sha256, file.size, image.member, file.path});
    }
}

bool readWhole(int fd, uint64_t expectedSize, ReadBytes& read) {
    read.start.reserve(size_t(std::min<uint64_t>(expectedSize, keptBytes)));
    ChecksumSet sums;
    std::vector<uint8_t> piece(256 * 1024);
    for (;;) {
        ssize_t got = readFromDescriptor(fd, piece.data(), piece.size());
        if (got < 0) return false;
        if (got == 0) break;
        sums.update(piece.data(), size_t(got));
        size_t keep = std::min(size_t(got), keptBytes - read.start.size());
        read.start.insert(read.start.end(), piece.data(), piece.data() + keep);
        read.size += uint64_t(got);
    }
    read.checksums = sums.finish();
    return true;
}

ItemResult catalogueItem(const CollectionWalk& walk, const FoundFile& found,
                         const CatalogueRecords& records, bool withFiles) {
    ItemResult result;
    CatalogueImage image;
    image.path = found.path;
    if (!found.reason.empty()) {
        image.reason = found.reason;
        addImage(records, image, withFiles, result);
        return result;
    }
    int fd = openFoundFile(walk, found);
    if (fd < 0) {
        image.reason = errno == ELOOP ? "a symbolic link, not followed"
                                      : std::string("can't be opened: ") + std::strerror(errno);
        addImage(records, image, withFiles, result);
        return result;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        image.reason = "not a regular file";
        addImage(records, image, withFiles, result);
        return result;
    }

    if (isArchiveName(found.path)) {
        size_t members = 0;
        std::string error = readArchiveMembers(fd, found.path, keptBytes, [&](ArchiveMember& m) {
            ++members;
            CatalogueImage member;
            member.path = found.path;
            member.member = m.name;
            member.size = m.size;
            member.checksums = m.checksums;
            if (!m.readError.empty())
                member.reason = "a member that can't be read: " + m.readError;
            else if (m.truncated)
                member.reason = tooLongReason(m.size);
            else
                readImage(std::move(m.start), withFiles, member);
            addImage(records, member, withFiles, result);
        });
        ::close(fd);
        if (!error.empty() || members == 0) {
            // The archive itself, with what stopped it.
            image.size = uint64_t(info.st_size);
            image.reason = error.empty() ? "an archive that holds no files"
                                         : "an archive that can't be read: " + error;
            addImage(records, image, withFiles, result);
        }
        return result;
    }

    ReadBytes read;
    bool whole = readWhole(fd, uint64_t(info.st_size), read);
    int readError = errno; // the read's cause, before close may change it
    ::close(fd);
    image.size = read.size;
    image.checksums = read.checksums;
    if (!whole)
        image.reason = std::string("can't be read: ") + std::strerror(readError);
    else if (read.size > keptBytes)
        image.reason = tooLongReason(read.size);
    else
        readImage(std::move(read.start), withFiles, image);
    addImage(records, image, withFiles, result);
    return result;
}

// Where the records go: standard output, or a file that is put in place only once it is
// complete.
class CatalogueOutput {
  public:
    explicit CatalogueOutput(const std::string& path) {
        if (!path.empty()) file = std::make_unique<AtomicFileWriter>(path);
    }
    bool isOpen() const { return !file || file->isOpen(); }
    void write(const std::string& text) {
        if (text.empty()) return;
        bool written = file ? file->write(text.data(), text.size())
                            : std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
        failed = failed || !written;
    }
    // Why the file can't be written, in words; empty for standard output.
    std::string failure() const { return file ? file->failure() : std::string(); }
    bool finish() {
        if (file) return !failed && file->commit();
        return std::fflush(stdout) == 0 && !failed && !std::ferror(stdout);
    }

  private:
    std::unique_ptr<AtomicFileWriter> file;
    bool failed = false;
};

// "12 of 40 files, 85/s, 1 s left" on standard error, rewritten in place; only on a
// terminal, and at most a few times a second.
class Progress {
  public:
    explicit Progress(size_t total) : total(total), shown(::isatty(STDERR_FILENO)) {}
    void update(size_t done) {
        if (!shown) return;
        auto now = std::chrono::steady_clock::now();
        if (done < total && now - lastShown < std::chrono::milliseconds(200)) return;
        lastShown = now;
        double seconds = std::chrono::duration<double>(now - started).count();
        double rate = seconds > 0 ? double(done) / seconds : 0;
        double left = rate > 0 ? double(total - done) / rate : 0;
        std::fprintf(stderr, "\r\x1b[Kcatalogue: %zu of %zu files, %.0f/s, %.0f s left", done,
                     total, rate, left);
    }
    ~Progress() {
        if (shown) std::fprintf(stderr, "\r\x1b[K");
    }

  private:
    size_t total;
    bool shown;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastShown{};
};

struct GroupEntry {
    std::string path;
    std::optional<std::string> member;
    std::optional<std::string> filePath;
    uint64_t size;
};

// The groups of two or more entries of one SHA-256, in the order their first entries
// were found.
void writeGroups(CatalogueOutput& output, const CatalogueRecords& records,
                 const std::vector<std::pair<std::string, GroupEntry>>& seen) {
    std::map<std::string, std::vector<size_t>> bySum;
    for (size_t i = 0; i < seen.size(); ++i)
        bySum[seen[i].first].push_back(i);
    std::vector<const std::vector<size_t>*> groups;
    for (const auto& [sum, members] : bySum)
        if (members.size() > 1) groups.push_back(&members);
    std::sort(groups.begin(), groups.end(),
              [](const auto* a, const auto* b) { return a->front() < b->front(); });
    uint32_t number = 0;
    for (const std::vector<size_t>* group : groups) {
        ++number;
        for (size_t i : *group) {
            const GroupEntry& e = seen[i].second;
            output.write(
                records.groupMember(number, seen[i].first, e.size, e.path, e.member, e.filePath));
        }
    }
}

int runCatalogue(const std::vector<std::string>& arguments) {
    if (printedOwnHelp(catalogueCommand, arguments, catalogueHelp)) return 0;
    Options options;
    ArgumentReader reader(arguments);
    parseOptions(reader, options);
    if (reader.failed()) return reportUsage(catalogueCommand, reader.problem());
    // One worker per processor by default, at most maxDefaultJobs: each holds an image,
    // and the peak memory is theirs.
    unsigned jobs = options.jobs
                        ? options.jobs
                        : std::clamp(std::thread::hardware_concurrency(), 1u, maxDefaultJobs);

    // Each file read takes an image's worth of memory and gives it back. Left to itself,
    // the allocator returns the freed top of a worker's heap to the system and faults it
    // in again for the next file: after a few thousand files that cost a quarter more
    // time per file. Fixed thresholds keep the memory for the next file instead (the peak
    // stays the same, as each worker holds one file at a time) and take a kept file's
    // buffer from the heap rather than from a mapping of its own.
    ::mallopt(M_TRIM_THRESHOLD, int(64u << 20));
    ::mallopt(M_MMAP_THRESHOLD, int(2 * keptBytes));

    CollectionWalk walk = findCollectionFiles(options.paths);
    bool pathMissing = false;
    for (const FoundFile& found : walk.files) {
        if (found.relative.empty() && !found.reason.empty()) {
            reportError("The path " + found.path + " can't be catalogued: " + found.reason + ".");
            pathMissing = true;
        }
    }
    if (options.shardCount > 1)
        std::erase_if(walk.files, [&](const FoundFile& found) {
            return stablePathHash(found.path) % options.shardCount != options.shard;
        });

    CatalogueOutput output(options.outputPath);
    if (!output.isOpen())
        return reportError("The catalogue " + options.outputPath +
                           " cannot be written: " + output.failure() + ".");
    CatalogueRecords records(options.format, options.longNames);
    output.write(records.header());

    std::vector<std::pair<std::string, GroupEntry>> images, files;
    Progress progress(walk.files.size());
    {
        // Each worker reads one file at a time; a few more wait their turn, so that
        // memory stays the same however many files there are. Records go out in the
        // order the files were found.
        WorkerPool pool(jobs);
        std::deque<std::future<ItemResult>> running;
        size_t next = 0, done = 0;
        bool withFiles = options.files;
        while (next < walk.files.size() || !running.empty()) {
            while (next < walk.files.size() && running.size() < size_t(jobs) * 2) {
                const FoundFile& found = walk.files[next++];
                running.push_back(pool.run([&walk, &found, &records, withFiles] {
                    return catalogueItem(walk, found, records, withFiles);
                }));
            }
            ItemResult result = running.front().get();
            running.pop_front();
            const std::string& path = walk.files[done].path;
            output.write(result.records);
            for (const ItemResult::Seen& s : result.images)
                images.push_back({s.sha256, {path, s.member, std::nullopt, s.size}});
            for (const ItemResult::Seen& s : result.files)
                files.push_back({s.sha256, {path, s.member, s.filePath, s.size}});
            progress.update(++done);
        }
    }
    writeGroups(output, records, images);
    if (options.files) writeGroups(output, records, files);
    if (!output.finish())
        return reportError(options.outputPath.empty()
                               ? std::string("The catalogue cannot be written to standard output.")
                               : "The catalogue " + options.outputPath + " cannot be written" +
                                     (output.failure().empty() ? "" : ": " + output.failure()) +
                                     ".");
    return pathMissing ? 1 : 0;
}

} // namespace

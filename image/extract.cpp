// SPDX-License-Identifier: GPL-3.0-or-later
// Extraction: files of the image copied into folders of the host, by the entry's own
// date and time, and directories walked by one of three methods.

#include "image/extract.h"

#include "image/cluster_chain.h"
#include "image/fat_volume.h"

#include "image/user_questions.h"
#include "platform/extract_target.h"
#include "platform/host_names.h"
#include "platform/worker_pool.h"
#include "resources/string_table.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr uint32_t messageReplaceExisting = 1024;
constexpr uint32_t messageErrorWriting = 1041;
constexpr uint32_t messageExtractedNumbered = 1150;
constexpr uint32_t messageExtractedNumberedAcross = 1153;

using SharedFolder = std::shared_ptr<const ExtractFolder>;

// "stem~N.ext" for a host name "stem.ext" (or "name~N" without an extension).
std::string withNumericTail(const std::string& hostName, unsigned number) {
    size_t dot = hostName.find_last_of('.');
    if (dot == std::string::npos || dot == 0) dot = hostName.size();
    return hostName.substr(0, dot) + "~" + std::to_string(number) + hostName.substr(dot);
}

std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

Result hostWriteFailure(int cause) {
    return {Failure::hostWriteFailed, cause ? std::strerror(cause) : std::string()};
}

// Whether the host can take a path of that length: the whole path within PATH_MAX, its
// last part within NAME_MAX (names from an image are short; the folder may not be).
Result hostPathFits(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t nameLength = slash == std::string::npos ? path.size() : path.size() - slash - 1;
    if (path.size() >= PATH_MAX || nameLength > NAME_MAX)
        return {Failure::hostPathTooLong, std::to_string(path.size()) + " bytes"};
    return Result::ok();
}

// The file node current()[nodeIndex], or why it is none.
Result fileNode(FatVolume& volume, uint32_t nodeIndex, const DirNode*& node) {
    Result mounted = volume.mount();
    if (!mounted) return mounted;
    // Read through a const tree: changing access would drop the directory's host names.
    const std::vector<DirNode>& nodes = static_cast<const DirectoryTree&>(volume.tree()).current();
    if (nodeIndex >= nodes.size()) return {Failure::directoryBroken, "no such entry"};
    node = &nodes[nodeIndex];
    if (node->isDirectory) return {Failure::directoryBroken, "a directory is no file"};
    return Result::ok();
}

// The clusters that hold a file of size bytes from start, when its chain is whole: it
// ends, never loops, covers the size and lies inside the image.
std::optional<std::vector<uint16_t>> wholeChain(FatVolume& volume, uint16_t start, uint32_t size) {
    if (!volume.loadFat()) return std::nullopt;
    const FatTable& table = volume.fat();
    const VolumeGeometry& geometry = volume.geometry();
    uint32_t chained = table.chainLength(start);
    if (chained == 0 || size > uint64_t(chained) * geometry.clusterBytes) return std::nullopt;
    std::vector<uint16_t> clusters;
    uint16_t cluster = start;
    for (uint32_t done = 0; done < size; done += geometry.clusterBytes) {
        uint32_t length = std::min(geometry.clusterBytes, size - done);
        if (geometry.clusterOffset(cluster) + length > volume.size()) return std::nullopt;
        clusters.push_back(cluster);
        cluster = table.entry(cluster).value_or(0);
    }
    return clusters;
}

// The bytes, date and time of the file node current()[nodeIndex]. The chain is read
// first and only when it is whole: it must end, never loop, and cover the size, so a
// damaged entry yields no host file at all rather than one holding some other file's
// bytes.
Result readFileNode(FatVolume& volume, uint32_t nodeIndex, std::vector<uint8_t>& bytes,
                    uint16_t& date, uint16_t& time) {
    const DirNode* node = nullptr;
    Result found = fileNode(volume, nodeIndex, node);
    if (!found) return found;
    date = node->date;
    time = node->time;
    bytes.clear();
    if (node->size == 0) return Result::ok();
    std::optional<std::vector<uint8_t>> chain = readChain(volume, node->startCluster, node->size);
    if (!chain) return Failure::chainBroken;
    bytes = std::move(*chain);
    return Result::ok();
}

// Writes the host file name in folder with the entry's date and time; an existing file
// only with replace. It touches only the host, so it may run on a worker thread. A failed
// write (a full disk, say) leaves the host as it was: no partial file, and a file being
// replaced keeps its contents.
Result writeHostFile(const ExtractFolder& folder, const std::string& name, bool replace,
                     const std::vector<uint8_t>& bytes, uint16_t date, uint16_t time,
                     const std::string& hostPath) {
    errno = 0;
    ExtractedFile file(folder, name, replace);
    bool written = file.isOpen() && file.write(bytes.data(), bytes.size());
    if (!written) return hostWriteFailure(errno);
    // A time the host refuses leaves the file's data whole, so the file stays; but the
    // extraction did not do all it should and is not reported as done.
    bool timeSet = file.setTime(date, time);
    if (!file.commit()) return hostWriteFailure(errno);
    if (!timeSet) return {Failure::hostTimeNotSet, hostPath};
    return Result::ok();
}

// The same for the file node current()[nodeIndex], read from the image a piece at a time
// into piece as it is written, so that no more than a piece of it is ever held. Its chain
// is checked whole before the host file is made.
Result streamHostFile(FatVolume& volume, uint32_t nodeIndex, const ExtractFolder& folder,
                      const std::string& name, bool replace, const std::string& hostPath,
                      std::vector<uint8_t>& piece) {
    const DirNode* node = nullptr;
    Result found = fileNode(volume, nodeIndex, node);
    if (!found) return found;
    std::optional<std::vector<uint16_t>> clusters;
    try {
        clusters = wholeChain(volume, node->startCluster, node->size);
    } catch (const std::bad_alloc&) {
        return Failure::noMemory;
    }
    if (!clusters) return Failure::chainBroken;
    errno = 0;
    ExtractedFile file(folder, name, replace);
    if (!file.isOpen()) return hostWriteFailure(errno);
    const uint32_t clusterBytes = volume.geometry().clusterBytes;
    const uint32_t perPiece = std::max<uint32_t>(1, uint32_t(piece.size() / clusterBytes));
    for (size_t first = 0; first < clusters->size(); first += perPiece) {
        uint32_t filled = 0;
        for (size_t i = first; i < std::min(first + perPiece, clusters->size()); ++i) {
            uint32_t length =
                std::min<uint32_t>(clusterBytes, node->size - uint32_t(i) * clusterBytes);
            // The file made so far goes with the failure: nothing is left behind.
            if (!readCluster(volume, (*clusters)[i], piece.data() + filled, length))
                return Failure::chainBroken;
            filled += length;
        }
        errno = 0;
        if (!file.write(piece.data(), filled)) return hostWriteFailure(errno);
    }
    bool timeSet = file.setTime(node->date, node->time);
    if (!file.commit()) return hostWriteFailure(errno);
    if (!timeSet) return {Failure::hostTimeNotSet, hostPath};
    return Result::ok();
}

// One extraction of records of the current directory. The image is read in this thread;
// creating the host files, which waits on the host's file system, goes to a few worker
// threads meanwhile. Each file's outcome is still reported in the order of the files,
// and every file is written and reported before extract() returns. A host path is never
// in two writes at once, and the question before replacing a file is asked once the
// earlier writes to that path are done. Folders are held open and every name is made
// relative to its folder, so nothing is written through a link swapped in meanwhile.
class Extraction {
  public:
    Extraction(FatVolume& volume, UserQuestions& questions, const ExtractOptions& options)
        : volume(volume), questions(questions), options(options) {}

    // For each record, whether it was extracted (a file) or walked (a directory).
    std::vector<bool> extract(const std::vector<FileEntry>& records) {
        std::unique_ptr<bool[]> extracted(new bool[records.size()]());
        std::vector<bool> walked(records.size(), false);
        auto folder = std::make_shared<const ExtractFolder>(options.folder);
        Result folderState = Result::ok();
        if (!folder->isOpen()) folderState = hostWriteFailure(folder->error());
        for (size_t i = 0; i < records.size(); ++i)
            walked[i] =
                extractRecord(records[i], options.folder, folder, folderState, &extracted[i]);
        finishAll();
        std::vector<bool> done(records.size(), false);
        for (size_t i = 0; i < records.size(); ++i)
            done[i] = records[i].isDirectory ? walked[i] : extracted[i];
        return done;
    }

  private:
    static constexpr unsigned workerThreads = 3;
    // Files go to the workers in batches: handing work to another thread, and hearing
    // back, each wake a thread, which costs more than writing a small file.
    static constexpr size_t batchFiles = 16;
    // Bounds on what waits to be written, so that what is held stays the same whatever
    // the number and the sizes of the files.
    static constexpr size_t mostPending = 256;
    static constexpr size_t mostPendingBytes = size_t(64) << 10;
    // A larger file is written from this thread, a piece of this size at a time, rather
    // than held whole until a worker takes it.
    static constexpr size_t pieceBytes = size_t(64) << 10;

    struct WriteJob {
        SharedFolder folder;
        std::string name;
        bool replace = false;
        std::string hostPath;
        std::vector<uint8_t> bytes;
        uint16_t date = 0, time = 0;
    };
    using BatchResults = std::shared_future<std::vector<Result>>;

    struct Pending {
        std::string hostPath;
        size_t bytes = 0;
        std::string numberedName; // the name given, when the host name took a tail
        uint32_t numberedMessage = 0;
        bool* extracted = nullptr;
        std::optional<Result> known; // the outcome, when no write was needed to know it
        uint64_t batch = 0;          // otherwise the batch that writes it, and its place there
        size_t slot = 0;
        uint64_t serial = 0; // its place among all files of the extraction
    };

    // A host name in the folder that no earlier file of this extraction took: the name
    // itself, or its first "~N" that none took. As with the names of one directory, it
    // depends only on what is extracted, never on what the folder holds already, so a
    // second run of the same extraction asks about the same files rather than adding
    // more numbers. numbered learns whether it took a tail.
    std::string unclaimedName(const std::string& folderPath, const std::string& hostName,
                              bool& numbered) {
        // Compared without regard to case: a folder on a disk that ignores case would take
        // one for the other.
        std::string key = folderPath + '/' + lowerAscii(hostName);
        numbered = claimed.count(key) != 0;
        std::string name = hostName;
        for (unsigned number = 1; numbered && number != 0; ++number) {
            name = withNumericTail(hostName, number);
            key = folderPath + '/' + lowerAscii(name);
            if (!claimed.count(key)) break;
        }
        claimed.insert(key);
        return name;
    }

    // One record; folderState is a failure below a folder that could not be made (or was
    // a link), where every file fails with that cause without touching the host.
    // extracted (if given) learns whether a file record was extracted, once it is.
    bool extractRecord(const FileEntry& record, const std::string& folderPath,
                       const SharedFolder& folder, const Result& folderState, bool* extracted) {
        // Read through a const tree: changing access would drop the directory's host names.
        const DirectoryTree& tree = volume.tree();
        bool numbered = false;
        std::string hostName = tree.hostNameOf(record.nodeIndex, options.longNames, &numbered);
        uint32_t numberedMessage = numbered ? messageExtractedNumbered : 0;
        // A file of another directory (under FLAT) took that name in this extraction: the
        // second is never written over the first either.
        bool numberedAcross = false;
        if (!record.isDirectory) hostName = unclaimedName(folderPath, hostName, numberedAcross);
        if (numberedAcross) numberedMessage = messageExtractedNumberedAcross;
        // Two names that the host would take for one: the user learns where the second went.
        std::string numberedName;
        if (numberedMessage && record.nodeIndex < tree.current().size())
            numberedName = givenNameOf(tree.current()[record.nodeIndex]);
        std::string hostPath = joinHostPath(folderPath, hostName);
        finishWritesTo(hostPath);
        if (!record.isDirectory) {
            // A file that was there before is replaced only when the user says so.
            bool replace = false;
            if (folderState && folder->holdsRegularFile(hostName)) {
                if (questions.showMessage(messageReplaceExisting,
                                          formatString(messageReplaceExisting, hostPath),
                                          MessageButtons::YesNo) != MessageAnswer::Yes)
                    return false;
                replace = true;
            }
            Pending job{hostPath, 0, numberedName, numberedMessage, extracted, std::nullopt, 0,
                        0,        0};
            Result state = hostPathFits(hostPath);
            if (state) state = folderState;
            WriteJob write{folder, hostName, replace, hostPath, {}, 0, 0};
            if (state && record.size > pieceBytes) {
                // The workers go on with the files before it meanwhile.
                submitBatch();
                job.known = writeLargeFile(record.nodeIndex, *folder, hostName, replace, hostPath);
                wait(std::move(job));
                return true;
            }
            if (state)
                state = readFileNode(volume, record.nodeIndex, write.bytes, write.date, write.time);
            if (state) {
                job.bytes = write.bytes.size();
                job.batch = firstBatch + batches.size();
                job.slot = filling.size();
                filling.push_back(std::move(write));
            } else {
                job.known = state;
            }
            wait(std::move(job));
            return true;
        }

        // ".." leads back up; a "." or ".." anywhere else is a damaged entry that would
        // lead into a directory already being walked.
        ExtractMethod method = options.method;
        if (method == ExtractMethod::NONE || record.name[0] == '.') return false;
        if (!volume.mount() || record.nodeIndex >= tree.current().size()) return false;
        if (!tree.current()[record.nodeIndex].isDirectory) return false;

        std::string target = folderPath;
        SharedFolder targetFolder = folder;
        Result targetState = folderState;
        if (method == ExtractMethod::CREATE) {
            target = hostPath;
            // A failure is not reported here: each file inside then fails on its own,
            // with the folder's cause.
            if (targetState) targetState = hostPathFits(target);
            if (targetState) {
                targetFolder = std::make_shared<const ExtractFolder>(*folder, hostName);
                if (!targetFolder->isOpen())
                    targetState = {Failure::hostWriteFailed,
                                   "the folder " + target + " can't be made"};
            }
            if (targetState && !numberedName.empty())
                tellNumbered(numberedMessage, numberedName, target);
        }

        // The walk moves the current directory and puts it back as it was, whatever the
        // directory's dot entries say.
        DirectoryTree::Position saved = volume.tree().position();
        if (!volume.tree().enter(record.nodeIndex)) return false;
        for (const FileEntry& inner : volume.fileList(sortNone, options.longNames))
            extractRecord(inner, target, targetFolder, targetState, nullptr);
        volume.tree().restore(saved);
        return true;
    }

    Result writeLargeFile(uint32_t nodeIndex, const ExtractFolder& folder, const std::string& name,
                          bool replace, const std::string& hostPath) {
        try {
            piece.resize(pieceBytes);
        } catch (const std::bad_alloc&) {
            return Failure::noMemory;
        }
        return streamHostFile(volume, nodeIndex, folder, name, replace, hostPath, piece);
    }

    // Queues a file's outcome; a full batch goes to the workers, and the oldest outcomes
    // are reported while too much waits.
    void wait(Pending job) {
        pendingBytes += job.bytes;
        job.serial = nextSerial++;
        lastWriteTo[job.hostPath] = job.serial;
        pending.push_back(std::move(job));
        if (filling.size() == batchFiles) handOver();
        while (pending.size() > mostPending || pendingBytes > mostPendingBytes)
            finishOldest();
    }

    // Hands the batch being put together to the workers, and tells what is done already
    // now rather than at the end.
    void handOver() {
        submitBatch();
        while (!pending.empty() && isDone(pending.front()))
            finishOldest();
    }

    void submitBatch() {
        if (filling.empty()) return;
        if (!workers) workers = std::make_unique<WorkerPool>(workerThreads);
        auto writeAll = [jobs = std::move(filling)] {
            std::vector<Result> results;
            for (const WriteJob& job : jobs)
                results.push_back(writeHostFile(*job.folder, job.name, job.replace, job.bytes,
                                                job.date, job.time, job.hostPath));
            return results;
        };
        batches.push_back(workers->run(std::move(writeAll)).share());
        filling.clear();
    }

    bool isDone(const Pending& job) const {
        if (job.known) return true;
        size_t index = size_t(job.batch - firstBatch);
        return index < batches.size() &&
               batches[index].wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }

    void finishOldest() {
        Pending job = std::move(pending.front());
        pending.pop_front();
        pendingBytes -= job.bytes;
        auto last = lastWriteTo.find(job.hostPath);
        if (last != lastWriteTo.end() && last->second == job.serial) lastWriteTo.erase(last);
        Result result = Result::ok();
        if (job.known) {
            result = *job.known;
        } else {
            // The batch still being put together goes now: its outcome is wanted.
            if (job.batch == firstBatch + batches.size()) submitBatch();
            const std::vector<Result>& results = batches.front().get();
            result = results[job.slot];
            if (job.slot + 1 == results.size()) {
                batches.pop_front();
                ++firstBatch;
            }
        }
        if (job.extracted) *job.extracted = bool(result);
        if (result) {
            if (!job.numberedName.empty())
                tellNumbered(job.numberedMessage, job.numberedName, job.hostPath);
            return;
        }
        // The program's own words, then what really went wrong.
        questions.showMessage(messageErrorWriting,
                              formatString(messageErrorWriting, job.hostPath) + ": " +
                                  failureText(result),
                              MessageButtons::Ok);
    }

    // Reports every write up to the last one to hostPath, so that what follows sees
    // that file in place.
    void finishWritesTo(const std::string& hostPath) {
        auto last = lastWriteTo.find(hostPath);
        if (last == lastWriteTo.end()) return;
        uint64_t serial = last->second;
        while (!pending.empty() && pending.front().serial <= serial)
            finishOldest();
    }

    void finishAll() {
        while (!pending.empty())
            finishOldest();
    }

    void tellNumbered(uint32_t message, const std::string& given, const std::string& hostPath) {
        questions.showMessage(message, formatString(message, given) + ": " + hostPath,
                              MessageButtons::Ok);
    }

    FatVolume& volume;
    UserQuestions& questions;
    const ExtractOptions& options;
    std::deque<Pending> pending;
    size_t pendingBytes = 0;
    uint64_t nextSerial = 0;
    // For each host path still waiting to be told, the serial of its last write.
    std::unordered_map<std::string, uint64_t> lastWriteTo;
    // Folder and host name (in lower case) of every file this extraction took.
    std::unordered_set<std::string> claimed;
    std::vector<uint8_t> piece;       // what is held of a large file while it is written
    std::vector<WriteJob> filling;    // the batch being put together
    std::deque<BatchResults> batches; // handed over and not yet all told, oldest first
    uint64_t firstBatch = 0;          // the number of batches.front()
    // Declared last, so destroyed first: its threads end before what they might touch.
    std::unique_ptr<WorkerPool> workers;
};

} // namespace

Result extractFile(FatVolume& volume, uint32_t nodeIndex, const std::string& folder,
                   std::string* outPath, bool longNames) {
    if (outPath) outPath->clear();
    Result mounted = volume.mount();
    if (!mounted) return mounted;
    const DirectoryTree& tree = volume.tree();
    if (nodeIndex >= tree.current().size()) return {Failure::directoryBroken, "no such entry"};
    if (tree.current()[nodeIndex].isDirectory)
        return {Failure::directoryBroken, "a directory is no file"};
    std::string hostName = tree.hostNameOf(nodeIndex, longNames);
    std::string hostPath = joinHostPath(folder, hostName);
    if (outPath) *outPath = hostPath;
    Result fits = hostPathFits(hostPath);
    if (!fits) return fits;
    std::vector<uint8_t> bytes;
    uint16_t date = 0, time = 0;
    Result read = readFileNode(volume, nodeIndex, bytes, date, time);
    if (!read) return read;
    ExtractFolder target(folder);
    return writeHostFile(target, hostName, true, bytes, date, time, hostPath);
}

bool extractEntry(FatVolume& volume, UserQuestions& questions, const FileEntry& record,
                  const ExtractOptions& options) {
    return Extraction(volume, questions, options).extract({record})[0];
}

std::vector<bool> extractEntries(FatVolume& volume, UserQuestions& questions,
                                 const std::vector<FileEntry>& records,
                                 const ExtractOptions& options) {
    return Extraction(volume, questions, options).extract(records);
}

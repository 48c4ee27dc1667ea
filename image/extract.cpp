// Extraction: files of the image copied into folders of the host, by the entry's own
// date and time, and directories walked by one of three methods.

#include "image/extract.h"

#include "image/cluster_chain.h"
#include "image/fat_volume.h"

#include "image/user_questions.h"
#include "platform/extract_target.h"
#include "platform/host_names.h"
#include "resources/string_table.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr uint32_t messageReplaceExisting = 1024;
constexpr uint32_t messageErrorWriting = 1041;
constexpr uint32_t messageExtractedNumbered = 1150;

// Something other than a folder is at that host path (a dangling link counts).
bool somethingToReplace(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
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

// Writes the file node current()[nodeIndex] to hostPath with the entry's date and time,
// reading its bytes into buffer.
Result writeFileNode(FatVolume& volume, uint32_t nodeIndex, const std::string& hostPath,
                     std::vector<uint8_t>& buffer) {
    Result mounted = volume.mount();
    if (!mounted) return mounted;
    // Read through a const tree: changing access would drop the directory's host names.
    const DirectoryTree& tree = volume.tree();
    const std::vector<DirNode>& nodes = tree.current();
    if (nodeIndex >= nodes.size()) return {Failure::directoryBroken, "no such entry"};
    const DirNode& node = nodes[nodeIndex];
    if (node.isDirectory) return {Failure::directoryBroken, "a directory is no file"};
    Result fits = hostPathFits(hostPath);
    if (!fits) return fits;

    // The chain is read first and only when it is whole: it must end, never loop, and
    // cover the size, so a damaged entry yields no host file at all rather than one
    // holding some other file's bytes.
    uint32_t size = node.size;
    uint16_t date = node.date, time = node.time;
    buffer.clear();
    if (size != 0 && !readChainInto(volume, node.startCluster, size, buffer))
        return Failure::chainBroken;

    // A failed write (a full disk, say) leaves the host as it was: no partial file, and
    // a file being replaced keeps its contents.
    errno = 0;
    ExtractedFile file(hostPath);
    bool written = file.isOpen() && file.write(buffer.data(), size);
    if (!written) {
        int cause = errno;
        return {Failure::hostWriteFailed, cause ? std::strerror(cause) : std::string()};
    }
    // A time the host refuses leaves the file's data whole, so the file stays; but the
    // extraction did not do all it should and is not reported as done.
    bool timeSet = file.setTime(date, time);
    if (!file.commit()) {
        int cause = errno;
        return {Failure::hostWriteFailed, cause ? std::strerror(cause) : std::string()};
    }
    if (!timeSet) return {Failure::hostTimeNotSet, hostPath};
    return Result::ok();
}

// One record; folderState is a failure below a folder that could not be made (or was a
// link), where every file fails with that cause without touching the host.
// buffer holds each file's bytes in turn.
bool extractRecord(FatVolume& volume, UserQuestions& questions, const FileEntry& record,
                   const std::string& folder, const ExtractOptions& options,
                   const Result& folderState, std::vector<uint8_t>& buffer) {
    ExtractMethod method = options.method;
    // Read through a const tree: changing access would drop the directory's host names.
    const DirectoryTree& tree = volume.tree();
    bool numbered = false;
    std::string hostName = tree.hostNameOf(record.nodeIndex, options.longNames, &numbered);
    // Two names of the directory that the host would take for one: the second is never
    // written over the first, and the user learns where it went.
    auto tellNumbered = [&](const std::string& hostPath) {
        if (!numbered || record.nodeIndex >= tree.current().size()) return;
        std::string given = givenNameOf(tree.current()[record.nodeIndex]);
        questions.showMessage(messageExtractedNumbered,
                              formatString(messageExtractedNumbered, given) + ": " + hostPath,
                              MessageButtons::Ok);
    };
    if (!record.isDirectory) {
        std::string hostPath = joinHostPath(folder, hostName);
        if (folderState && options.confirmOverwrite && somethingToReplace(hostPath) &&
            questions.showMessage(messageReplaceExisting,
                                  formatString(messageReplaceExisting, hostPath),
                                  MessageButtons::YesNo) != MessageAnswer::Yes)
            return false;
        Result result = folderState;
        if (result) result = writeFileNode(volume, record.nodeIndex, hostPath, buffer);
        if (result) {
            tellNumbered(hostPath);
            return true;
        }
        // The program's own words, then what really went wrong.
        questions.showMessage(messageErrorWriting,
                              formatString(messageErrorWriting, hostPath) + ": " +
                                  failureText(result),
                              MessageButtons::Ok);
        return false;
    }

    // ".." leads back up; a "." or ".." anywhere else is a damaged entry that would lead
    // into a directory already being walked.
    if (method == ExtractMethod::NONE || record.name[0] == '.') return false;
    if (!volume.mount() || record.nodeIndex >= tree.current().size()) return false;
    if (!tree.current()[record.nodeIndex].isDirectory) return false;

    std::string target = folder;
    Result targetState = folderState;
    if (method == ExtractMethod::CREATE) {
        target = joinHostPath(folder, hostName);
        // A failure is not reported here: each file inside then fails on its own, with
        // the folder's cause.
        if (targetState) targetState = hostPathFits(target);
        if (targetState && !makeExtractFolder(target))
            targetState = {Failure::hostWriteFailed, "the folder " + target + " can't be made"};
        if (targetState) tellNumbered(target);
        target += '/';
    }

    // The walk moves the current directory and puts it back as it was, whatever the
    // directory's dot entries say.
    DirectoryTree::Position saved = volume.tree().position();
    if (!volume.tree().enter(record.nodeIndex)) return false;
    for (const FileEntry& inner : volume.fileList(sortNone, options.longNames))
        extractRecord(volume, questions, inner, target, options, targetState, buffer);
    volume.tree().restore(saved);
    return true;
}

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
    std::string hostPath = joinHostPath(folder, tree.hostNameOf(nodeIndex, longNames));
    if (outPath) *outPath = hostPath;
    std::vector<uint8_t> buffer;
    return writeFileNode(volume, nodeIndex, hostPath, buffer);
}

bool extractEntry(FatVolume& volume, UserQuestions& questions, const FileEntry& record,
                  const ExtractOptions& options) {
    std::vector<uint8_t> buffer;
    return extractRecord(volume, questions, record, options.folder, options, Result::ok(), buffer);
}

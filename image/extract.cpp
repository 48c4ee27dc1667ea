// Extraction: files of the image copied into folders of the host, by the entry's own
// date and time, and directories walked by one of three methods.

#include "image/fat_volume.h"

#include "image/user_questions.h"
#include "platform/extract_target.h"
#include "platform/host_names.h"
#include "resources/string_table.h"
#include "shell/settings.h"

#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr uint32_t messageReplaceExisting = 1024;
constexpr uint32_t messageErrorWriting = 1041;

// Something other than a folder is at that host path (a dangling link counts).
bool somethingToReplace(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// One record; folderUsable is false below a folder that could not be made (or was a
// link), where every file fails without touching the host.
uint32_t extractRecord(FatVolume& volume, UserQuestions& questions, const FileEntry& record,
                       const std::string& folder, ExtractMethod method, bool folderUsable) {
    std::string hostName = volume.hostNameOfNode(record.nodeIndex);
    if (!record.isDirectory) {
        std::string hostPath = joinHostPath(folder, hostName);
        if (folderUsable && settings.confirmOverwrite && somethingToReplace(hostPath) &&
            questions.showMessage(messageReplaceExisting,
                                  formatString(messageReplaceExisting, hostPath),
                                  MessageButtons::YesNo) != MessageAnswer::Yes)
            return 0;
        std::string outPath = hostPath;
        if (folderUsable && volume.extractFile(record.nodeIndex, folder, &outPath)) return 1;
        questions.showMessage(messageErrorWriting, formatString(messageErrorWriting, outPath),
                              MessageButtons::Ok);
        return 0;
    }

    // ".." leads back up; a "." or ".." anywhere else is a damaged entry that would lead
    // into a directory already being walked.
    if (method == ExtractMethod::NONE || record.name[0] == '.') return 0;
    if (!volume.mountTree() || record.nodeIndex >= volume.currentCount) return 0;
    const DirNode& node = volume.currentNodes[record.nodeIndex];
    if (!node.children) return 0;

    std::string target = folder;
    bool targetUsable = folderUsable;
    if (method == ExtractMethod::CREATE) {
        target = joinHostPath(folder, hostName);
        // A failure is not reported here: each file inside then fails on its own.
        targetUsable = folderUsable && makeExtractFolder(target);
        target += '/';
    }

    // The walk moves the current directory and puts it back as it was, whatever the
    // directory's dot entries say.
    DirNode* savedNodes = volume.currentNodes;
    uint32_t savedCount = volume.currentCount;
    volume.currentNodes = node.children;
    volume.currentCount = node.childCount;

    uint32_t count = volume.listEntryCount();
    std::vector<FileEntry> records(count);
    if (count) volume.fillFileList(records.data(), sortNone);
    for (const FileEntry& inner : records)
        extractRecord(volume, questions, inner, target, method, targetUsable);

    volume.currentNodes = savedNodes;
    volume.currentCount = savedCount;
    return 1;
}

}  // namespace

uint32_t FatVolume::extractFile(uint32_t nodeIndex, const std::string& folder,
                                std::string* outPath) {
    if (outPath) outPath->clear();
    if (!mountTree() || nodeIndex >= currentCount) return 0;
    const DirNode& node = currentNodes[nodeIndex];
    if (node.children) return 0;
    std::string hostPath = joinHostPath(folder, hostNameOfNode(nodeIndex));
    if (outPath) *outPath = hostPath;

    // The chain is read first and only when it is whole: it must end, never loop, and
    // cover the size, so a damaged entry yields no host file at all rather than one
    // holding some other file's bytes.
    std::unique_ptr<uint8_t[]> data;
    uint32_t size = node.size;
    if (size != 0) {
        data = readChain(node.startCluster, size);
        if (!data) return 0;
    }

    // A failed write (a full disk, say) leaves the host as it was: no partial file, and
    // a file being replaced keeps its contents.
    ExtractedFile file(hostPath);
    if (!file.isOpen() || !file.write(data.get(), size)) return 0;
    // A time the host refuses leaves the file's data whole, so the file stays; but the
    // extraction did not do all it should and is not reported as done
    // (Failure::hostTimeNotSet).
    bool timeSet = file.setTime(node.date, node.time);
    if (!file.commit()) return 0;
    return timeSet ? 1 : 0;
}

uint32_t FatVolume::extractEntry(UserQuestions& questions, const FileEntry& record,
                                 const std::string& folder, ExtractMethod method) {
    return extractRecord(*this, questions, record, folder, method, true);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/collection_walk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Deeper than any collection, shallow enough that a crafted tree can't exhaust the stack
// or the descriptors.
constexpr int maxFolderDepth = 128;

// An empty folder adds no slash, so relative paths begin with a name; openFoundFile splits them at
// the slashes and relies on that.
std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Takes over folderFd: closedir closes it at the end, or close does when fdopendir fails. Each
// level keeps its folder open while those below are walked, so a branch holds up to 129 directory
// streams, for depths 0 to 128.
void walkFolder(int folderFd, const std::string& shown, const std::string& relative, size_t root,
                int depth, std::vector<FoundFile>& found) {
    DIR* folder = fdopendir(folderFd);
    if (!folder) {
        found.push_back({shown, root, relative,
                         std::string("a folder that can't be read: ") + std::strerror(errno)});
        ::close(folderFd);
        return;
    }
    std::vector<std::string> names;
    // readdir tells an error from the end only by errno, set before each call.
    for (errno = 0; dirent* entry = readdir(folder); errno = 0) {
        if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
        names.push_back(entry->d_name);
    }
    // A folder that fails part way (a failing disk) says so rather than look smaller.
    if (errno != 0)
        found.push_back({shown, root, relative,
                         std::string("a folder that can't be read: ") + std::strerror(errno)});
    // Sorting makes the result independent of the order the file system lists names in. Names read
    // before a readdir error are still walked.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string path = joined(shown, name);
        std::string below = joined(relative, name);
        struct stat info;
        // Examined relative to the open folder, so renaming a parent meanwhile doesn't lead the
        // walk elsewhere.
        if (fstatat(dirfd(folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            found.push_back(
                {path, root, below, std::string("can't be examined: ") + std::strerror(errno)});
        } else if (S_ISLNK(info.st_mode)) {
            found.push_back({path, root, below, "a symbolic link, not followed"});
        } else if (S_ISDIR(info.st_mode)) {
            if (depth >= maxFolderDepth) {
                found.push_back({path, root, below, "folders nested too deep; not read"});
                continue;
            }
            // The entry may have become a link since fstatat; O_NOFOLLOW then makes the open fail,
            // and the folder is recorded as unreadable.
            int child = openat(dirfd(folder), name.c_str(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0)
                found.push_back(
                    {path, root, below,
                     std::string("a folder that can't be read: ") + std::strerror(errno)});
            else
                walkFolder(child, path, below, root, depth + 1, found);
        } else if (S_ISREG(info.st_mode)) {
            found.push_back({path, root, below, {}});
        } else {
            found.push_back({path, root, below, "not a regular file"});
        }
    }
    closedir(folder);
}

} // namespace

CollectionWalk findCollectionFiles(const std::vector<std::string>& paths) {
    CollectionWalk walk;
    walk.roots = paths;
    for (size_t root = 0; root < paths.size(); ++root) {
        const std::string& path = paths[root];
        struct stat info;
        // Unlike the entries below it, a path given by the caller may be a symbolic link: stat and
        // the open that follows both go through it.
        if (::stat(path.c_str(), &info) != 0) {
            walk.files.push_back({path, root, {}, std::strerror(errno)});
        } else if (S_ISDIR(info.st_mode)) {
            int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0)
                walk.files.push_back(
                    {path,
                     root,
                     {},
                     std::string("a folder that can't be read: ") + std::strerror(errno)});
            else
                walkFolder(fd, path, {}, root, 0, walk.files);
        } else if (S_ISREG(info.st_mode)) {
            walk.files.push_back({path, root, {}, {}});
        } else {
            walk.files.push_back({path, root, {}, "not a regular file"});
        }
    }
    return walk;
}

// Reopens a found file by stepping down from its root one name at a time, since O_NOFOLLOW guards
// only the last part of a path. For a/b.img it opens a as a folder, then b.img within it. The
// caller owns the descriptor returned; -1 means a step failed.
int openFoundFile(const CollectionWalk& walk, const FoundFile& file) {
    const std::string& root = walk.roots[file.root];
    // An empty relative path means the root is itself the file. O_NONBLOCK keeps the open from
    // waiting for a writer should a FIFO now stand there.
    if (file.relative.empty()) return ::open(root.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (size_t start = 0; folder >= 0;) {
        size_t slash = file.relative.find('/', start);
        // At the last name slash is npos, and the huge count makes substr run to the end of the
        // text.
        std::string name = file.relative.substr(start, slash - start);
        bool last = slash == std::string::npos;
        int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (last ? O_NONBLOCK : O_DIRECTORY);
        int next = openat(folder, name.c_str(), flags);
        int saved = errno;
        ::close(folder);
        // close may change errno, and the caller needs the reason openat failed.
        errno = saved;
        if (last || next < 0) return next;
        folder = next;
        start = slash + 1;
    }
    // Reached only when the root folder can't be opened; errno is still that of open.
    return -1;
}

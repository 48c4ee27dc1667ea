// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/user_dirs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

std::string environmentFolder(const char* name, const char* fallbackBelowHome) {
    const char* value = std::getenv(name);
    // The base directory rules ignore relative paths.
    if (value && value[0] == '/') return withSlash(value);
    return withSlash(homeDirectory() + fallbackBelowHome);
}

// The home folder the password file gives the user, or "" when it names none. The file
// is read directly rather than through the name service, which a statically linked
// program (the command-line tool) can't load.
std::string passwordFileHome(uid_t user) {
    std::FILE* file = std::fopen("/etc/passwd", "re");
    if (!file) return {};
    std::string home;
    while (struct passwd* entry = fgetpwent(file)) {
        if (entry->pw_uid == user && entry->pw_dir && entry->pw_dir[0] == '/') {
            home = entry->pw_dir;
            break;
        }
    }
    std::fclose(file);
    return home;
}

} // namespace

std::string homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return withSlash(home);
    std::string fromPasswordFile = passwordFileHome(getuid());
    if (!fromPasswordFile.empty()) return withSlash(fromPasswordFile);
    return "/";
}

std::string configDirectory() {
    return environmentFolder("XDG_CONFIG_HOME", ".config") + "quorvane/";
}

std::string privateExtractDirectory() {
    return environmentFolder("XDG_CACHE_HOME", ".cache") + "quorvane/extract/";
}

bool ensurePrivateDirectory(const std::string& path) {
    if (path.empty()) return false;
    std::string partial;
    size_t position = 0;
    while (position != std::string::npos) {
        position = path.find('/', position + 1);
        partial = path.substr(0, position);
        if (partial.empty() || partial == "/") continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string executablePath() {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, size_t(n));
}

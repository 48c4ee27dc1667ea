#include "platform/user_dirs.h"

#include <cerrno>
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

} // namespace

std::string homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return withSlash(home);
    struct passwd* entry = getpwuid(getuid());
    if (entry && entry->pw_dir) return withSlash(entry->pw_dir);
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

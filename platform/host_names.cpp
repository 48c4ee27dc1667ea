#include "platform/host_names.h"

#include "platform/code_page.h"

#include <algorithm>

namespace {

// Bytes of a space-padded field up to its first space.
void appendField(std::string& out, const char* field, size_t width) {
    for (size_t i = 0; i < width && field[i] != ' '; ++i) {
        char c = field[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        out += c;
    }
}

}  // namespace

std::string hostNameFromImageName(const char* name, const char* ext) {
    std::string bytes;
    appendField(bytes, name, 8);
    // A name whose first character is byte 0xE5 is held as 0x05, since 0xE5 there
    // marks a deleted entry.
    if (!bytes.empty() && bytes[0] == 0x05) bytes[0] = char(0xE5);
    std::string extension;
    appendField(extension, ext, 3);
    if (!extension.empty()) bytes += '.' + extension;

    // Control characters (NUL among them) are already '_'; a '/' would lead elsewhere.
    std::string host = imageTextToDisplay(bytes.data(), bytes.size());
    for (char& c : host)
        if (c == '/') c = '_';
    if (host.empty() || host == "." || host == "..")
        host = std::string(std::max<size_t>(host.size(), 1), '_');
    return host;
}

std::string joinHostPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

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

    // Convert first: the code page's characters then arrive whole, and only ASCII bytes
    // (which never occur inside a multi-byte UTF-8 sequence) are replaced below.
    std::string host = imageTextToHost(bytes);
    for (char& c : host) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '/') c = '_';
    }
    if (host.empty() || host == "." || host == "..")
        host = std::string(std::max<size_t>(host.size(), 1), '_');
    return host;
}

std::string joinHostPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

#include "platform/host_names.h"

#include "platform/code_page.h"

#include <algorithm>

namespace {

// The bytes of a space-padded field without its trailing blanks.
std::string trimmedField(const char* field, size_t width) {
    size_t length = width;
    while (length > 0 && field[length - 1] == ' ')
        --length;
    return std::string(field, length);
}

// The image bytes of the host name before conversion: "NAME.EXT", the dot only before
// an extension.
std::string imageNameBytes(const ImageName& entry) {
    std::string bytes = trimmedField(entry.name, 8);
    std::string extension = trimmedField(entry.ext, 3);
    if (!extension.empty()) bytes += '.' + extension;
    return bytes;
}

// The same bytes held without the heap, for the comparison with every other entry of a
// directory that each host name takes.
struct NameBytes {
    char text[12];
    size_t length = 0;
    explicit NameBytes(const ImageName& entry) {
        size_t name = 8, ext = 3;
        while (name > 0 && entry.name[name - 1] == ' ')
            --name;
        while (ext > 0 && entry.ext[ext - 1] == ' ')
            --ext;
        for (size_t i = 0; i < name; ++i)
            text[length++] = entry.name[i];
        if (ext) text[length++] = '.';
        for (size_t i = 0; i < ext; ++i)
            text[length++] = entry.ext[i];
    }
};

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// A byte that might come out as '_' or as some character of another byte: control
// characters, '/', '_', '.', and the upper half of the code page.
bool mayBecomeUnderscore(char c) {
    auto value = static_cast<unsigned char>(c);
    return value < 0x20 || value == 0x7F || c == '/' || c == '_' || c == '.' || value >= 0x80;
}

// A quick test that rules out most pairs without converting them: each image byte gives
// exactly one host character, so equal host names need equal lengths and, byte by byte,
// the same letter or two bytes that may both become the same character.
bool mayGiveSameHostName(const NameBytes& a, const NameBytes& b) {
    if (a.length != b.length) return false;
    for (size_t i = 0; i < a.length; ++i) {
        if (lowerAscii(a.text[i]) == lowerAscii(b.text[i])) continue;
        if (!mayBecomeUnderscore(a.text[i]) || !mayBecomeUnderscore(b.text[i])) return false;
    }
    return true;
}

// Whether the host name is the name itself, only lower-cased from capitals: no byte was
// replaced and no small letter had to be folded onto a capital.
bool isPlainName(const ImageName& entry, const std::string& bytes, const std::string& host) {
    if (bytes.empty() || bytes == "." || bytes == "..") return false;
    // A dot inside the name field would pass for the one before the extension.
    if (trimmedField(entry.name, 8).find('.') != std::string::npos) return false;
    size_t underscores = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto value = static_cast<unsigned char>(bytes[i]);
        if ((value < 0x20 && !(i == 0 && value == 0x05)) || value == 0x7F || bytes[i] == '/' ||
            (bytes[i] >= 'a' && bytes[i] <= 'z'))
            return false;
        if (bytes[i] == '_') ++underscores;
    }
    return size_t(std::count(host.begin(), host.end(), '_')) == underscores;
}

// "stem~N.ext" for a host name "stem.ext" (or "name~N" without an extension).
std::string withTail(const std::string& host, size_t number) {
    size_t dot = host.find_last_of('.');
    if (dot == std::string::npos || dot == 0) dot = host.size();
    return host.substr(0, dot) + "~" + std::to_string(number) + host.substr(dot);
}

} // namespace

std::string hostNameFromImageName(const char* name, const char* ext) {
    std::string bytes = imageNameBytes({name, ext});
    for (char& c : bytes)
        c = lowerAscii(c);
    // A name whose first character is byte 0xE5 is held as 0x05, since 0xE5 there
    // marks a deleted entry.
    if (!bytes.empty() && bytes[0] == 0x05) bytes[0] = char(0xE5);

    // Control characters (NUL among them) are already '_'; a '/' would lead elsewhere.
    std::string host = imageTextToDisplay(bytes.data(), bytes.size());
    for (char& c : host)
        if (c == '/') c = '_';
    if (host.empty() || host == "." || host == "..")
        host = std::string(std::max<size_t>(host.size(), 1), '_');
    return host;
}

std::string hostNameInDirectory(const std::vector<ImageName>& directory, size_t index) {
    const ImageName& entry = directory[index];
    std::string host = hostNameFromImageName(entry.name, entry.ext);
    std::string bytes = imageNameBytes(entry);
    bool plain = isPlainName(entry, bytes, host);
    NameBytes quick(entry);

    // The entries that come out as the same host name, and this one's place among them.
    size_t rank = 0;
    bool shared = false;
    for (size_t i = 0; i < directory.size(); ++i) {
        if (i == index) continue;
        if (!mayGiveSameHostName(quick, NameBytes(directory[i]))) continue;
        std::string other = imageNameBytes(directory[i]);
        std::string otherHost = hostNameFromImageName(directory[i].name, directory[i].ext);
        if (otherHost != host) continue;
        shared = true;
        bool otherPlain = isPlainName(directory[i], other, otherHost);
        if (otherPlain > plain || (otherPlain == plain && i < index)) ++rank;
    }
    if (!shared || rank == 0) return host;

    // The rank-th tail that no entry of the directory has as its own host name.
    std::vector<std::string> taken;
    for (const ImageName& other : directory)
        taken.push_back(hostNameFromImageName(other.name, other.ext));
    for (size_t number = 1;; ++number) {
        std::string candidate = withTail(host, number);
        if (std::find(taken.begin(), taken.end(), candidate) != taken.end()) continue;
        if (--rank == 0) return candidate;
    }
}

std::string hostNameFromGivenName(const std::string& given, bool* plain) {
    std::string host = given;
    bool unchanged = true;
    for (char& c : host) {
        auto value = static_cast<unsigned char>(c);
        if (c == '/' || value < 0x20 || value == 0x7F) {
            c = '_';
            unchanged = false;
        }
    }
    if (host.empty() || host == "." || host == "..") {
        host = std::string(std::max<size_t>(host.size(), 1), '_');
        unchanged = false;
    }
    if (plain) *plain = unchanged;
    return host;
}

namespace {

bool sameIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

} // namespace

std::string uniqueGivenHostName(const std::vector<std::string>& names, size_t index,
                                bool* numbered) {
    if (numbered) *numbered = false;
    bool plain = false;
    std::string host = hostNameFromGivenName(names[index], &plain);
    size_t rank = 0;
    bool shared = false;
    std::vector<std::string> taken;
    taken.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        bool otherPlain = false;
        taken.push_back(hostNameFromGivenName(names[i], &otherPlain));
        if (i == index || !sameIgnoringAsciiCase(taken.back(), host)) continue;
        shared = true;
        if (otherPlain > plain || (otherPlain == plain && i < index)) ++rank;
    }
    if (!shared || rank == 0) return host;
    if (numbered) *numbered = true;
    for (size_t number = 1;; ++number) {
        std::string candidate = withTail(host, number);
        bool free = true;
        for (const std::string& other : taken)
            free = free && !sameIgnoringAsciiCase(other, candidate);
        if (free && --rank == 0) return candidate;
    }
}

std::string joinHostPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host_names.h"

#include "platform/code_page.h"
#include "platform/display_text.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

// The length of a space-padded field without its trailing blanks.
size_t trimmedLength(const char* field, size_t width) {
    size_t length = width;
    while (length > 0 && field[length - 1] == ' ')
        --length;
    return length;
}

std::string trimmedField(const char* field, size_t width) {
    return std::string(field, trimmedLength(field, width));
}

// The image bytes of the host name before conversion: "NAME.EXT", the dot only before
// an extension.
std::string imageNameBytes(const ImageName& entry) {
    std::string bytes(entry.name, trimmedLength(entry.name, 8));
    size_t extensionLength = trimmedLength(entry.ext, 3);
    if (extensionLength) {
        bytes += '.';
        bytes.append(entry.ext, extensionLength);
    }
    return bytes;
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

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

std::string lowerAsciiText(std::string text) {
    for (char& c : text)
        c = lowerAscii(c);
    return text;
}

// Gives numeric tails to host names that the directory holds more than once (compared
// by key): the name that needed no change (plain) keeps it, the first in image order
// among equals; each other one, in that order, takes the next "~N" whose key is no host
// name of the directory. numbered (if given) marks the ones that took a tail.
template <typename Key>
void numberSharedNames(std::vector<std::string>& hosts, const std::vector<bool>& plain, Key key,
                       std::vector<bool>* numbered) {
    if (numbered) numbered->assign(hosts.size(), false);
    // Nearly every directory holds no two such names, which one sort shows without the
    // sets below.
    std::vector<std::string> keys;
    keys.reserve(hosts.size());
    for (const std::string& host : hosts)
        keys.push_back(key(host));
    std::sort(keys.begin(), keys.end());
    if (std::adjacent_find(keys.begin(), keys.end()) == keys.end()) return;

    std::unordered_set<std::string> taken;
    std::unordered_map<std::string, std::vector<size_t>> sharers;
    for (size_t i = 0; i < hosts.size(); ++i) {
        std::string k = key(hosts[i]);
        taken.insert(k);
        sharers[k].push_back(i);
    }
    for (auto& [k, group] : sharers) {
        if (group.size() < 2) continue;
        std::stable_sort(group.begin(), group.end(),
                         [&plain](size_t a, size_t b) { return plain[a] > plain[b]; });
        size_t number = 0;
        for (size_t rank = 1; rank < group.size(); ++rank) {
            std::string& host = hosts[group[rank]];
            do
                ++number;
            while (taken.count(key(withTail(host, number))));
            host = withTail(host, number);
            if (numbered) (*numbered)[group[rank]] = true;
        }
    }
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

std::vector<std::string> hostNamesInDirectory(const std::vector<ImageName>& directory) {
    std::vector<std::string> hosts;
    std::vector<bool> plain;
    hosts.reserve(directory.size());
    plain.reserve(directory.size());
    for (const ImageName& entry : directory) {
        hosts.push_back(hostNameFromImageName(entry.name, entry.ext));
        plain.push_back(isPlainName(entry, imageNameBytes(entry), hosts.back()));
    }
    numberSharedNames(
        hosts, plain, [](const std::string& host) { return host; }, nullptr);
    return hosts;
}

std::string hostNameFromGivenName(const std::string& given, bool* plain) {
    // Controls that would drive a terminal or reorder the name as shown go first.
    std::string host = safeDisplayText(given);
    bool unchanged = host == given;
    for (char& c : host) {
        if (c == '/') {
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

std::vector<std::string> uniqueGivenHostNames(const std::vector<std::string>& names,
                                              std::vector<bool>* numbered) {
    std::vector<std::string> hosts;
    std::vector<bool> plain;
    hosts.reserve(names.size());
    plain.reserve(names.size());
    for (const std::string& name : names) {
        bool unchanged = false;
        hosts.push_back(hostNameFromGivenName(name, &unchanged));
        plain.push_back(unchanged);
    }
    numberSharedNames(hosts, plain, lowerAsciiText, numbered);
    return hosts;
}

std::string joinHostPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

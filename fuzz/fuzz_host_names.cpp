// SPDX-License-Identifier: GPL-3.0-or-later
// The host name made from an entry's 8 + 3 name bytes is one plain name: never empty,
// "." or "..", never holding '/', NUL or a control character, and valid UTF-8.

#include "platform/host_names.h"

#include "fuzz_support.h"

#include <cstring>

namespace {

// Checks UTF-8 and returns false on a control character (C0, DEL or C1).
bool isPlainUtf8(const std::string& text, std::string& why) {
    size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t length = lead < 0x80           ? 1
                        : (lead >> 5) == 0x6  ? 2
                        : (lead >> 4) == 0xE  ? 3
                        : (lead >> 3) == 0x1E ? 4
                                              : 0;
        if (length == 0 || i + length > text.size()) return why = "broken UTF-8", false;
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return why = "broken UTF-8", false;
            code = code << 6 | (next & 0x3F);
        }
        if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0))
            return why = "control character", false;
        i += length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The two fields as a directory entry holds them; a short input is padded with blanks.
    char fields[11];
    std::memset(fields, ' ', sizeof fields);
    std::memcpy(fields, data, size < sizeof fields ? size : sizeof fields);
    const std::string host = hostNameFromImageName(fields, fields + 8);

    FUZZ_CHECK(!host.empty(), "empty name");
    FUZZ_CHECK(host != "." && host != "..", host);
    FUZZ_CHECK(host.find('/') == std::string::npos, host);
    FUZZ_CHECK(host.find('\0') == std::string::npos, "NUL inside");
    std::string why;
    FUZZ_CHECK(isPlainUtf8(host, why), why);
    // Each of the 12 characters at most (name, dot, extension) takes 3 bytes of UTF-8.
    FUZZ_CHECK(host.size() <= 12 * 3, host);
    // The host name sits inside the folder it is joined to.
    const std::string joined = joinHostPath("/folder", host);
    FUZZ_CHECK(joined == "/folder/" + host, joined);
    return 0;
}

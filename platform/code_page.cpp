#include "platform/code_page.h"

#include <cerrno>
#include <iconv.h>

namespace {

std::string currentCodePage = "CP850";

// Converts text with iconv, one character at a time on failure, so that a character
// without a mapping becomes a single '_' and the rest still comes through.
std::string convert(const char* from, const char* to, const char* bytes, size_t length) {
    iconv_t cd = iconv_open(to, from);
    std::string out;
    if (cd == iconv_t(-1)) {
        for (size_t i = 0; i < length; ++i)
            out += (static_cast<unsigned char>(bytes[i]) < 0x80) ? bytes[i] : '_';
        return out;
    }
    char* in = const_cast<char*>(bytes);
    size_t inLeft = length;
    char buffer[256];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, size_t(outPtr - buffer));
        if (result == size_t(-1) && errno != E2BIG) {
            // EILSEQ or EINVAL: skip one input character (a whole UTF-8 sequence when
            // converting from UTF-8) and put '_' in its place.
            size_t skip = 1;
            if (std::string(from) == "UTF-8") {
                while (skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80)
                    ++skip;
            }
            in += skip;
            inLeft -= skip;
            out += '_';
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace

bool setImageCodePage(const std::string& name) {
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    if (cd == iconv_t(-1)) return false;
    iconv_close(cd);
    currentCodePage = name;
    return true;
}

const std::string& imageCodePage() { return currentCodePage; }

std::string imageTextToHost(const char* bytes, size_t length) {
    return convert(currentCodePage.c_str(), "UTF-8", bytes, length);
}

std::string imageTextToDisplay(const char* bytes, size_t length) {
    std::string text = imageTextToHost(bytes, length);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    return text;
}

std::string hostTextToImage(const std::string& utf8) {
    return convert("UTF-8", currentCodePage.c_str(), utf8.data(), utf8.size());
}

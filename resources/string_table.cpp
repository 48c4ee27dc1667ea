#include "resources/string_table.h"

#include <algorithm>
#include <iterator>

namespace {

struct StringEntry {
    uint32_t id;
    const char* text;
};

// Sorted by id.
constexpr StringEntry stringTable[] = {
    {1001, "Image file (*.IM?)|*.IM?|All files (*.*)|*.*|"},
    {1014, "Quorvane"},
    {1015, "Quorvane - (Untitled)"},
    {1018, "The file %s can't be injected"},
    {1019, "The directorie %s can't be created"},
    {1021, "The label can't be changed"},
    {1022, "Do you want save before closing"},
    {1023, "Quorvane"},
    {1024, "%s already exist\nReplace existing file"},
    {1038, "The disk isn't empty. Do you want continue"},
    {1040, "Error reading file %s"},
    {1041, "Error writing file %s"},
    {1046, "This operation need an open image"},
};

std::string replaceFirst(const std::string& text, const std::string& pattern,
                         const std::string& value) {
    size_t at = text.find(pattern);
    if (at == std::string::npos) return text;
    return text.substr(0, at) + value + text.substr(at + pattern.size());
}

}  // namespace

const char* loadString(uint32_t id) {
    auto it = std::lower_bound(std::begin(stringTable), std::end(stringTable), id,
                               [](const StringEntry& e, uint32_t key) { return e.id < key; });
    if (it == std::end(stringTable) || it->id != id) return "";
    return it->text;
}

std::string formatString(uint32_t id, const std::string& argument) {
    return replaceFirst(loadString(id), "%s", argument);
}

std::string formatString(uint32_t id, unsigned long number) {
    std::string text = loadString(id);
    std::string result = replaceFirst(text, "%lu", std::to_string(number));
    if (result == text) result = replaceFirst(text, "%u", std::to_string(number));
    return result;
}

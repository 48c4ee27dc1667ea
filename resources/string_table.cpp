// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/string_table.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string_view>

namespace {

// Keeps the program's texts in one constant table sorted by id and looks them up by binary search.
// The formatting functions fetch a text the same way and then fill in one placeholder, choosing
// the accepted forms by the type of the argument. An unknown id yields an empty text all the way
// through, so callers get an empty result rather than a null pointer.
struct StringEntry {
    uint32_t id;
    const char* text;
};

// Sorted by id. The help line of command n is string n + 1000 (1101..1149).
constexpr StringEntry stringTable[] = {
    {1001, "Image file (*.IM?)|*.IM?|All files (*.*)|*.*|"},
    {1003, "Disk error n.%lu on track %lu, head %lu"},
    {1010, "%lu %% compteted"},
    {1011, "%lu byte free"},
    {1013, "Drive %c:"},
    {1014, "Quorvane"},
    {1015, "Quorvane - (Untitled)"},
    {1016, "Quorvane - %s"},
    {1018, "The file %s can't be injected"},
    {1019, "The directorie %s can't be created"},
    {1021, "The label can't be changed"},
    {1022, "Do you want save before closing"},
    {1023, "Quorvane"},
    {1024, "%s already exist\nReplace existing file"},
    {1030, "386 Enhanced mode"},
    {1031, "Standard mode"},
    {1032, "NT mode"},
    {1033, "present"},
    {1034, "none"},
    {1035, "KB free"},
    {1036, "KB free"},
    {1037, "The disk has different format from image"},
    {1038, "The disk isn't empty. Do you want continue"},
    {1039, "Inject"},
    {1040, "Error reading file %s"},
    {1041, "Error writing file %s"},
    {1042, "%lu Ko"},
    {1043, "%s Mo"},
    {1044, "%lu files (%lu bytes)"},
    {1045, "%lu files selected (%lu bytes)"},
    {1046, "This operation need an open image"},
    {1047, "QUORVAUS.HLP"},
    {1049, "No application is registered for the file %s"},
    {1050, "All files (*.*)|*.*|"},
    {1051, "Image file (*.IMA)|*.IMA|All files (*.*)|*.*|"},
    {1101, "Create new image"},
    {1102, "Open an image file"},
    {1103, "Save current image"},
    {1104, "Save current image with a new name"},
    {1106, "Quit Quorvane"},
    {1110, "Read a floppy and put his image in memory"},
    {1111, "Write current image on a floppy"},
    {1112, "Format a floppy and write current image on it"},
    {1113, "Compare current image with a floppy"},
    {1117, "About Quorvane"},
    {1120, "Set Quorvane Option"},
    {1121, "Change current font"},
    {1122, "Close current image"},
    {1123, "Select files in current image"},
    {1124, "Extract files from current image"},
    {1125, "Specifie path and extract files from current image"},
    {1126, "Inject files in current image"},
    {1127, "Create directory in current image"},
    {1131, "Sort file by name"},
    {1132, "Sort file by extension"},
    {1133, "Sort file by size"},
    {1134, "Sort file by date"},
    {1140, "Use device A: for read and write floppy"},
    {1141, "Use device B: for read and write floppy"},
    {1142, "Reading"},
    {1143, "Writing"},
    {1145, "Formatting"},
    {1146, "Verify"},
    {1147, "Reading disk"},
    {1148, "Writing disk"},
    {1149, "Display help contents"},
    {1150, "%s was extracted under a numbered name, since another file of its directory has the "
           "same name on the host"},
    {1151, "Comparing"},
    {1152, "Comparing disk"},
    {1153, "%s was extracted under a numbered name, since a file of another directory took its "
           "name on the host"},
};

// loadString searches by halves: a row out of order would hide its neighbours.
constexpr bool isSortedById() {
    // Starts at 1 because each row is compared with the one before it; equal ids fail too, so a
    // duplicate is caught as well as a wrong order.
    for (size_t i = 1; i < std::size(stringTable); ++i)
        if (stringTable[i - 1].id >= stringTable[i].id) return false;
    return true;
}
// Checked while compiling, so a new row in the wrong place stops the build instead of making
// lookups fail at run time.
static_assert(isSortedById(), "the string table must stay sorted by id");

// Expands the first placeholder of a format that is one of the given forms with the
// value, and "%%" into "%", as printf would; later placeholders stay as they are. The
// value is inserted as it is, so a "%" inside it is never taken for a placeholder.
std::string expandFirst(const char* format, std::initializer_list<std::string_view> forms,
                        const std::string& value) {
    std::string result;
    bool expanded = false;
    // A view of the text still to be read; each pass of the loop removes at least one character
    // from its front, so the loop ends.
    std::string_view rest = format;
    while (!rest.empty()) {
        // Tested before the placeholders so that the second "%" of a pair can't start one: "%%lu"
        // comes out as "%lu", not as a percent sign and a number.
        if (rest.starts_with("%%")) {
            result += '%';
            rest.remove_prefix(2);
            continue;
        }
        bool matched = false;
        // Once a value has gone in, later placeholders fall through to the plain copy below.
        // String 1003 with the number 5 becomes "Disk error n.5 on track %lu, head %lu".
        if (!expanded && rest.front() == '%') {
            for (std::string_view form : forms) {
                if (!rest.starts_with(form)) continue;
                result += value;
                rest.remove_prefix(form.size());
                expanded = matched = true;
                break;
            }
        }
        // The placeholder is already consumed, so copying a character here would lose the one
        // after it from the scan, or read past the end when the placeholder closed the text.
        if (matched) continue;
        result += rest.front();
        rest.remove_prefix(1);
    }
    return result;
}

} // namespace

// The pointer refers to a string literal, so it stays valid for the whole run and must not be
// freed.
const char* loadString(uint32_t id) {
    auto it = std::lower_bound(std::begin(stringTable), std::end(stringTable), id,
                               [](const StringEntry& e, uint32_t key) { return e.id < key; });
    // The search gives the first row whose id is not below the one wanted, which may be a
    // different row: 1005 lands on 1010. An id above the last row gives the end, which must be
    // tested before the row is read.
    if (it == std::end(stringTable) || it->id != id) return "";
    return it->text;
}

std::string formatString(uint32_t id, const std::string& argument) {
    return expandFirst(loadString(id), {"%s", "%c"}, argument);
}

std::string formatString(uint32_t id, unsigned long number) {
    // String 1010 with 42 gives "42 % compteted": the number replaces "%lu" and the pair "%%"
    // shrinks to one sign.
    return expandFirst(loadString(id), {"%lu", "%ld", "%u"}, std::to_string(number));
}

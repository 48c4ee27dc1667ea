// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/dialog_templates.h"

#include "platform/version.h"
#include "resources/resource_ids.h"

#include <cctype>

namespace {

using Kind = DialogControlKind;
constexpr int none = noControlId;
constexpr const char* dialogFace = "MS Sans Serif";

// Each value in the lower rows stands 4 above its caption, and the rows are 12 apart: "Memory:" at
// 114 has its value at 110, the next pair is at 126 and 122. The version text is joined from
// neighbouring literals, so QUORVANE_VERSION has to be a string literal.
constexpr DialogControl aboutControls[] = {
    {controlAboutIcon, Kind::icon, "QUORVANICO", {7, 5, 18, 20}, 0},
    {controlAboutTitle, Kind::staticText, "", {53, 6, 100, 8}, 0},
    {none, Kind::staticText, "Quorvane Version " QUORVANE_VERSION, {42, 25, 105, 10}, 0},
    {none, Kind::blackRule, "", {42, 95, 152, 1}, 0},
    {controlAboutBelowRule, Kind::staticText, "", {42, 102, 150, 8}, 0},
    {none, Kind::staticText, "Memory:", {42, 114, 106, 8}, 0},
    {controlAboutMemory, Kind::staticText, "", {145, 110, 60, 8}, 0},
    {none, Kind::staticText, "Math Co-processor:", {42, 126, 102, 8}, 0},
    {controlAboutCoprocessor, Kind::staticText, "", {145, 122, 58, 8}, 0},
    {none, Kind::staticText, "Disk Space:", {42, 138, 101, 8}, 0},
    {controlAboutDiskSpace, Kind::staticText, "", {145, 134, 58, 8}, 0},
    {controlOk, Kind::pushButton, "OK", {165, 10, 40, 14}, styleTabStop},
};

// The offered capacities in one column, standard formats first; the button of
// DiskFormat row r has id 500 + r.
constexpr uint32_t capacityRadio = styleAutomatic | styleTabStop;
// The order is the one on the screen, not that of the ids: 820 Ko is row 10 (510) but comes after
// row 13 (513). styleGroupStart is on the first button and then on OK, so the buttons under both
// headings form one group. The last button ends at 128 + 10 = 138 and the box at 4 + 140 = 144, so
// another row 11 lower, ending at 149, needs a taller box.
constexpr DialogControl capacityControls[] = {
    {none, Kind::groupBox, "Format", {6, 4, 96, 140}, 0},
    {none, Kind::staticText, "Standard format:", {12, 15, 84, 8}, 0},
    {500, Kind::radioButton, "160 Ko", {20, 26, 60, 10}, capacityRadio | styleGroupStart},
    {501, Kind::radioButton, "180 Ko", {20, 37, 60, 10}, capacityRadio},
    {504, Kind::radioButton, "320 Ko", {20, 48, 60, 10}, capacityRadio},
    {505, Kind::radioButton, "360 Ko", {20, 59, 60, 10}, capacityRadio},
    {508, Kind::radioButton, "720 Ko", {20, 70, 60, 10}, capacityRadio},
    {511, Kind::radioButton, "1.2 Mo", {20, 81, 60, 10}, capacityRadio},
    {513, Kind::radioButton, "1.44 Mo", {20, 92, 60, 10}, capacityRadio},
    {none, Kind::staticText, "No-standard format:", {12, 106, 84, 8}, 0},
    {510, Kind::radioButton, "820 Ko", {20, 117, 60, 10}, capacityRadio},
    {519, Kind::radioButton, "1.72 Mo", {20, 128, 60, 10}, capacityRadio},
    {controlOk, Kind::defaultPushButton, "OK", {110, 8, 44, 14}, styleTabStop | styleGroupStart},
    {controlCancel, Kind::pushButton, "Cancel", {110, 26, 44, 14}, styleTabStop},
};

// Centred by hand in the width of 130: the gauge is at (130 - 80) / 2 = 25 and the button at (130
// - 44) / 2 = 43. A new width in templates means working these out again.
constexpr DialogControl diskControls[] = {
    {controlDiskDrive, Kind::staticText, "Floppy", {2, 5, 126, 10}, styleCentred},
    {controlDiskFormatting, Kind::staticText, "", {2, 15, 126, 10}, styleCentred},
    {controlDiskTransfer, Kind::staticText, "", {2, 25, 126, 10}, styleCentred},
    {controlDiskVerify, Kind::staticText, "", {2, 35, 126, 10}, styleCentred},
    {controlDiskGauge, Kind::gauge, "", {25, 55, 80, 13}, 0},
    {controlCancel, Kind::defaultPushButton, "Cancel", {43, 73, 44, 14}, styleTabStop},
};

constexpr uint32_t preferenceCheck = styleAutomatic | styleTabStop;
// The buttons end at 228 + 14 = 242 in a dialog 246 high. The last check boxes are 16 apart, so
// one more puts the buttons at 244 and needs a height of 262 in templates.
constexpr DialogControl preferenceControls[] = {
    {controlIgnoreUnusedOnRead,
     Kind::checkBox,
     "Ignore unused track when &reading",
     {5, 10, 175, 10},
     preferenceCheck},
    {controlIgnoreUnusedOnWrite,
     Kind::checkBox,
     "Ignore unused track when &writing",
     {5, 27, 175, 10},
     preferenceCheck},
    {controlCheckDiskBeforeWrite,
     Kind::checkBox,
     "Verify disk content &before write",
     {5, 44, 175, 10},
     preferenceCheck},
    {controlVerifyWrite, Kind::checkBox, "&Verify writing", {5, 61, 175, 10}, preferenceCheck},
    {controlTruncateImage,
     Kind::checkBox,
     "&Truncate unused image part",
     {5, 77, 175, 10},
     preferenceCheck},
    {controlConfirmOverwrite,
     Kind::checkBox,
     "&Confirm overwriting when extract",
     {5, 93, 175, 10},
     preferenceCheck},
    {none, Kind::groupBox, "Extract directories", {7, 112, 175, 78}, 0},
    {none, Kind::staticText, "&Path:", {16, 134, 19, 10}, styleNoWordWrap},
    {controlExtractPath,
     Kind::edit,
     "",
     {40, 132, 92, 12},
     styleBorder | styleTabStop | styleAutoScroll | styleOemConvert},
    {controlBrowse, Kind::pushButton, "&Browse...", {135, 131, 43, 15}, styleTabStop},
    {controlMethodNone,
     Kind::radioButton,
     "&Ignore subdirectories",
     {25, 148, 130, 10},
     styleAutomatic | styleGroupStart},
    {controlMethodFlat,
     Kind::radioButton,
     "&Extract all in the same directorie",
     {25, 162, 136, 10},
     styleAutomatic},
    {controlMethodCreate,
     Kind::radioButton,
     "E&xtract with pathname",
     {25, 175, 129, 10},
     styleAutomatic},
    // Long names and the read record came later than the rest: their boxes go under the
    // others, and the buttons a row down for each.
    {controlLongNames,
     Kind::checkBox,
     "Show and extract &long file names",
     {5, 196, 175, 10},
     preferenceCheck},
    {controlKeepReadRecord,
     Kind::checkBox,
     "&Keep a record and a sector map of each read",
     {5, 212, 175, 10},
     preferenceCheck},
    {controlOk, Kind::defaultPushButton, "OK", {34, 228, 50, 14}, styleTabStop},
    {controlCancel, Kind::pushButton, "Cancel", {100, 228, 50, 14}, styleTabStop},
};

constexpr DialogControl selectControls[] = {
    {none, Kind::staticText, "&File(s):", {5, 24, 34, 10}, 0},
    {controlPattern, Kind::edit, "", {5, 41, 54, 12}, styleBorder | styleTabStop | styleAutoScroll},
    {controlSelectButton, Kind::defaultPushButton, "&Select", {71, 6, 58, 14}, styleTabStop},
    {controlDeselectButton, Kind::pushButton, "&Deselect", {71, 23, 58, 14}, styleTabStop},
    {controlCancel, Kind::pushButton, "&Close", {71, 40, 58, 14}, styleTabStop},
};

// The path, the three methods and Browse have the same ids as in preferenceControls, so an id
// names a control only together with its dialog. The group started at the first method ends at OK,
// which starts the next.
constexpr DialogControl extractControls[] = {
    {none, Kind::staticText, "&Path:", {5, 4, 34, 10}, 0},
    {controlExtractPath,
     Kind::edit,
     "",
     {5, 17, 108, 12},
     styleBorder | styleTabStop | styleAutoScroll | styleOemConvert},
    {none, Kind::groupBox, "Extract directories", {2, 33, 149, 55}, 0},
    {controlMethodNone,
     Kind::radioButton,
     "&Ignore subdirectories",
     {12, 47, 130, 10},
     styleAutomatic | styleGroupStart},
    {controlMethodFlat,
     Kind::radioButton,
     "&Extract all in the same directorie",
     {12, 60, 136, 10},
     styleAutomatic},
    {controlMethodCreate,
     Kind::radioButton,
     "E&xtract with pathname",
     {12, 73, 129, 10},
     styleAutomatic},
    {controlOk, Kind::pushButton, "OK", {27, 93, 40, 14}, styleTabStop | styleGroupStart},
    {controlCancel, Kind::pushButton, "Cancel", {76, 93, 40, 14}, styleTabStop},
    {controlBrowse, Kind::pushButton, "&Browse...", {116, 16, 43, 15}, styleTabStop},
};

// styleNoPrefix lets an '&' in the text of the top line show as itself instead of underlining the
// next letter. The hidden Help button is still found by findDialogControl.
constexpr DialogControl createDirectoryControls[] = {
    {controlCreateDirTop, Kind::staticText, "", {3, 9, 127, 10}, styleNoPrefix | styleNoWordWrap},
    {none, Kind::staticText, "&Name:", {5, 26, 20, 10}, 0},
    {controlCreateDirName,
     Kind::edit,
     "",
     {30, 26, 100, 12},
     styleBorder | styleTabStop | styleUpperCase | styleOemConvert | styleAutoScroll},
    {controlCreateDirBottom, Kind::staticText, "", {3, 47, 127, 10}, 0},
    {controlOk, Kind::defaultPushButton, "OK", {135, 8, 40, 14}, styleTabStop},
    {controlCancel, Kind::pushButton, "Cancel", {135, 25, 40, 14}, styleTabStop},
    {controlCreateDirHelp, Kind::pushButton, "&Help", {135, 45, 40, 14}, styleHidden},
};

// The drive box's height of 66 counts its opened list, so its rectangle runs down to 89, past the
// top of the folder list at 47. The scratch list at 210 stays out of sight only while the width in
// templates, now 201, is no greater than that.
constexpr DialogControl browserControls[] = {
    {controlBrowserPath, Kind::staticText, "", {50, 7, 99, 10}, 0},
    {none, Kind::staticText, "D&rives:", {6, 24, 33, 10}, 0},
    {controlBrowserDrives,
     Kind::comboBox,
     "",
     {49, 23, 101, 66},
     styleDropDownList | styleOwnerDrawn | styleVerticalScroll | styleTabStop},
    {none, Kind::staticText, "&Directories:", {5, 47, 42, 8}, 0},
    {controlBrowserFolders,
     Kind::listBox,
     "",
     {49, 47, 101, 77},
     styleOwnerDrawn | styleBorder | styleVerticalScroll | styleTabStop},
    {controlOk, Kind::pushButton, "OK", {157, 6, 40, 14}, styleTabStop},
    // Outside the dialog's width, never seen: a sorted scratch list.
    {controlBrowserScratch,
     Kind::listBox,
     "",
     {210, 6, 110, 100},
     styleSorted | styleBorder | styleVerticalScroll},
    {controlCancel, Kind::pushButton, "Cancel", {157, 26, 40, 14}, styleTabStop},
    {controlBrowserMake, Kind::pushButton, "&Make...", {157, 46, 40, 14}, styleTabStop},
    {controlBrowserNetwork, Kind::pushButton, "Net&work...", {157, 66, 40, 14}, styleTabStop},
};

// The names are the lookup keys: of two rows whose names differ only in case, the later would
// never be found.
constexpr DialogTemplate templates[] = {
    {dialogAboutBox, "About Quorvane", {72, 22, 209, 153}, dialogFace, 8, aboutControls},
    {dialogCapacity, "Capacity", {40, 30, 160, 150}, dialogFace, 8, capacityControls},
    {dialogDisk, "", {30, 30, 130, 92}, dialogFace, 8, diskControls},
    {dialogPreference, "Preference", {0, 0, 185, 246}, dialogFace, 8, preferenceControls},
    {dialogSelect, "Select Files", {15, 12, 133, 83}, dialogFace, 8, selectControls},
    {dialogExtract, "Extract...", {7, 18, 160, 111}, dialogFace, 8, extractControls},
    {dialogCreateDirectory,
     "Create Directory",
     {20, 20, 180, 63},
     dialogFace,
     8,
     createDirectoryControls},
    {dialogBrowser, "Path", {21, 23, 201, 125}, "Helv", 8, browserControls},
};

// Comparing the lengths first keeps right[i] in range and stops a name from matching its own
// beginning. The casts are needed because toupper is undefined for negative char values.
bool sameNameIgnoringCase(std::string_view left, std::string_view right) {
    if (left.size() != right.size()) return false;
    for (size_t i = 0; i < left.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(left[i])) !=
            std::toupper(static_cast<unsigned char>(right[i])))
            return false;
    return true;
}

} // namespace

// A view of the table above: it stays valid as long as the program runs, and the caller frees
// nothing.
std::span<const DialogTemplate> dialogTemplates() { return templates; }

// Null when no name matches. The loop variable is a reference, so the address returned is that of
// the table's row and not of a passing copy.
const DialogTemplate* findDialogTemplate(std::string_view name) {
    for (const DialogTemplate& dialog : templates)
        if (sameNameIgnoringCase(dialog.name, name)) return &dialog;
    return nullptr;
}

// Gives the first control with the id, or null. Asked for noControlId in the About box, it gives
// the version line, the first there without an id of its own.
const DialogControl* findDialogControl(const DialogTemplate& dialog, int id) {
    for (const DialogControl& control : dialog.controls)
        if (control.id == id) return &control;
    return nullptr;
}

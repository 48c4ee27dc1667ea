// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/gui/preferences_dialog.h"

#include "resources/resource_ids.h"
#include "shell/gui/extract_dialog.h"
#include "shell/gui/template_dialog.h"
#include "shell/settings.h"

namespace {

// The check boxes and the fields they show.
struct PreferenceBox {
    // Must be an id present in the dialog template, because isButtonChecked() returns false for an
    // absent control and OK would then clear the field.
    int id;
    // A pointer to member, so one table drives both loading and storing on whichever record the
    // caller passes.
    bool Settings::*field;
};

constexpr PreferenceBox preferenceBoxes[] = {
    {controlIgnoreUnusedOnRead, &Settings::ignoreUnusedOnRead},
    {controlIgnoreUnusedOnWrite, &Settings::ignoreUnusedOnWrite},
    {controlCheckDiskBeforeWrite, &Settings::checkDiskBeforeWrite},
    {controlVerifyWrite, &Settings::verifyWrite},
    {controlTruncateImage, &Settings::truncateImage},
    {controlConfirmOverwrite, &Settings::confirmOverwrite},
    {controlLongNames, &Settings::longNames},
    {controlKeepReadRecord, &Settings::keepReadRecord},
};

} // namespace

// Returns false both for a missing template and for a cancelled dialog, so a caller cannot tell
// the two apart.
bool runPreferencesDialog(QWidget* owner, Settings& record) {
    const DialogTemplate* dialogTemplate = findDialogTemplate(dialogPreference);
    if (!dialogTemplate) return false;
    TemplateDialog dialog(*dialogTemplate, owner);
    dialog.setObjectName(QString::fromLatin1(dialogPreference));
    showExtractChoices(dialog, record);
    for (const PreferenceBox& box : preferenceBoxes)
        dialog.checkButton(box.id, record.*box.field);
    // The boxes are copied back only past this test, which is what leaves their fields unchanged
    // on Cancel.
    if (dialog.exec() != QDialog::Accepted) return false;
    storeExtractChoices(dialog, record);
    for (const PreferenceBox& box : preferenceBoxes)
        record.*box.field = dialog.isButtonChecked(box.id);
    return true;
}

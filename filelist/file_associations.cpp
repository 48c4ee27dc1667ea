// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelist/file_associations.h"

#include "platform/code_page.h"
#include "platform/ini_profile.h"

#include <QMimeDatabase>
#include <unordered_map>

namespace {

// A list refresh asks once per entry; a floppy holds few distinct extensions.
std::unordered_map<std::string, bool>& knownExtensions() {
    static std::unordered_map<std::string, bool> cache;
    return cache;
}

bool mimeDatabaseKnows(const std::string& extension) {
    // "C  " becomes "C". For all blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so
    // the result is empty.
    std::string trimmed = extension.substr(0, extension.find_last_not_of(' ') + 1);
    if (trimmed.empty()) return false;
    static QMimeDatabase database;
    // Only the extension matters to the match, so any stem will do.
    QString name = QStringLiteral("x.") + QString::fromStdString(imageTextToHost(trimmed));
    return !database.mimeTypeForFile(name, QMimeDatabase::MatchExtension).isDefault();
}

} // namespace

bool hasFileAssociation(const char extension[3]) {
    // The three bytes carry no terminating zero, so the length must be given.
    std::string key(extension, 3);
    auto found = knownExtensions().find(key);
    if (found != knownExtensions().end()) return found->second;
    bool known = !getPrivateProfileString("Extensions", key, "", "win.ini").empty() ||
                 mimeDatabaseKnows(key);
    // Negative answers are kept too, until forgetFileAssociations clears them.
    knownExtensions().emplace(key, known);
    return known;
}

void forgetFileAssociations() { knownExtensions().clear(); }

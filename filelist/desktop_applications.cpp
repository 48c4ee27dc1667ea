// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelist/desktop_applications.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QMimeDatabase>
#include <QSet>
#include <QTextStream>

namespace {

// Decides from a file name whether some installed desktop entry would open it. The name becomes a
// set of MIME types, the .desktop files under the data folders become a map by id, and then the
// association lists are tried before the types the entries declare themselves. Only the MIME
// database object outlives a call, so a call with a known type reads the folders again. Folder
// order matters: the first entry found for an id is the one that counts.
QStringList foldersOf(const char* variable, const QString& fallback) {
    QString value = QString::fromLocal8Bit(qgetenv(variable));
    if (value.isEmpty()) value = fallback;
    QStringList folders;
    for (const QString& folder : value.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(folder)) folders << folder;
    return folders;
}

// The type of the name and every type it inherits from.
QSet<QString> typesOf(const QString& fileName) {
    static QMimeDatabase database;
    // MatchExtension looks at the name alone, so the file need not exist on the host.
    QMimeType type = database.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    QSet<QString> types;
    // The default type means the name told nothing. The empty set makes the caller answer false
    // before it reads any folder.
    if (!type.isValid() || type.isDefault()) return types;
    types.insert(type.name());
    // Aliases go in too, since an entry or list may name the type by another of its names.
    for (const QString& alias : type.aliases())
        types.insert(alias);
    for (const QString& ancestor : type.allAncestors())
        types.insert(ancestor);
    return types;
}

// The values of "key=value;value;" lines within the given sections of a desktop-style
// file, for the keys that are one of the types.
QStringList listedValues(const QString& path, const QStringList& sections,
                         const QSet<QString>& keys) {
    QFile file(path);
    QStringList values;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return values;
    QTextStream in(&file);
    bool inSection = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // For "[Added Associations]" the closing bracket is at index 19, so 18 characters are
            // taken from index 1.
            inSection = sections.contains(line.mid(1, line.indexOf(QLatin1Char(']')) - 1));
            continue;
        }
        if (!inSection) continue;
        qsizetype equals = line.indexOf(QLatin1Char('='));
        // This passes over lines without "=" and lines with an empty key.
        if (equals <= 0 || !keys.contains(line.left(equals).trimmed())) continue;
        // "text/plain=a.desktop;b.desktop;" adds two ids. The values of all matching keys end up
        // in one list in file order, which is enough for a caller that needs any one hit.
        values << line.mid(equals + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    return values;
}

struct DesktopEntry {
    QStringList types;
    bool shown = true; // false for Hidden=true: a deleted application
};

DesktopEntry readDesktopEntry(const QString& path) {
    DesktopEntry entry;
    QFile file(path);
    // A file that cannot be opened still yields an entry: it declares no types but counts as
    // shown, so an association list can still match its id.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return entry;
    QTextStream in(&file);
    bool inMain = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Other groups of the file may repeat the same keys; only those of the main group
            // count.
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMain) continue;
        if (line.startsWith(QLatin1String("MimeType=")))
            entry.types = line.mid(9).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        else if (line == QLatin1String("Hidden=true"))
            entry.shown = false;
    }
    return entry;
}

// The installed applications by desktop id ("vendor-name.desktop" for
// "applications/vendor/name.desktop"); an earlier folder hides a later one's same id.
QMap<QString, DesktopEntry> installedApplications(const QStringList& dataFolders) {
    QMap<QString, DesktopEntry> applications;
    for (const QString& data : dataFolders) {
        const QString root = data + QStringLiteral("/applications");
        QDirIterator files(root, {QStringLiteral("*.desktop")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QString id =
                QDir(root).relativeFilePath(path).replace(QLatin1Char('/'), QLatin1Char('-'));
            // QMap::insert would replace an earlier entry, so the test is what lets the first
            // folder win. Hidden entries are stored as well: a user's Hidden=true file thus masks
            // the system's file with the same id.
            if (!applications.contains(id)) applications.insert(id, readDesktopEntry(path));
        }
    }
    return applications;
}

} // namespace

DesktopFolders desktopFoldersFromEnvironment() {
    const QString home = QDir::homePath();
    DesktopFolders folders;
    // The user's folder goes before the system's; installedApplications relies on this order to
    // let user entries win.
    folders.config = foldersOf("XDG_CONFIG_HOME", home + QStringLiteral("/.config")) +
                     foldersOf("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    folders.data = foldersOf("XDG_DATA_HOME", home + QStringLiteral("/.local/share")) +
                   foldersOf("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    return folders;
}

bool hasRegisteredApplication(const QString& fileName, const DesktopFolders& folders) {
    const QSet<QString> types = typesOf(fileName);
    if (types.isEmpty()) return false;
    const QMap<QString, DesktopEntry> applications = installedApplications(folders.data);
    // A list may name an application that is absent or hidden; such an id must not count as a hit.
    auto installed = [&](const QString& id) {
        auto found = applications.find(id);
        return found != applications.end() && found->shown;
    };

    // Associations named in the lists, then the applications' own declarations.
    QStringList lists;
    for (const QString& config : folders.config)
        lists << config + QStringLiteral("/mimeapps.list");
    for (const QString& data : folders.data)
        lists << data + QStringLiteral("/applications/mimeapps.list");
    const QStringList associated = {QStringLiteral("Default Applications"),
                                    QStringLiteral("Added Associations")};
    for (const QString& list : lists)
        for (const QString& id : listedValues(list, associated, types))
            if (installed(id)) return true;
    // No list gave a usable id, so one shown entry that declares any of the types is enough.
    for (const DesktopEntry& application : applications)
        if (application.shown)
            for (const QString& type : application.types)
                if (types.contains(type)) return true;
    return false;
}

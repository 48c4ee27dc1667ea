// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the MIME type that the desktop's shared MIME database gives each file, as a
// file manager asks it, and whether that type is a raw floppy image:
//   mime_lookup FILE...  ->  "FILE TYPE floppy|other" per line
#include <QCoreApplication>
#include <QMimeDatabase>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QMimeDatabase database;
    QTextStream out(stdout);
    for (const QString& file : application.arguments().mid(1)) {
        QMimeType type = database.mimeTypeForFile(file);
        bool floppy = type.inherits(QStringLiteral("application/x-raw-floppy-disk-image"));
        out << file << ' ' << type.name() << ' ' << (floppy ? "floppy" : "other") << '\n';
    }
    return 0;
}

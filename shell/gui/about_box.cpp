// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/gui/about_box.h"

#include "controls/message_box.h"
#include "image/image_checksums.h"
#include "image/memory_image.h"
#include "platform/user_dirs.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"
#include "shell/gui/template_dialog.h"
#include "shell/settings.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/statvfs.h>

namespace {

std::string kilobytesFree(unsigned long long kilobytes) {
    return std::to_string(kilobytes) + " " + loadString(stringKilobytesFree);
}

// Each figure stands on the row of its caption (the template has them a little higher),
// on one line, after its caption's text and as wide as its own text needs; the box
// widens when a figure would pass its edge.
void lineUpFigures(TemplateDialog& dialog) {
    const struct {
        uint16_t id;
        const char* caption;
    } rows[] = {{controlAboutMemory, "Memory:"},
                {controlAboutCoprocessor, "Math Co-processor:"},
                {controlAboutDiskSpace, "Disk Space:"}};
    const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
    const int gap = dialog.fontMetrics().averageCharWidth();
    for (const auto& row : rows) {
        auto* figure = qobject_cast<QLabel*>(dialog.control(row.id));
        if (!figure) continue;
        QLabel* caption = nullptr;
        for (QLabel* label : labels)
            if (label->text() == QLatin1String(row.caption)) caption = label;
        if (!caption) continue;
        caption->setWordWrap(false);
        caption->resize(caption->sizeHint().width(), caption->height());
        figure->setWordWrap(false);
        const int x = std::max(figure->x(), caption->geometry().right() + 1 + gap);
        const int width = std::max(figure->width(), figure->sizeHint().width());
        figure->setGeometry(x, caption->y(), width, caption->height());
        if (figure->geometry().right() + gap >= dialog.width())
            dialog.setFixedWidth(figure->geometry().right() + 1 + gap);
    }
}

// The first place at x, from y down, where a widget of that size covers no other control.
int freeRowFrom(const QWidget& dialog, const QWidget* placed, QRect wanted) {
    bool moved = true;
    while (moved) {
        moved = false;
        for (const QWidget* other : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other == placed || other->isHidden() || !wanted.intersects(other->geometry()))
                continue;
            wanted.moveTop(other->geometry().bottom() + 1 + 4);
            moved = true;
        }
    }
    return wanted.top();
}

// The SHA-256 of the open image, worked out only when asked for: it reads every byte.
std::string imageSha256Text() {
    if (!theImage.isPresent()) return "There is no image to check.";
    std::optional<Checksums> sums = imageChecksums(theImage);
    if (!sums) return "The image can't be read.";
    return "SHA-256 of the image:\n" + sums->sha256;
}

void addChecksumButton(TemplateDialog& dialog) {
    auto* button = new QPushButton(QStringLiteral("SHA-&256"), &dialog);
    button->setObjectName(QStringLiteral("imageChecksum"));
    button->setAutoDefault(false);
    button->adjustSize();
    // Under OK, right-aligned with it, and down to where it covers nothing.
    QWidget* ok = dialog.control(controlOk);
    const QRect okPlace = ok ? ok->geometry() : QRect(dialog.width() - 6, 0, 0, 6);
    const int width = std::max(button->width(), okPlace.width());
    QRect place(okPlace.right() + 1 - width, okPlace.bottom() + 1 + 4, width, button->height());
    place.moveTop(freeRowFrom(dialog, button, place));
    button->setGeometry(place);
    if (place.bottom() + 6 >= dialog.height()) dialog.setFixedHeight(place.bottom() + 1 + 6);
    QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog] {
        showMessageText(&dialog, imageSha256Text(), 0, QMessageBox::Ok);
    });
}

} // namespace

std::string freeMemoryText() {
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        std::istringstream fields(line);
        std::string key;
        unsigned long long kilobytes = 0;
        // The key is read up to the white space and so includes its colon. Lines without a number
        // in second place fail the extraction and are skipped.
        if (fields >> key >> kilobytes && key == "MemAvailable:") return kilobytesFree(kilobytes);
    }
    return {};
}

std::string freeDiskText(const std::string& folder) {
    struct statvfs status {};
    if (folder.empty() || statvfs(folder.c_str(), &status) != 0) return {};
    // f_bavail counts blocks of f_frsize bytes available to unprivileged users. It is widened
    // before multiplying so that large disks don't overflow: 1000 blocks of 4096 bytes come out as
    // 4000 KB.
    unsigned long long bytes = static_cast<unsigned long long>(status.f_bavail) * status.f_frsize;
    return kilobytesFree(bytes / 1024);
}

void runAboutBox(QWidget* owner) {
    const DialogTemplate* dialogTemplate = findDialogTemplate(dialogAboutBox);
    if (!dialogTemplate) return;
    TemplateDialog dialog(*dialogTemplate, owner);
    dialog.setObjectName(QString::fromLatin1(dialogAboutBox));
    dialog.setControlText(controlAboutMemory, QString::fromStdString(freeMemoryText()));
    // Every processor this program runs on computes floating point itself.
    dialog.setControlText(controlAboutCoprocessor, QString::fromUtf8(loadString(stringPresent)));
    std::string disk = freeDiskText(settings.extractPath);
    // An extract path that is unset or can't be queried gives an empty text, and the home
    // directory's disk is shown instead.
    if (disk.empty()) disk = freeDiskText(homeDirectory());
    dialog.setControlText(controlAboutDiskSpace, QString::fromStdString(disk));
    // Needs the final texts, because the widths come from the labels' size hints.
    lineUpFigures(dialog);
    addChecksumButton(dialog);
    dialog.exec();
}

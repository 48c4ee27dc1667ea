// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelist/file_drop_receiver.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QStringDecoder>
#include <QTimer>
#include <QWidget>

std::vector<DroppedFile> droppedFilesOf(const QList<QUrl>& urls) {
    std::vector<DroppedFile> files;
    for (const QUrl& url : urls) {
        DroppedFile file;
        file.shown = url.toDisplayString();
        bool onThisMachine = url.host().isEmpty() || url.host() == QLatin1String("localhost");
        if (!url.isLocalFile() || !onThisMachine) {
            file.kind = DroppedFile::notLocal;
            files.push_back(file);
            continue;
        }
        // The path's bytes as the sender wrote them: a name that is no UTF-8 can't be
        // opened by its decoded form, which has replacement characters in it.
        QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString path = utf8.decode(bytes);
        if (utf8.hasError() || bytes.contains('\0')) {
            file.kind = DroppedFile::notUtf8;
            files.push_back(file);
            continue;
        }
        file.path = bytes.toStdString();
        file.shown = path;
        if (QFileInfo(path).isDir()) file.kind = DroppedFile::folder;
        files.push_back(file);
    }
    return files;
}

FileDropReceiver::FileDropReceiver(QWidget* window) : QObject(window), window(window) {
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

bool FileDropReceiver::wanted(const QMimeData* data, QObject* source) const {
    // A drag of our own (out of the list, say) never lands on our own window; nor does
    // a drop come while a dialog of ours waits for an answer.
    if (source || QApplication::activeModalWidget() || !window->isEnabled()) return false;
    return data && data->hasUrls() && !data->urls().isEmpty();
}

bool FileDropReceiver::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window) return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // Only a copy: a move would have the sender delete what it dropped.
        if (wanted(drag->mimeData(), drag->source()) &&
            (drag->possibleActions() & Qt::CopyAction)) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!wanted(drop->mimeData(), drop->source()) ||
            !(drop->possibleActions() & Qt::CopyAction)) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        std::vector<DroppedFile> files = droppedFilesOf(drop->mimeData()->urls());
        QTimer::singleShot(0, this, [this, files] { emit filesDropped(files); });
        return true;
    }
    default:
        return false;
    }
}

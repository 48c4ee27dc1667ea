// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files dropped on a window from a file manager or another program: file URLs
// (text/uri-list), taken as a copy, never a move, and never from a drag of this program
// itself. Each URL becomes a host path, or the reason it can't be one. The drop is
// reported once its event is over, so that the sender is not kept waiting while the
// owner asks questions.

#include <QObject>
#include <QString>
#include <QUrl>
#include <string>
#include <vector>

class QMimeData;
class QWidget;

struct DroppedFile {
    enum Kind { hostFile, folder, notLocal, notUtf8 };
    Kind kind = hostFile;
    std::string path; // hostFile and folder: the host path (UTF-8)
    QString shown;    // how a message names it: the path, or the URL as given
};

// What a drop of urls holds, in order.
std::vector<DroppedFile> droppedFilesOf(const QList<QUrl>& urls);

class FileDropReceiver : public QObject {
    Q_OBJECT
  public:
    // Makes window take drops; the receiver watches its drop events.
    explicit FileDropReceiver(QWidget* window);

  signals:
    void filesDropped(const std::vector<DroppedFile>& files);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool wanted(const QMimeData* data, QObject* source) const;

    QWidget* window;
};

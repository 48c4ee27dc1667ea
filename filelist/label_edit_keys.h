// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Enter, Up and Down in the label field only send the focus back to the file list; the
// field applies its text as it is typed.

#include <QObject>
#include <QPointer>
#include <QWidget>

class LabelEditKeys : public QObject {
    Q_OBJECT
  public:
    // Installed on the field (its parent); list is where those keys send the focus.
    LabelEditKeys(QWidget* list, QObject* parent) : QObject(parent), list(list) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QWidget> list;
};

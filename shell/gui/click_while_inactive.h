// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Remembers a click on a widget of a window that is not active. Without a window manager
// the click itself activates the window, after the widget took the focus; the window,
// which gives the focus to its list on activation, asks this first and leaves the focus
// where the click put it.

#include <QObject>

class QWidget;

class ClickWhileInactive : public QObject {
    Q_OBJECT
  public:
    // Watches widget (and lives as long as it does).
    explicit ClickWhileInactive(QWidget* widget);
    // True once after a press landed on the widget while its window was inactive.
    bool take();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* widget;
    bool pressed = false;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelist/three_dimensional_controls.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>

namespace {

// The bound style belongs to the application, not to the binding: windows styled with it
// may outlive the binding, and must never be left with a deleted style.
QPointer<QStyle> boundStyle;
bool loaded = false;

void giveStyle(QWidget* widget) {
    if (widget->style() != boundStyle.data()) widget->setStyle(boundStyle.data());
}

void giveStyleToTree(QWidget* top) {
    giveStyle(top);
    for (QWidget* child : top->findChildren<QWidget*>())
        giveStyle(child);
}

// Styles a dialog as it is first shown: by then it has built its controls.
class ShowHook : public QObject {
  public:
    explicit ShowHook(QObject* parent) : QObject(parent) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && loaded && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && qobject_cast<QDialog*>(widget)) giveStyleToTree(widget);
        }
        return false;
    }
};

QPointer<ShowHook> automaticHook; // on the application, once ctl3dAutoSubclass ran

void hookDialog(QWidget* dialog) {
    if (!loaded || !dialog) return;
    // The hook goes with the dialog.
    dialog->installEventFilter(new ShowHook(dialog));
}

} // namespace

bool ctl3dRegister(const QString& styleName) {
    if (loaded) return true;
    if (!qApp) return false;
    if (!boundStyle || boundStyle->name().compare(styleName, Qt::CaseInsensitive) != 0) {
        QStyle* style = QStyleFactory::create(styleName);
        if (!style) return false;
        style->setParent(qApp);
        boundStyle = style;
    }
    loaded = true;
    return true;
}

bool ctl3dUnregister() {
    if (!loaded) return false;
    loaded = false;
    delete automaticHook.data();
    return true;
}

bool ctl3dAutoSubclass() {
    if (!loaded) return false;
    if (!automaticHook) {
        automaticHook = new ShowHook(qApp);
        qApp->installEventFilter(automaticHook.data());
    }
    return true;
}

bool ctl3dSubclassDlg(QWidget* dialog) {
    if (!loaded || !dialog) return false;
    giveStyleToTree(dialog);
    return true;
}

bool ctl3dSubclassCtl(QWidget* control) {
    if (!loaded || !control) return false;
    giveStyle(control);
    return true;
}

Ctl3dHook ctl3dHook() { return loaded ? &hookDialog : nullptr; }

bool ctl3dLoaded() { return loaded; }

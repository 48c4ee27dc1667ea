// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The optional three-dimensional look of dialogs and controls. Nothing depends on it: at
// start-up the program asks Qt for the classic three-dimensional widget style by its
// name, and when Qt has none (or the user's USECTL3D says no, which the caller decides)
// every call here does nothing and answers false, and the windows keep the application's
// plain look. Once bound, the style stays bound until the program ends.

#include <QString>

class QWidget;

// The classic three-dimensional style of Qt's own styles.
inline const QString threeDimensionalStyleName = QStringLiteral("Windows");

// Binds the style of that name (a test may ask for another) and registers the program
// with it; true when it is bound.
bool ctl3dRegister(const QString& styleName = threeDimensionalStyleName);
// Lets the style go: dialogs shown afterwards keep the plain look, windows that have it
// keep it. False when nothing was bound.
bool ctl3dUnregister();
// From now on every dialog takes the style when it is first shown, with all its controls.
bool ctl3dAutoSubclass();
// Gives a dialog and every control in it the style.
bool ctl3dSubclassDlg(QWidget* dialog);
// Gives one control the style.
bool ctl3dSubclassCtl(QWidget* control);

// What a file dialog is handed before it runs, when the style is bound: the dialog takes
// the style as it is shown, once its controls are built.
using Ctl3dHook = void (*)(QWidget* dialog);
// The hook, or null when nothing is bound.
Ctl3dHook ctl3dHook();
// Whether the style is bound: the gauge chooses its frame by it.
bool ctl3dLoaded();

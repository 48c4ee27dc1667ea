// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A modal dialog built from a dialog template: its caption, its size in dialog units of
// its font, and one widget per control at the template's rectangle. OK (id 1) accepts,
// Cancel (id 2) and Escape reject; the owner of the dialog reads the controls by id.

#include "resources/dialog_templates.h"

#include <QDialog>
#include <map>

class QAbstractButton;

class TemplateDialog : public QDialog {
    Q_OBJECT
  public:
    TemplateDialog(const DialogTemplate& dialog, QWidget* owner);

    QWidget* control(int id) const;
    // Checks a radio button or a check box; false when the id is no such control.
    bool checkButton(int id, bool checked = true);
    bool isButtonChecked(int id) const;
    void setControlText(int id, const QString& text);

  signals:
    // A push button other than OK and Cancel was clicked.
    void buttonClicked(int id);

  private:
    QWidget* createControl(const DialogControl& control, QWidget* parent);

    std::map<int, QWidget*> controls;
    class QButtonGroup* radioGroup = nullptr;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/gui/template_dialog.h"

#include "resources/dialog_units.h"
#include "resources/pictures.h"
#include "resources/resource_ids.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

// Turns a dialog template into live Qt widgets and gives access to them by control id. The
// constructor sets the font first, because the dialog units that size the window and every control
// are derived from its metrics. It then walks the controls in template order, and that order
// matters: it pairs labels with the fields after them and splits radio buttons into groups. Clicks
// on OK and Cancel end the dialog, and other push buttons are passed on through buttonClicked.
TemplateDialog::TemplateDialog(const DialogTemplate& dialog, QWidget* owner) : QDialog(owner) {
    setWindowTitle(QString::fromUtf8(dialog.caption));
    QFont font = dialogFont(dialog);
    setFont(font);
    DialogBaseUnits units = dialogBaseUnits(QFontMetrics(font));
    QRect frame = dialogUnitsToPixels(dialog.rect, units);
    setFixedSize(frame.size());
    // A label's mnemonic moves the focus to the next control that takes it, as a
    // static text's does.
    QLabel* mnemonicLabel = nullptr;
    QString mnemonicText;
    for (const DialogControl& entry : dialog.controls) {
        QWidget* widget = createControl(entry, this);
        // A kind without a widget here is skipped, so control() returns null for its id.
        if (!widget) continue;
        widget->setGeometry(dialogUnitsToPixels(entry.rect, units));
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            combo->resize(combo->width(), combo->sizeHint().height());
        if (entry.style & styleHidden) widget->hide();
        // emplace keeps the first widget when an id occurs twice; the later one is shown but
        // cannot be reached by id.
        if (entry.id != noControlId) controls.emplace(entry.id, widget);
        bool takesFocus = widget->focusPolicy() != Qt::NoFocus;
        // For "&Name:" followed by an edit field, the label first shows "Name:"; when the field
        // arrives, the text with its "&" is put back and the field becomes the buddy, so Alt+N
        // focuses it. QLabel treats "&" as a mnemonic only with a buddy, hence the delay.
        if (mnemonicLabel && takesFocus) {
            mnemonicLabel->setText(mnemonicText);
            mnemonicLabel->setBuddy(widget);
            mnemonicLabel = nullptr;
        }
        QString text = QString::fromUtf8(entry.text ? entry.text : "");
        if (entry.kind == DialogControlKind::staticText && !(entry.style & styleNoPrefix) &&
            text.contains(QLatin1Char('&'))) {
            // A second such label before any focusable control replaces the first, which then
            // stays without a mnemonic.
            mnemonicLabel = static_cast<QLabel*>(widget);
            mnemonicText = text;
        }
    }
    // Groups and labels are drawn first so that they never cover the controls inside.
    for (QGroupBox* box : findChildren<QGroupBox*>())
        box->lower();
}

// Makes the widget as a child of parent, which owns it, and returns null for a kind it does not
// handle. Geometry, hiding and registration by id are left to the constructor.
QWidget* TemplateDialog::createControl(const DialogControl& entry, QWidget* parent) {
    QString text = QString::fromUtf8(entry.text ? entry.text : "");
    switch (entry.kind) {
    case DialogControlKind::staticText: {
        auto* label = new QLabel(parent);
        label->setTextFormat(Qt::PlainText);
        label->setText(entry.style & styleNoPrefix ? text : QString(text).remove(QLatin1Char('&')));
        if (entry.style & styleCentred)
            label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        else
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(!(entry.style & styleNoWordWrap));
        return label;
    }
    case DialogControlKind::icon: {
        auto* label = new QLabel(parent);
        label->setPixmap(resourcePicture(entry.text ? entry.text : ""));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    case DialogControlKind::blackRule: {
        auto* rule = new QFrame(parent);
        // A plain QFrame paints no background of its own, so without this the black Window colour
        // would not show.
        rule->setAutoFillBackground(true);
        QPalette palette = rule->palette();
        palette.setColor(QPalette::Window, Qt::black);
        rule->setPalette(palette);
        return rule;
    }
    case DialogControlKind::groupBox:
        return new QGroupBox(text, parent);
    case DialogControlKind::pushButton:
    case DialogControlKind::defaultPushButton: {
        auto* button = new QPushButton(text, parent);
        // Push buttons in a QDialog are auto-default otherwise, and the focused one would take
        // Enter from the default button.
        button->setAutoDefault(false);
        if (entry.kind == DialogControlKind::defaultPushButton || entry.id == controlOk)
            button->setDefault(true);
        int id = entry.id;
        // The id is captured by value, since entry is only a reference and the click comes long
        // after this call.
        connect(button, &QPushButton::clicked, this, [this, id] {
            if (id == controlOk)
                accept();
            else if (id == controlCancel)
                reject();
            else
                emit buttonClicked(id);
        });
        return button;
    }
    case DialogControlKind::checkBox:
        return new QCheckBox(text, parent);
    case DialogControlKind::radioButton: {
        auto* radio = new QRadioButton(text, parent);
        // The group is a member because it spans calls: radios A (group start), B, C (group
        // start), D give the groups A-B and C-D. The first radio opens a group even without the
        // style, and the style on other kinds of control has no effect here.
        if (!radioGroup || (entry.style & styleGroupStart)) {
            radioGroup = new QButtonGroup(this);
            radioGroup->setExclusive(true);
        }
        radioGroup->addButton(radio, entry.id);
        return radio;
    }
    case DialogControlKind::edit: {
        auto* edit = new QLineEdit(parent);
        if (entry.style & styleUpperCase) {
            // textEdited fires for the user's edits and not for setText(), so the call inside does
            // not re-enter, and text set by the program keeps its case.
            connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& typed) {
                // setText() moves the cursor to the end; without restoring it, typing in the
                // middle of the text would jump.
                int cursor = edit->cursorPosition();
                edit->setText(typed.toUpper());
                edit->setCursorPosition(cursor);
            });
        }
        return edit;
    }
    case DialogControlKind::listBox: {
        auto* list = new QListWidget(parent);
        if (entry.style & styleSorted) list->setSortingEnabled(true);
        if (!(entry.style & styleBorder)) list->setFrameShape(QFrame::NoFrame);
        return list;
    }
    case DialogControlKind::comboBox: {
        // The rectangle's height is the open list's; the closed box is one line high.
        auto* combo = new QComboBox(parent);
        combo->setEditable(!(entry.style & styleDropDownList));
        return combo;
    }
    default:
        // Gauges belong to the dialogs that use them.
        return nullptr;
    }
}

// Null for an unknown id; the methods below rely on qobject_cast turning that null into null.
QWidget* TemplateDialog::control(int id) const {
    auto found = controls.find(id);
    return found == controls.end() ? nullptr : found->second;
}

// A push button is found but is not checkable, so it gives false as a missing id does.
bool TemplateDialog::checkButton(int id, bool checked) {
    auto* button = qobject_cast<QAbstractButton*>(control(id));
    if (!button || !button->isCheckable()) return false;
    button->setChecked(checked);
    return true;
}

// False also when the id names no button, so an absent control reads as unchecked.
bool TemplateDialog::isButtonChecked(int id) const {
    auto* button = qobject_cast<QAbstractButton*>(control(id));
    return button && button->isChecked();
}

// Does nothing for an unknown id or for other kinds, such as a list or combo box.
void TemplateDialog::setControlText(int id, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(control(id)))
        label->setText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(control(id)))
        edit->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control(id)))
        button->setText(text);
}

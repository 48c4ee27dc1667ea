#pragma once
// Enter, Up and Down in the label field only send the focus back to the file list; the
// field applies its text as it is typed.

#include <QObject>

class LabelEditKeys : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>

class QDialog;

// Awaits a dialog opened with open(): the QDialog result code once it
// finishes, or QDialog::Rejected when it goes away first.
QCoro::Task<int> dialogOutcome(QDialog* dialog);

// Carries the result out of a dialog that may also just vanish.
class DialogOutcome : public QObject {
    Q_OBJECT
public:
    void give(int result) {
        if (m_given)
            return;
        m_given = true;
        emit given(result);
    }

signals:
    void given(int result);

private:
    bool m_given = false;
};

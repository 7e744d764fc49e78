#pragma once

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QPlainTextEdit;

// "Transport Details" of an e-way bill: the four texts the portal needs.
// Nothing is checked here; the server lists what the portal would refuse.
class TransportDialog : public QDialog {
    Q_OBJECT
public:
    explicit TransportDialog(QWidget* parent = nullptr);

    QLineEdit* distanceField() const { return m_distance; }
    QLineEdit* vehicleField() const { return m_vehicle; }
    QLineEdit* transporterNameField() const { return m_transporterName; }
    QLineEdit* transporterIdField() const { return m_transporterId; }

private:
    QLineEdit* m_distance = nullptr;
    QLineEdit* m_vehicle = nullptr;
    QLineEdit* m_transporterName = nullptr;
    QLineEdit* m_transporterId = nullptr;
};

// "Enter e-Invoice Details": the IRP's response pasted whole, or the IRN and
// acknowledgement number typed.
class IrnDialog : public QDialog {
    Q_OBJECT
public:
    explicit IrnDialog(QWidget* parent = nullptr);

    QPlainTextEdit* pasteField() const { return m_paste; }
    QLineEdit* irnField() const { return m_irn; }
    QLineEdit* ackField() const { return m_ack; }

private:
    QPlainTextEdit* m_paste = nullptr;
    QLineEdit* m_irn = nullptr;
    QLineEdit* m_ack = nullptr;
};

// "Enter E-way Bill": the number and validity the portal issued.
class EwayBillDialog : public QDialog {
    Q_OBJECT
public:
    explicit EwayBillDialog(QWidget* parent = nullptr);

    QLineEdit* numberField() const { return m_number; }
    QLineEdit* validField() const { return m_valid; }

private:
    QLineEdit* m_number = nullptr;
    QLineEdit* m_valid = nullptr;
};

// The server's problems with a file, one line each under a red mark, and "OK".
class ProblemsDialog : public QDialog {
    Q_OBJECT
public:
    ProblemsDialog(const QString& title, const QStringList& problems, QWidget* parent = nullptr);
};

#pragma once

#include "ui_base/widgets/button_text.h"
#include "ui_base/widgets/spinner_ring.h"

#include <QColor>
#include <QIcon>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// Pieces shared by the sign-in, registration and password-reset pages (and the
// splash): the centred page column, the logo, inputs with an icon and an error
// line, and the main button that spins while a request runs.

// A full-width button that, while busy, is disabled and shows a small white
// ring in place of its label.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    explicit BusyButton(QWidget* parent = nullptr);
    void setLabel(const QString& label);
    const QString& label() const { return m_label; }
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

private:
    SpinnerRing* m_ring;
    QString m_label;
    bool m_busy = false;
};

enum class AuthIcon { Envelope, Lock, Person, Pin, Eye, EyeOff };

// Icons drawn here so they look the same on every machine, whatever its fonts.
QIcon authIcon(AuthIcon kind, QColor colour);

// A labelled text input with a leading icon and, under it, the message of the
// last failed check (hidden while there is none).
class FormField : public QWidget {
    Q_OBJECT
public:
    FormField(const QString& objectName, AuthIcon icon, QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }
    QString text() const;
    void setLabel(const QString& label);
    void setError(const QString& message);  // empty: no error
    QString error() const { return m_errorText; }

private:
    QLabel* m_label;
    QLineEdit* m_edit;
    QLabel* m_error;
    QString m_errorText;
};

// Password inputs that hide their characters together, with an eye button on
// the first one: an open eye while hidden, a crossed eye while shown.
class PasswordVisibility : public QObject {
    Q_OBJECT
public:
    PasswordVisibility(QList<FormField*> fields, QObject* parent);
    bool isHidden() const { return m_hidden; }
    void toggle();

private:
    void apply();

    QList<FormField*> m_fields;
    QAction* m_eye = nullptr;
    bool m_hidden = true;
};

// Makes `screen` a scrolling page with one centred column at most 420 px
// wide and 24 px of padding; answers the column to fill.
QVBoxLayout* centredAuthColumn(QWidget* screen);

// The bordered card that holds a page's form (its frame named `objectName`),
// laid out as a column with 24 px of padding and 12 px between rows; the
// column is the card's layout().
QFrame* authCard(const QString& objectName, QWidget* parent);

// The application logo at size × size, or null when the image cannot be
// loaded (the caller shows its stand-in).
QLabel* logoImage(int size, QWidget* parent);

// The square brand badge with "VT" that stands in for the logo.
QLabel* logoBadge(int size, int radius, int fontPoints, QWidget* parent);

// A text button that looks like a link.
QPushButton* linkButton(const QString& objectName, QWidget* parent);

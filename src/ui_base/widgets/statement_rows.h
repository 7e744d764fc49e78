#pragma once

// The lines of a financial statement's cards: a label at the left and its
// amount at the right, both plain text. Screens colour them by tone.

#include <QString>

class QBoxLayout;
class QFrame;
class QVBoxLayout;
class QLabel;
class QLayout;
class QWidget;

namespace statement_rows {

struct Row {
    QLabel* label = nullptr;
    QLabel* value = nullptr;
};

// Label semi-bold, value bold (a statement's summary line).
Row summaryRow(QBoxLayout* into, QWidget* parent, const QString& label, const QString& value);
// A plain line; `bold` makes both bold and the value larger.
Row row(QBoxLayout* into, QWidget* parent, const QString& label, const QString& value,
        bool bold = false);
// A line with a second, muted line under the label (an account and its group).
Row accountRow(QBoxLayout* into, QWidget* parent, const QString& title, const QString& subtitle,
               const QString& value);
// A thin rule across the card.
QFrame* divider(QBoxLayout* into, QWidget* parent);
// Removes and deletes every item of a layout (widgets and nested layouts).
void clear(QLayout* layout);
// A statement's body: a column of cards, 12 apart, above a stretch. The
// cards go into the layout returned.
QVBoxLayout* cardColumn(QWidget* body);

}  // namespace statement_rows

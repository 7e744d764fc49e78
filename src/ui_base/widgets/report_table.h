#pragma once

#include "ui_base/theme/app_theme.h"

// The common look of report screens: a read-only table, total tiles and the
// period button, together with the value texts report rows are built from
// (isoDate, showDate, fyStartYear, money, numOf).
#include "core/utils/currency_utils.h"
#include "core/utils/date_utils.h"

#include <QColor>
#include <QDate>
#include <QDialog>
#include <QFrame>
#include <QList>
#include <QPushButton>
#include <QSet>
#include <QStringList>
#include <QWidget>

class QDateEdit;
class QLabel;
class QStackedLayout;
class QTableWidget;

// A read-only table of display texts. Cells are plain text, never markup.
// Without rows it shows only "Nothing to show for this period.".
class ReportTable : public QWidget {
    Q_OBJECT
public:
    explicit ReportTable(QWidget* parent = nullptr);
    // rows: one text per column title. numericColumns: indexes (from 0) laid out
    // right-aligned, title included. rowColours: one entry per row; an invalid
    // QColor leaves that row untinted.
    ReportTable(const QStringList& columns, const QList<QStringList>& rows,
                const QSet<int>& numericColumns = {}, const QList<QColor>& rowColours = {},
                QWidget* parent = nullptr);

    void setContent(const QStringList& columns, const QList<QStringList>& rows,
                    const QSet<int>& numericColumns = {}, const QList<QColor>& rowColours = {});

    static QString emptyText();

private:
    void fitColumns();

    QStackedLayout* m_stack = nullptr;
    QLabel* m_empty = nullptr;
    QTableWidget* m_table = nullptr;
};

// A label over a bold figure, tinted with a colour that carries its meaning
// (green, red, amber, blue).
class SummaryTile : public QFrame {
    Q_OBJECT
public:
    static constexpr QRgb kDefaultColour = AppTheme::toneRgb(AppTheme::Tone::Brand);

    SummaryTile(const QString& label, const QString& value,
                QColor colour = QColor::fromRgba(kDefaultColour), QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setValue(const QString& value);  // already formatted by the caller
    void setColour(QColor colour);
    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_label = nullptr;
    QLabel* m_value = nullptr;
    QColor m_colour;
};

struct DateRange {
    QDate start;
    QDate end;
    friend bool operator==(const DateRange&, const DateRange&) = default;
};
Q_DECLARE_METATYPE(DateRange)

// Shows a reporting period as "dd-MM-yyyy → dd-MM-yyyy" and lets the user pick
// another one. It does not adopt the chosen period itself: the screen stores
// it, reloads its report and calls setRange.
class DateRangeButton : public QPushButton {
    Q_OBJECT
public:
    explicit DateRangeButton(const DateRange& range = {}, QWidget* parent = nullptr);

    DateRange range() const { return m_range; }
    void setRange(const DateRange& range);

    static QString labelFor(const DateRange& range);
    // The picker's bounds: the start of GST (1 July 2017) to a year ahead.
    static QDate earliestDate();
    static QDate latestDate();

signals:
    // The user confirmed a period in the picker. Dismissing it emits nothing.
    void rangeChosen(const DateRange& range);

private:
    void openPicker();

    DateRange m_range;
};

// The picker DateRangeButton opens: a start and an end date, the end never
// before the start.
class DateRangeDialog : public QDialog {
    Q_OBJECT
public:
    explicit DateRangeDialog(const DateRange& initial, QWidget* parent = nullptr);

    DateRange range() const;
    QDateEdit* startEdit() const { return m_start; }
    QDateEdit* endEdit() const { return m_end; }

private:
    QDateEdit* m_start = nullptr;
    QDateEdit* m_end = nullptr;
};

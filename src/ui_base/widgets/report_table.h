#pragma once

// The UI kit's table pieces. A report or register screen starts from
// ReportScreen (report_screen.h), which puts these together: ReportTable
// shows a TableModel (core/models/table_model.h), the model a report model's
// table function fills and the export menu writes; SummaryTile shows a
// figure; DateRangeButton picks a period (presets and a custom range). The
// value texts report rows are built from (isoDate, showDate, fyStartYear,
// money, numOf) come in with this header.

#include "core/models/report_period.h"
#include "core/utils/currency_utils.h"
#include "core/utils/date_utils.h"
#include "ui_base/theme/app_theme.h"

#include <QColor>
#include <QDate>
#include <QDialog>
#include <QFrame>
#include <QList>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

class QAbstractItemModel;
class QDateEdit;
class QLabel;
class QMenu;
class QStackedLayout;
class QTableView;

// A read-only view of any table model (a TableModel, or a RowFilterProxy
// over one): one line of plain text per cell, the column's alignment, the
// theme's colour for a row's tone (a light tint) and a cell's tone (its
// ink); columns not meant for the screen are hidden. Without rows it shows
// its empty text ("Nothing to show for this period." unless set).
class ReportTable : public QWidget {
    Q_OBJECT
public:
    explicit ReportTable(QWidget* parent = nullptr);
    explicit ReportTable(QAbstractItemModel* model, QWidget* parent = nullptr);

    // The table does not own the model; it follows its resets and inserts.
    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const { return m_model; }
    QTableView* view() const { return m_table; }
    void setEmptyText(const QString& english);
    bool showsEmptyText() const;

    static QString emptyText();

private:
    void refresh();
    void fitColumns();

    QAbstractItemModel* m_model = nullptr;
    QString m_emptyText;
    QStackedLayout* m_stack = nullptr;
    QLabel* m_empty = nullptr;
    QTableView* m_table = nullptr;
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
    QString label() const;
    QString value() const;
    void setColour(QColor colour);
    QColor colour() const { return m_colour; }
    // The larger look of a band of equal tiles over a list: the label in body
    // text, a larger figure, a plain tint without an outline, and a figure
    // too wide for the tile cut off instead of widening it.
    void setBandLook();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_label = nullptr;
    QLabel* m_value = nullptr;
    QColor m_colour;
    bool m_band = false;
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
    // The calendar alone, for a screen that writes the period itself: one
    // period in one form on the screen.
    void setIconOnly(bool iconOnly);
    // With presets a click opens a menu of them and "Custom range…" (the
    // picker); without, the picker at once.
    void setPresets(const QList<ReportPeriodPreset>& presets);
    QMenu* presetMenu() const { return m_menu; }
    // The picker at once, as "Custom range…" opens it.
    void openPicker();

    static QString labelFor(const DateRange& range);
    // The picker's bounds: the start of GST (1 July 2017) to a year ahead.
    static QDate earliestDate();
    static QDate latestDate();

signals:
    // The user confirmed a period in the picker. Dismissing it emits nothing.
    void rangeChosen(const DateRange& range);

private:
    DateRange m_range;
    QMenu* m_menu = nullptr;
    bool m_iconOnly = false;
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

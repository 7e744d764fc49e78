#pragma once

#include "core/models/books_close.h"
#include "ui_base/widgets/clickable_card.h"

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QPointer>
#include <optional>

class AuthService;
class QLabel;

// "Close Financial Year": the three most recent ended financial years,
// "Close up to another date…" and, only while the books are closed,
// "Reopen the books". Choosing closes the dialog with the entry's value: an
// ISO date, kCustom, or "" to reopen; Escape or Cancel chooses nothing.
class CloseYearDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kCustom = "custom";

    CloseYearDialog(const QList<books_close::YearOffer>& offers, bool locked,
                    QWidget* parent = nullptr);

    // None until an entry is chosen.
    const std::optional<QString>& choice() const { return m_choice; }
    QList<QWidget*> entries() const { return m_entries; }

private:
    QWidget* entry(const QString& text, const QString& value, const char* name, bool danger);

    std::optional<QString> m_choice;
    QList<QWidget*> m_entries;
};

// The settings hub's "Close Financial Year" row. It shows the books lock
// of the business ("Loading…", "Books closed up to 31-03-2026", "All periods
// open"; a failed load counts as open) and, for a user whose role may manage
// users (the owner), changes it: a financial-year end, another date from
// 1 January 2017 to today, or reopening, each confirmed after saying what it
// locks or opens. The server enforces the lock on every role; other users
// see the row disabled with the state still shown.
// Dates come from the application clock.
class CloseYearTile : public ClickableCard {
    Q_OBJECT
public:
    explicit CloseYearTile(AuthService* auth, QWidget* parent = nullptr);

    // Absent until loaded; "" when every period is open.
    const std::optional<QString>& lockedUntil() const { return m_lockedUntil; }
    QString subtitle() const;

    QCoro::Task<> load();
    QCoro::Task<> change();

signals:
    // After a load and after each change has ended, whichever way.
    void loaded();
    void changeFinished();

private:
    void showState();
    QCoro::Task<std::optional<QString>> chooseDate();

    std::optional<QString> m_lockedUntil;
    QLabel* m_icon = nullptr;
    QLabel* m_subtitle = nullptr;
};

/*
 * Lists all units, filters them in memory as the user types, and lets those who manage inventory
 * add, rename and delete them. The list core runs the loader, which replaces m_units; its state
 * signal and each edit of the search text call rebuild(), which makes the row widgets anew from
 * shownUnits(). edit() and remove() start from a button or a row, wait for their dialog and reload
 * the list after a successful write, so the rows shown come from the server's answer.
 */
#include "features/inventory/units_screen.h"

#include "core/repositories/inventory_repository.h"
#include "features/inventory/inventory_access.h"
#include "features/inventory/unit_dialog.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/clickable_card.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/list_core.h"
#include "ui_base/widgets/list_keys.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/tinted_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

UnitsScreen::UnitsScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("UnitsScreen"));
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_core = new ListCore(body);
    bodyLayout->addWidget(m_core);

    auto* loaded = new QWidget;
    auto* column = new QVBoxLayout(loaded);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    m_search = new QLineEdit(loaded);
    m_search->setObjectName(QStringLiteral("unitSearchField"));
    m_search->setPlaceholderText(QStringLiteral("Search units..."));
    m_search->setClearButtonEnabled(true);
    column->addWidget(m_search);
    m_info = new QLabel(loaded);
    m_info->setObjectName(QStringLiteral("unitsInfo"));
    m_info->setTextFormat(Qt::PlainText);
    m_info->setWordWrap(true);
    AppTheme::setTextTone(m_info, AppTheme::Tone::Muted);
    column->addWidget(m_info);
    auto* scroll = new QScrollArea(loaded);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_rows = new QWidget(scroll);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 72);
    m_rowsLayout->setSpacing(6);
    scroll->setWidget(m_rows);
    column->addWidget(scroll, 1);
    m_core->setContent(loaded);
    // The request is awaited here, but m_units changes only in the returned step, which the list
    // core applies. A failed request therefore leaves the units as they were.
    m_core->setLoader([this]() -> QCoro::Task<ListCore::Apply> {
        QList<UnitRow> units = co_await InventoryRepository::instance().getUnits();
        co_return [this, units = std::move(units)] {
            m_units = units;
        };
    });
    connect(m_core, &ListCore::stateChanged, this, &UnitsScreen::rebuild);

    auto* refreshButton = new QToolButton;
    refreshButton->setObjectName(QStringLiteral("refreshButton"));
    refreshButton->setText(QStringLiteral("⟳"));
    refreshButton->setToolTip(QStringLiteral("Refresh"));
    connect(refreshButton, &QToolButton::clicked, m_core, &ListCore::refresh);

    m_fab = new QPushButton(QStringLiteral("+  Add Unit"));
    m_fab->setObjectName(QStringLiteral("addUnitFab"));
    ListKeys::markAdd(m_fab);
    // Called without a unit, edit() opens the dialog for adding one.
    connect(m_fab, &QPushButton::clicked, this, [this] { edit(); });

    m_scaffold =
        new AppScaffold(QStringLiteral("Units of Measurement"), body, {refreshButton}, m_fab);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);

    // Typing only filters the units already loaded, so no request is sent.
    connect(m_search, &QLineEdit::textChanged, this, [this] { rebuild(); });
    ListKeys::findGoesTo(this, m_search);
    ListKeys::downIntoRows(m_search, [this] { return m_rows; });
    load();
}

// Picks the units that match the search text, in the order in which they were loaded.
QList<UnitRow> UnitsScreen::shownUnits() const {
    QList<UnitRow> out;
    for (const UnitRow& u : m_units)
        if (u.matches(m_search->text()))
            out.append(u);
    return out;
}

bool UnitsScreen::isLoading() const {
    return m_core->isLoading();
}

QString UnitsScreen::error() const {
    return m_core->errorText();
}

QCoro::Task<> UnitsScreen::load() {
    return m_core->reload();
}

// Adds a unit when none is given, otherwise renames the given one. The right to manage is checked
// here as well, whatever the buttons show.
QCoro::Task<> UnitsScreen::edit(std::optional<UnitRow> unit) {
    if (!mayManageInventory())
        co_return;
    QPointer<UnitsScreen> self(this);
    const std::optional<QString> name = co_await showUnitDialog(this, unit);
    // The returned name serves only as a sign that something was saved. A cancelled dialog gives
    // none, and the list is then not loaded again.
    if (self && name)
        co_await load();
}

// Deletes a unit after the user confirms it. The unit is taken by value, because the row it came
// from can be rebuilt while the question is open.
QCoro::Task<> UnitsScreen::remove(UnitRow unit) {
    if (!mayManageInventory())
        co_return;
    QPointer<UnitsScreen> self(this);
    const auto title = unit.removalTitle();
    const auto question = unit.removalText();
    const bool yes = co_await askToConfirm(this, title, question, QStringLiteral("Cancel"),
                                           QStringLiteral("Delete"), true);
    // The screen may be gone by the time the user answers, and then nothing is deleted.
    if (!self || !yes)
        co_return;
    try {
        co_await InventoryRepository::instance().deleteUnit(unit.id);
        if (!self)
            co_return;
    } catch (...) {
        // A failed delete is reported on the screen if it still exists, and the list stays as it
        // is without a reload.
        if (self)
            showErrorSnackBar(this, std::current_exception());
        co_return;
    }
    co_await load();
}

// Replaces every row widget with new ones for the current units, search text and rights. It runs
// on state changes of the list core and on each change of the search text.
void UnitsScreen::rebuild() {
    const bool mayManage = mayManageInventory();
    // The add button is set before the early return below, so it follows the user's rights even
    // while the list is loading or shows an error.
    m_fab->setVisible(mayManage);
    if (m_core->view() != ListCore::View::List)
        return;
    // The count is that of all loaded units, not of the matches: with 12 units and a search that
    // finds 3, it still says 12.
    m_info->setText(
        QStringLiteral("%1 units. These appear as options when creating products and alternate "
                       "units.")
            .arg(m_units.size()) +
        (mayManage ? QStringLiteral(" Tap a unit to rename it.") : QString()));

    // takeAt(0) gives null once the layout is empty. The loop also takes out the stretch and the
    // empty notice of the previous round, which would otherwise pile up.
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        // Later: the widget may be the sender of the signal being handled.
        if (QWidget* w = item->widget()) {
            // Deletion waits for the event loop, so the old widget is hidden now to keep it from
            // showing beside the new rows.
            w->hide();
            w->deleteLater();
        }
        // An item taken from a layout belongs to the caller. Deleting it doesn't delete the widget
        // it held, which is why that is handled separately.
        delete item;
    }
    const QList<UnitRow> shown = shownUnits();
    for (const UnitRow& u : shown) m_rowsLayout->addWidget(rowWidget(u, mayManage, m_rows));
    if (shown.isEmpty()) {
        auto* empty = new QWidget(m_rows);
        empty->setObjectName(QStringLiteral("unitsEmpty"));
        auto* col = new QVBoxLayout(empty);
        auto* icon = new QLabel(QStringLiteral("📏"), empty);
        icon->setAlignment(Qt::AlignCenter);
        // The query is trimmed and lowercased for the notice, so a search for " Box " that finds
        // nothing reads: No units match "box".
        const QString query = m_search->text().trimmed().toLower();
        auto* text =
            new QLabel(query.isEmpty() ? QStringLiteral("No units yet")
                                       : QStringLiteral("No units match \"%1\"").arg(query),
                       empty);
        text->setObjectName(QStringLiteral("unitsEmptyText"));
        text->setTextFormat(Qt::PlainText);
        text->setAlignment(Qt::AlignCenter);
        AppTheme::setTextTone(text, AppTheme::Tone::Muted);
        col->addSpacing(40);
        col->addWidget(icon);
        col->addWidget(text);
        if (mayManage) {
            auto* add = new QPushButton(QStringLiteral("Add Unit"), empty);
            add->setObjectName(QStringLiteral("emptyAddUnit"));
            connect(add, &QPushButton::clicked, this, [this] { edit(); });
            col->addWidget(add, 0, Qt::AlignCenter);
        }
        m_rowsLayout->addWidget(empty);
    }
    // The stretch takes up the height left over, so that a few rows stay at the top instead of
    // spreading out.
    m_rowsLayout->addStretch();
}

// Builds the card for one unit: badge, name, subtitle and, for those who may manage, the edit and
// remove buttons. The handlers hold their own copy of the unit, since m_units can be replaced
// while the card still exists.
QWidget* UnitsScreen::rowWidget(const UnitRow& unit, bool mayManage, QWidget* parent) {
    auto* card = new ClickableCard(
        [this, unit, mayManage] {
            // The flag dates from the last rebuild and only decides whether a tap does anything;
            // edit() checks the current right again.
            if (mayManage)
                edit(unit);
        },
        parent);
    card->setObjectName(QStringLiteral("unitRow"));
    // The cards share one object name, so this property is what tells them apart.
    card->setProperty("unitName", unit.name);
    AppTheme::setSurfaceRole(card, AppTheme::SurfaceRole::Card);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 8, 8, 8);
    auto* badge = new TintedTile(AppTheme::tone(AppTheme::Tone::Brand), 0.12, 8, card);
    badge->setText(unit.badge());
    badge->setObjectName(QStringLiteral("unitBadge"));
    badge->setTextFormat(Qt::PlainText);
    badge->setFixedSize(36, 36);
    AppTheme::setTextTone(badge, AppTheme::Tone::Brand);
    AppTheme::setFontSize(badge, 14, QFont::Bold);
    row->addWidget(badge);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(unit.name, card);
    title->setObjectName(QStringLiteral("unitTitle"));
    // The name was typed by a user, so it is shown as plain text; otherwise a label could take
    // markup in it for formatting.
    title->setTextFormat(Qt::PlainText);
    AppTheme::setTextStyle(title, AppTheme::TextStyle::TitleSmall);
    auto* subtitle = new QLabel(unit.subtitle(), card);
    subtitle->setObjectName(QStringLiteral("unitSubtitle"));
    subtitle->setTextFormat(Qt::PlainText);
    AppTheme::setTextTone(subtitle, AppTheme::Tone::Muted);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    if (mayManage) {
        auto* editButton = new QToolButton(card);
        editButton->setObjectName(QStringLiteral("editUnitButton"));
        editButton->setText(QStringLiteral("✎"));
        editButton->setToolTip(QStringLiteral("Edit unit"));
        connect(editButton, &QToolButton::clicked, this, [this, unit] { edit(unit); });
        auto* removeButton = new QToolButton(card);
        removeButton->setObjectName(QStringLiteral("removeUnitButton"));
        removeButton->setText(QStringLiteral("🗑"));
        removeButton->setToolTip(QStringLiteral("Remove unit"));
        AppTheme::setTextTone(removeButton, AppTheme::Tone::Danger);
        // The button only passes its unit on; remove() does the asking, deleting and reloading.
        connect(removeButton, &QToolButton::clicked, this, [this, unit] { remove(unit); });
        row->addWidget(editButton);
        row->addWidget(removeButton);
    }
    return card;
}

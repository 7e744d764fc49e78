/*
 * Shows the fixed asset register for a chosen date and carries out what the user does to it. The
 * loader asks the repository for the register as on m_asOf, and fill() turns the answer into
 * tiles, the export table and one card per asset. Cards know nothing of the repository: they emit
 * signals, which the screen ties to the asset in question and passes to edit(), dispose() or
 * remove(). Each of these reloads after a change went through, so the figures shown come from the
 * repository and are not adjusted here.
 */
#include "features/business/fixed_assets_screen.h"

#include "core/platform/clock.h"
#include "core/repositories/fixed_assets_repository.h"
#include "core/utils/currency_utils.h"
#include "core/utils/date_utils.h"
#include "core/utils/error_utils.h"
#include "features/business/fixed_asset_dialogs.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/empty_state.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/report_table.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// Reads the asset once and keeps no copy, so a card is not updated; fill() replaces it. Its
// signals carry no asset either, and the receiver has to know which one the card stands for.
FixedAssetCard::FixedAssetCard(const FixedAsset& asset, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("assetCard"));
    setFrameShape(QFrame::StyledPanel);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 6, 10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = ui::plainLabel(FixedAssetDisplay::title(asset), this);
    m_title->setObjectName(QStringLiteral("assetTitle"));
    m_title->setWordWrap(true);
    AppTheme::setFontSize(m_title, 15, QFont::DemiBold);
    texts->addWidget(m_title);
    m_subtitle = ui::plainLabel(FixedAssetDisplay::subtitle(asset), this);
    m_subtitle->setObjectName(QStringLiteral("assetSubtitle"));
    m_subtitle->setWordWrap(true);
    ReportScreen::muteText(m_subtitle);
    AppTheme::setFontSize(m_subtitle, 12);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    m_value = ui::plainLabel(CurrencyUtils::format(asset.netValue), this);
    m_value->setObjectName(QStringLiteral("assetValue"));
    AppTheme::setFontSize(m_value, 15, QFont::Bold);
    row->addWidget(m_value);

    auto* more = new QToolButton(this);
    more->setObjectName(QStringLiteral("assetMenu"));
    more->setToolTip(QStringLiteral("More"));
    more->setText(QStringLiteral("⋮"));
    more->setAutoRaise(true);
    more->setPopupMode(QToolButton::InstantPopup);
    m_menu = new QMenu(more);
    m_menu->addAction(QStringLiteral("Edit"), this, &FixedAssetCard::editRequested);
    // One signal serves both directions: the text is chosen from the asset, and the screen's
    // dispose() tests isDisposed() to decide between selling and undoing.
    m_menu->addAction(FixedAssetDisplay::disposeAction(asset), this,
                      &FixedAssetCard::disposeRequested);
    m_menu->addAction(QStringLiteral("Delete"), this, &FixedAssetCard::deleteRequested);
    more->setMenu(m_menu);
    row->addWidget(more);
}

// A click on the card edits, except on the menu button, which takes its own mouse events. The
// position test lets the user back out by dragging off the card before letting go.
void FixedAssetCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit editRequested();
    QFrame::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------

FixedAssetsScreen::FixedAssetsScreen(QWidget* parent)
    : ReportScreen(QStringLiteral("Fixed Assets"), parent), m_asOf(Clock::today()) {
    setObjectName(QStringLiteral("FixedAssetsScreen"));
    m_asOfButton = new QPushButton;
    m_asOfButton->setObjectName(QStringLiteral("asOfButton"));
    AppTheme::setButtonVariant(m_asOfButton, AppTheme::ButtonVariant::Outlined);
    m_asOfButton->setIcon(glyphs::icon(Glyph::Clock, AppTheme::tone(AppTheme::Tone::Brand), 18));
    connect(m_asOfButton, &QPushButton::clicked, this, [this] {
        QPointer<FixedAssetsScreen> self(this);
        // 3650 days ahead lets the user look at future book values; from 1 January 2025 the
        // calendar ends on 30 December 2034.
        pickAssetDate(this, m_asOf, Clock::today().addDays(3650), [self](QDate picked) {
            if (self)
                self->setAsOf(picked);
        });
    });
    addControl(m_asOfButton);
    addControl(new QWidget, 1);

    setSpacing(10, 8);
    const QString zero = CurrencyUtils::format(0);
    // fill() addresses the tiles by position: 0 cost, 1 depreciation, 2 book value. Adding or
    // moving one here means changing the indexes there. The zeros stand until the first load is
    // done.
    addTile(QStringLiteral("Total cost"), AppTheme::Tone::Brand)->setValue(zero);
    addTile(QStringLiteral("Accumulated depreciation"), AppTheme::Tone::Warning)->setValue(zero);
    addTile(QStringLiteral("Book value"), AppTheme::Tone::Success)->setValue(zero);

    // The register shows as cards; its table (model()) is what the export
    // writes.
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("assetsList"));
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(10);
    // Cards get a column of their own, so fill() can append to it and they still land above the
    // empty state, the note and the stretch.
    m_cardColumn = new QVBoxLayout;
    m_cardColumn->setSpacing(8);
    listColumn->addLayout(m_cardColumn);
    m_empty = new EmptyState(
        glyphs::icon(Glyph::Warehouse, AppTheme::tone(AppTheme::Tone::Muted), 56),
        QStringLiteral("No fixed assets yet"),
        QStringLiteral("Add machinery, furniture, vehicles or computers your business owns"), {},
        {}, list);
    m_empty->setObjectName(QStringLiteral("assetsEmpty"));
    listColumn->addWidget(m_empty);
    QWidget* note = addNote(
        QStringLiteral("SLM spreads (cost − salvage) evenly at the rate per year; WDV charges the "
                       "rate on the reducing value each year (Income-tax style). Book value shows "
                       "under Fixed Assets in the Balance Sheet, and depreciation for the period "
                       "in Profit & Loss."),
        listColumn);
    note->setObjectName(QStringLiteral("assetsNote"));
    listColumn->addStretch(1);
    setBody(list);

    enableExport(QStringLiteral("Fixed Assets"));
    m_balanceSheet = new QToolButton;
    m_balanceSheet->setObjectName(QStringLiteral("balanceSheetButton"));
    m_balanceSheet->setToolTip(QStringLiteral("Balance Sheet"));
    m_balanceSheet->setIconSize(QSize(22, 22));
    AppTheme::bindColors(this, [this] {
        m_balanceSheet->setIcon(
            glyphs::icon(Glyph::Bank, AppTheme::current().appBarForeground, 22));
    });
    connect(m_balanceSheet, &QToolButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this)) {
            const QString route = QStringLiteral("/balance-sheet");
            const QVariant none;
            nav->push(route, none);
        }
    });
    addAppBarAction(m_balanceSheet);
    QPushButton* add = setAddAction(QStringLiteral("Add asset"), Glyph::Plus, [this] {
        runShowingErrors(this, [this]() -> QCoro::Task<> {
            const std::optional<FixedAsset> none;
            co_await edit(none);
        });
    });
    add->setIcon(glyphs::icon(Glyph::Plus, Qt::white, 20));
    add->setIconSize(QSize(20, 20));

    // The date is copied before the wait, and the screen's state is changed only in the returned
    // function, so a failed request leaves the last register in place. That function is const,
    // hence `reg` is copied into m_register, not moved.
    setLoader([this]() -> QCoro::Task<Apply> {
        const QDate asOf = m_asOf;
        FixedAssetRegister reg = co_await FixedAssetsRepository::instance().getRegister(asOf);
        co_return [this, reg = std::move(reg)] {
            m_register = reg;
            fill();
        };
    });
    // Comes last, because reload() needs the loader and fill() the widgets made above.
    reload();
}

// No value stands for an empty register: that is Register with the empty state visible.
FixedAssetsScreen::View FixedAssetsScreen::view() const {
    return stateAs(View::Loading, View::Error, View::Register);
}

// The values depend on the date, so a new request is needed; the loader picks up m_asOf, which
// must be set first.
void FixedAssetsScreen::setAsOf(const QDate& date) {
    m_asOf = date;
    reload();
}

void FixedAssetsScreen::fill() {
    m_asOfButton->setText(QStringLiteral("Values as on ") + showDate(isoDate(m_asOf)));
    tiles()[0]->setValue(CurrencyUtils::format(m_register.totalCost));
    tiles()[1]->setValue(CurrencyUtils::format(m_register.totalDepreciation));
    tiles()[2]->setValue(CurrencyUtils::format(m_register.totalNetValue));
    FixedAssetDisplay::registerTable(*model(), m_register);
    // The old cards are deleted before the list is cleared, or their pointers would be lost and
    // they would stay on screen. Deleting a widget also takes it out of its layout.
    qDeleteAll(m_cards);
    m_cards.clear();
    for (const FixedAsset& asset : m_register.rows) {
        auto* card = new FixedAssetCard(asset);
        m_cardColumn->addWidget(card);
        m_cards.append(card);
        // `asset` is captured by value, so the handler keeps its own copy when a later load
        // replaces m_register. The connection ends with the card.
        connect(card, &FixedAssetCard::editRequested, this, [this, asset] {
            runShowingErrors(this, [this, asset]() -> QCoro::Task<> { co_await edit(asset); });
        });
        connect(card, &FixedAssetCard::disposeRequested, this, [this, asset] {
            runShowingErrors(this, [this, asset]() -> QCoro::Task<> { co_await dispose(asset); });
        });
        connect(card, &FixedAssetCard::deleteRequested, this, [this, asset] {
            runShowingErrors(this, [this, asset]() -> QCoro::Task<> { co_await remove(asset); });
        });
    }
    m_empty->setVisible(m_register.rows.isEmpty());
}

QCoro::Task<> FixedAssetsScreen::edit(std::optional<FixedAsset> asset) {
    QPointer<FixedAssetsScreen> self(this);
    QPointer<FixedAssetDialog> dialog = new FixedAssetDialog(asset, window());
    const int result = co_await awaitDialog(dialog.data());
    // The dialog belongs to the window and may be gone with it by the time the wait ends; so may
    // this screen. Each has its own guard.
    if (dialog)
        dialog->deleteLater();
    // Only a saved form ends as accepted, so cancelling causes no reload. A failed save stays in
    // the dialog and does not arrive here.
    if (result == QDialog::Accepted && self)
        co_await load();
}

// The asset is taken by value because the coroutine outlives the call: a reference could point
// into a card's handler that a reload has since deleted.
QCoro::Task<> FixedAssetsScreen::dispose(FixedAsset asset) {
    QPointer<FixedAssetsScreen> self(this);
    try {
        if (asset.isDisposed()) {
            co_await FixedAssetsRepository::instance().undoDispose(asset.id);
        } else {
            QPointer<DisposeAssetDialog> dialog = new DisposeAssetDialog(asset, window());
            const int result = co_await awaitDialog(dialog.data());
            if (!dialog)
                co_return;
            // Both are copied out before the dialog is released. An amount left empty arrives here
            // as 0.
            const QDate date = dialog->date();
            const double amount = dialog->amount();
            dialog->deleteLater();
            if (result != QDialog::Accepted || !self)
                co_return;
            co_await FixedAssetsRepository::instance().dispose(asset.id, date, amount);
        }
        if (self)
            co_await load();
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
}

QCoro::Task<> FixedAssetsScreen::remove(FixedAsset asset) {
    QPointer<FixedAssetsScreen> self(this);
    const QString title = QStringLiteral("Delete asset?");
    const QString text = FixedAssetDisplay::deleteText(asset);
    const QString cancel = QStringLiteral("Cancel");
    const QString confirm = QStringLiteral("Delete");
    const bool yes = co_await askToConfirm(this, title, text, cancel, confirm, true);
    // If the screen went away while the question stood, nothing is deleted, even after a yes.
    if (!yes || !self)
        co_return;
    try {
        co_await FixedAssetsRepository::instance().remove(asset.id);
        if (self)
            co_await load();
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
}

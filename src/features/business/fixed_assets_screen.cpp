#include "features/business/fixed_assets_screen.h"

#include "core/platform/clock.h"
#include "core/repositories/fixed_assets_repository.h"
#include "core/utils/currency_utils.h"
#include "core/utils/date_utils.h"
#include "core/utils/error_utils.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/empty_state.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/export_menu_button.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/report_table.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"
#include "features/business/fixed_asset_dialogs.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kFabClearance = 88;  // the last card clears the floating button

QString mutedStyle() {
    return QStringLiteral("color: %1;").arg(AppTheme::tone(AppTheme::Tone::Muted).name());
}

}  // namespace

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
    m_subtitle->setStyleSheet(mutedStyle());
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
    m_menu->addAction(FixedAssetDisplay::disposeAction(asset), this,
                      &FixedAssetCard::disposeRequested);
    m_menu->addAction(QStringLiteral("Delete"), this, &FixedAssetCard::deleteRequested);
    more->setMenu(m_menu);
    row->addWidget(more);
}

void FixedAssetCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit editRequested();
    QFrame::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------

FixedAssetsScreen::FixedAssetsScreen(QWidget* parent) : QWidget(parent), m_asOf(Clock::today()) {
    setObjectName(QStringLiteral("FixedAssetsScreen"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    m_body = new QStackedWidget(content);
    column->addWidget(m_body);

    auto* loading = new QWidget(m_body);
    auto* loadingColumn = new QVBoxLayout(loading);
    auto* spinner = new SpinnerRing(36, 3.5, AppTheme::tone(AppTheme::Tone::Brand), loading);
    spinner->setSpinning(true);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    m_body->addWidget(loading);

    m_errorHolder = new QWidget(m_body);
    new QVBoxLayout(m_errorHolder);
    m_body->addWidget(m_errorHolder);

    auto* list = new QWidget;
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(16, 12, 16, kFabClearance);
    listColumn->setSpacing(10);
    m_asOfButton = new QPushButton(list);
    m_asOfButton->setObjectName(QStringLiteral("asOfButton"));
    AppTheme::setButtonVariant(m_asOfButton, AppTheme::ButtonVariant::Outlined);
    m_asOfButton->setIcon(glyphs::icon(Glyph::Clock, AppTheme::tone(AppTheme::Tone::Brand), 18));
    connect(m_asOfButton, &QPushButton::clicked, this, [this] {
        QPointer<FixedAssetsScreen> self(this);
        pickAssetDate(this, m_asOf, Clock::today().addDays(3650), [self](QDate picked) {
            if (self)
                self->setAsOf(picked);
        });
    });
    listColumn->addWidget(m_asOfButton, 0, Qt::AlignLeft);

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(8);
    const QString zero = CurrencyUtils::format(0);
    m_tiles = {new SummaryTile(QStringLiteral("Total cost"), zero,
                               QColor::fromRgba(SummaryTile::kDefaultColour), list),
               new SummaryTile(QStringLiteral("Accumulated depreciation"), zero,
                               AppTheme::tone(AppTheme::Tone::Warning), list),
               new SummaryTile(QStringLiteral("Book value"), zero,
                               AppTheme::tone(AppTheme::Tone::Success), list)};
    for (SummaryTile* tile : m_tiles) tiles->addWidget(tile, 1);
    listColumn->addLayout(tiles);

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

    auto* note = ui::plainLabel(
        QStringLiteral("SLM spreads (cost − salvage) evenly at the rate per year; WDV charges the "
                       "rate on the reducing value each year (Income-tax style). Book value shows "
                       "under Fixed Assets in the Balance Sheet, and depreciation for the period "
                       "in Profit & Loss."),
        list);
    note->setObjectName(QStringLiteral("assetsNote"));
    note->setWordWrap(true);
    note->setStyleSheet(mutedStyle());
    AppTheme::setFontSize(note, 12);
    listColumn->addWidget(note);
    listColumn->addStretch(1);

    auto* scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("assetsList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    m_body->addWidget(scroll);

    const ExportMenuButton::Loader loader =
        [this](QPointer<ExportProgress>) -> QCoro::Task<std::optional<ExportTableData>> {
        co_return exportData();
    };
    m_export = new ExportMenuButton(QStringLiteral("Fixed Assets"), loader);
    m_export->setObjectName(QStringLiteral("exportButton"));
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
    m_fab = new QPushButton(QStringLiteral("Add asset"));
    m_fab->setObjectName(QStringLiteral("addButton"));
    m_fab->setIcon(glyphs::icon(Glyph::Plus, Qt::white, 20));
    m_fab->setIconSize(QSize(20, 20));
    AppTheme::setButtonVariant(m_fab, AppTheme::ButtonVariant::Fab);
    connect(m_fab, &QPushButton::clicked, this, [this] {
        runShowingErrors(this, [this]() -> QCoro::Task<> {
            const std::optional<FixedAsset> none;
            co_await edit(none);
        });
    });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new AppScaffold(QStringLiteral("Fixed Assets"), content,
                                     {m_export, m_balanceSheet}, m_fab));
    showBody();
    QTimer::singleShot(0, this, [this] { load(); });
}

void FixedAssetsScreen::showBody() {
    View view = View::Register;
    if (m_loading)
        view = View::Loading;
    else if (!m_error.isEmpty())
        view = View::Error;
    if (view == View::Error) {
        qDeleteAll(m_errorHolder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        m_errorHolder->layout()->addWidget(new ErrorView(
            m_error, [this] { load(); }, m_errorHolder));
    }
    m_view = view;
    m_body->setCurrentIndex(int(view));
}

void FixedAssetsScreen::setAsOf(const QDate& date) {
    m_asOf = date;
    load();
}

QCoro::Task<> FixedAssetsScreen::load() {
    QPointer<FixedAssetsScreen> self(this);
    const int generation = ++m_generation;
    m_loading = true;
    m_error.clear();
    showBody();
    try {
        const QDate asOf = m_asOf;
        FixedAssetRegister reg = co_await FixedAssetsRepository::instance().getRegister(asOf);
        if (!self || generation != m_generation)
            co_return;
        m_register = std::move(reg);
        m_loading = false;
        fill();
        showBody();
    } catch (...) {
        if (!self || generation != m_generation)
            co_return;
        m_loading = false;
        m_error = friendlyError(std::current_exception());
        showBody();
    }
}

void FixedAssetsScreen::fill() {
    m_asOfButton->setText(QStringLiteral("Values as on ") + showDate(isoDate(m_asOf)));
    m_tiles[0]->setValue(CurrencyUtils::format(m_register.totalCost));
    m_tiles[1]->setValue(CurrencyUtils::format(m_register.totalDepreciation));
    m_tiles[2]->setValue(CurrencyUtils::format(m_register.totalNetValue));
    qDeleteAll(m_cards);
    m_cards.clear();
    for (const FixedAsset& asset : m_register.rows) {
        auto* card = new FixedAssetCard(asset);
        m_cardColumn->addWidget(card);
        m_cards.append(card);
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

std::optional<ExportTableData> FixedAssetsScreen::exportData() const {
    if (m_register.rows.isEmpty())
        return std::nullopt;
    return FixedAssetDisplay::exportTable(m_register);
}

QCoro::Task<> FixedAssetsScreen::edit(std::optional<FixedAsset> asset) {
    QPointer<FixedAssetsScreen> self(this);
    QPointer<FixedAssetDialog> dialog = new FixedAssetDialog(asset, window());
    const int result = co_await awaitDialog(dialog.data());
    if (dialog)
        dialog->deleteLater();
    if (result == QDialog::Accepted && self)
        co_await load();
}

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

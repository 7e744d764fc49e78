#include "features/business/expiry_report_screen.h"

#include "core/repositories/stock_places_repository.h"
#include "core/utils/currency_utils.h"
#include "core/utils/error_utils.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/export_menu_button.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/report_table.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

enum Page { Loading, Failed, Loaded };

constexpr QRgb kRed = 0xFFEF4444;
constexpr QRgb kAmber = 0xFFF59E0B;

}  // namespace

ExpiryReportScreen::ExpiryReportScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ExpiryReportScreen"));
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(body);
    bodyLayout->addWidget(m_stack);
    auto* loading = new QWidget(m_stack);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new SpinnerRing(32, 3, AppTheme::tone(AppTheme::Tone::Brand), loading),
                             0, Qt::AlignCenter);
    m_stack->addWidget(loading);
    m_errorHost = new QWidget(m_stack);
    new QVBoxLayout(m_errorHost);
    m_stack->addWidget(m_errorHost);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* chipRow = new QHBoxLayout;
    for (int days : ExpiryReport::kWindows) {
        auto* chip = new QPushButton(QStringLiteral("Next %1 days").arg(days), content);
        chip->setObjectName(QStringLiteral("windowChip%1").arg(days));
        chip->setCheckable(true);
        connect(chip, &QPushButton::clicked, this, [this, days] { chooseWindow(days); });
        chipRow->addWidget(chip);
        m_chips << chip;
    }
    chipRow->addStretch();
    column->addLayout(chipRow);
    auto* tiles = new QHBoxLayout;
    m_expiredTile = new SummaryTile(QString(), QString(), QColor::fromRgba(kRed), content);
    m_expiredTile->setObjectName(QStringLiteral("expiredTile"));
    m_expiringTile = new SummaryTile(QStringLiteral("Expired + expiring stock value"), QString(),
                                     QColor::fromRgba(kAmber), content);
    m_expiringTile->setObjectName(QStringLiteral("expiringTile"));
    tiles->addWidget(m_expiredTile);
    tiles->addWidget(m_expiringTile);
    column->addLayout(tiles);
    m_table = new ReportTable(content);
    m_table->setObjectName(QStringLiteral("expiryTable"));
    column->addWidget(m_table, 1);
    auto* note = new QLabel(
        QStringLiteral("Turn on \"Track batch & expiry\" for an item, then enter the batch and "
                       "expiry on purchase bills. Sales automatically use the batch that expires "
                       "first."),
        content);
    note->setObjectName(QStringLiteral("expiryNote"));
    note->setWordWrap(true);
    note->setTextFormat(Qt::PlainText);
    note->setStyleSheet(QStringLiteral("color: #7A8FA6; font-size: 12pt;"));
    column->addWidget(note);
    auto* scroll = new QScrollArea(m_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    m_stack->addWidget(scroll);

    m_export = new ExportMenuButton(
        QStringLiteral("Batch Expiry"),
        [this](QPointer<ExportProgress>) -> QCoro::Task<std::optional<ExportTableData>> {
            co_return m_report.exportTable();
        });
    auto* refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setIcon(glyphs::icon(Glyph::Refresh, AppTheme::tone(AppTheme::Tone::Brand), 20));
    refresh->setToolTip(QStringLiteral("Refresh"));
    connect(refresh, &QToolButton::clicked, this, [this] { load(); });

    auto* scaffold = new AppScaffold(QStringLiteral("Batch Expiry"), body, {m_export, refresh});
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold);
    rebuild();
    load();
}

void ExpiryReportScreen::chooseWindow(int days) {
    m_days = days;
    load();
}

QCoro::Task<> ExpiryReportScreen::load() {
    QPointer<ExpiryReportScreen> self(this);
    m_loading = true;
    m_error.clear();
    rebuild();
    try {
        ExpiryReport report = co_await StockPlacesRepository::instance().getExpiryReport(m_days);
        if (!self)
            co_return;
        m_report = std::move(report);
    } catch (...) {
        if (!self)
            co_return;
        m_error = friendlyError(std::current_exception());
    }
    m_loading = false;
    rebuild();
}

void ExpiryReportScreen::rebuild() {
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChecked(ExpiryReport::kWindows[i] == m_days);
    if (m_loading) {
        m_stack->setCurrentIndex(Loading);
        return;
    }
    if (!m_error.isEmpty()) {
        QLayout* layout = m_errorHost->layout();
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        layout->addWidget(new ErrorView(
            m_error, [this] { load(); }, m_errorHost));
        m_stack->setCurrentIndex(Failed);
        return;
    }
    m_stack->setCurrentIndex(Loaded);
    m_expiredTile->setLabel(m_report.expiredLabel());
    m_expiredTile->setValue(CurrencyUtils::format(m_report.expiredValue));
    m_expiringTile->setValue(CurrencyUtils::format(m_report.expiringValue));
    QList<QStringList> rows;
    QList<QColor> colours;
    QColor expired = QColor::fromRgba(kRed);
    expired.setAlphaF(0.08);
    for (const ExpiryBatch& b : m_report.batches) {
        rows << b.cells();
        colours << (b.isExpired() ? expired : QColor());
    }
    m_table->setContent(ExpiryReport::columns(), rows, {3, 4, 5}, colours);
}

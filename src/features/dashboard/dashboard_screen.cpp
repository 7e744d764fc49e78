#include "features/dashboard/dashboard_screen.h"

#include "core/platform/clock.h"
#include "core/widgets/spinner_ring.h"

// Before app_scaffold.h, whose inline accessors need the whole type.

#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "core/services/api_service.h"
#include "core/services/auth_service.h"
#include "core/utils/app_error.h"
#include "core/utils/currency_utils.h"
#include "core/utils/error_utils.h"
#include "core/widgets/app_scaffold.h"
#include "core/widgets/error_view.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/info_card.h"
#include "core/widgets/line_chart.h"
#include "ui_base/shell_hooks.h"
#include "l10n/app_localizations.h"
#include "l10n/ui_text.h"

#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

namespace {

constexpr QRgb kBlue = 0xFF1A6EFF;
constexpr QRgb kDeepBlue = 0xFF1565C0;
constexpr QRgb kGreen = 0xFF22C55E;
constexpr QRgb kRed = 0xFFEF4444;
constexpr QRgb kAmber = 0xFFF59E0B;
constexpr QRgb kSky = 0xFF3B82F6;
constexpr QRgb kGrey = 0xFF7A8FA6;
// Figures on the blue banner.
constexpr QRgb kBrightGreen = 0xFF69F0AE;
constexpr QRgb kBrightRed = 0xFFFF8A80;

constexpr int kRecentInvoiceRows = 5;
constexpr int kLowStockRows = 3;

QColor rgb(QRgb value) {
    return QColor::fromRgba(value);
}

QString t(const QString& english) {
    return translateUiText(english);
}

// The screen's own texts, from the fixed message set of the active language.
QString msg(const char16_t* english) {
    return AppLocalizations::of().message(english);
}

QString moneyText(double amount) {
    return CurrencyUtils::formatNoDecimal(amount);
}

// A JSON value as the text a person reads ("3" for 3.0); empty when absent.
QString textOf(const QJsonValue& value) {
    if (value.isUndefined() || value.isNull())
        return {};
    if (value.isDouble())
        return QLocale::c().toString(value.toDouble(), 'g', 15);
    return value.toVariant().toString();
}

QString rgba(const QColor& c, double alpha) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(int(std::lround(alpha * 255)));
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = plainLabel(text, parent);
    AppTheme::setFontSize(label, 16, QFont::Bold);
    return label;
}

// A text button that opens something ("View All").
QPushButton* linkButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    AppTheme::setButtonVariant(button, AppTheme::ButtonVariant::Text);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QFrame* card(QWidget* parent) {
    auto* frame = new QFrame(parent);
    AppTheme::setSurfaceRole(frame, AppTheme::SurfaceRole::Card);
    return frame;
}

// A card that reacts to a click over its whole surface.
class ClickableCard : public QFrame {
public:
    ClickableCard(std::function<void()> onTap, QWidget* parent)
        : QFrame(parent), m_onTap(std::move(onTap)) {
        AppTheme::setSurfaceRole(this, AppTheme::SurfaceRole::Card);
        setCursor(Qt::PointingHandCursor);
    }
    void tap() {
        if (m_onTap)
            m_onTap();
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            tap();
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

// Tiles in columns whose number and width-to-height ratio depend on the
// width the grid gets; the grid takes the height its rows need (never less
// than a tile's content needs) and does not scroll.
class RatioGrid : public QWidget {
public:
    struct Layout {
        int breakpoint;
        int wideColumns, narrowColumns;
        double wideRatio, narrowRatio;
        int gap;
    };
    RatioGrid(Layout shape, QWidget* parent) : QWidget(parent), m_layout(shape) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void add(QWidget* tile) {
        tile->setParent(this);
        m_tiles << tile;
    }
    bool isWide() const { return width() > m_layout.breakpoint; }
    int columns() const { return isWide() ? m_layout.wideColumns : m_layout.narrowColumns; }

protected:
    void resizeEvent(QResizeEvent*) override { relayout(); }
    void showEvent(QShowEvent*) override { relayout(); }

private:
    void relayout() {
        if (m_tiles.isEmpty() || width() <= 0)
            return;
        const int cols = columns();
        const double ratio = isWide() ? m_layout.wideRatio : m_layout.narrowRatio;
        const double tileWidth = (width() - m_layout.gap * (cols - 1)) / double(cols);
        int tileHeight = int(std::lround(tileWidth / ratio));
        for (QWidget* tile : m_tiles)
            tileHeight = std::max(tileHeight, tile->minimumSizeHint().height());
        const int rows = int((m_tiles.size() + cols - 1) / cols);
        for (int i = 0; i < m_tiles.size(); ++i) {
            const int row = i / cols;
            const int col = i % cols;
            const int x = int(std::lround(col * (tileWidth + m_layout.gap)));
            const int right = int(std::lround(col * (tileWidth + m_layout.gap) + tileWidth));
            m_tiles[i]->setGeometry(x, row * (tileHeight + m_layout.gap), right - x, tileHeight);
        }
        const int height = rows * tileHeight + (rows - 1) * m_layout.gap;
        if (this->height() != height || minimumHeight() != height)
            setFixedHeight(height);
    }

    Layout m_layout;
    QList<QWidget*> m_tiles;
};

// A rounded bar 10 high filled to a fraction.
class ShareBar : public QWidget {
public:
    ShareBar(double fraction, QWidget* parent)
        : QWidget(parent), m_fraction(std::clamp(fraction, 0.0, 1.0)) {
        setFixedHeight(10);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    double fraction() const { return m_fraction; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor track = rgb(kBlue);
        track.setAlphaF(0.12);
        p.setBrush(track);
        p.drawRoundedRect(rect(), 5, 5);
        if (m_fraction > 0) {
            p.setBrush(rgb(kBlue));
            p.drawRoundedRect(QRectF(0, 0, std::max(10.0, width() * m_fraction), height()), 5, 5);
        }
    }

private:
    double m_fraction;
};

}  // namespace

// Four equal segments; the chosen one is filled blue, and the fill slides to
// a newly chosen segment.
class PeriodSelector : public QFrame {
public:
    PeriodSelector(const QString& current, std::function<void(const QString&)> onPick,
                   QWidget* parent)
        : QFrame(parent), m_current(current), m_onPick(std::move(onPick)) {
        setObjectName(QStringLiteral("periodSelector"));
        setFixedHeight(40);
        setStyleSheet(
            QStringLiteral("QFrame#periodSelector { background: %1; border-radius: 10px; }")
                .arg(rgba(rgb(kGrey), 0.14)));
        m_fill = new QFrame(this);
        m_fill->setObjectName(QStringLiteral("periodFill"));
        m_fill->setStyleSheet(
            QStringLiteral("QFrame#periodFill { background: %1; border-radius: 8px; }")
                .arg(rgb(kBlue).name()));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(3, 3, 3, 3);
        row->setSpacing(0);
        for (const auto& def : DashboardScreen::periods()) {
            auto* segment = new QPushButton(this);
            segment->setObjectName(QStringLiteral("period_") + def.key);
            segment->setCursor(Qt::PointingHandCursor);
            segment->setCheckable(true);
            segment->setChecked(def.key == m_current);
            segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            segment->setStyleSheet(
                QStringLiteral("QPushButton { background: transparent; border: none; color: %1;"
                               " font-weight: 600; padding: 0px 4px; min-height: 0px; }"
                               "QPushButton:checked { color: white; }")
                    .arg(rgb(kGrey).name()));
            row->addWidget(segment, 1);
            m_segments << segment;
            const QString key = def.key;
            connect(segment, &QPushButton::clicked, this, [this, key] { pick(key); });
        }
        m_fill->lower();
        bindUiTexts(this, [this] {
            const auto& defs = DashboardScreen::periods();
            for (int i = 0; i < m_segments.size(); ++i) m_segments[i]->setText(t(defs[i].label));
        });
    }

    void pick(const QString& key) {
        for (int i = 0; i < m_segments.size(); ++i)
            m_segments[i]->setChecked(DashboardScreen::periods()[i].key == key);
        if (key != m_current) {
            m_current = key;
            auto* slide = new QPropertyAnimation(m_fill, "geometry", m_fill);
            slide->setDuration(200);
            slide->setEndValue(fillRect());
            slide->start(QAbstractAnimation::DeleteWhenStopped);
        }
        if (m_onPick)
            m_onPick(key);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QFrame::resizeEvent(event);
        m_fill->setGeometry(fillRect());
    }

private:
    QRect fillRect() const {
        for (int i = 0; i < m_segments.size(); ++i) {
            if (DashboardScreen::periods()[i].key == m_current) {
                const double w = (width() - 6) / double(m_segments.size());
                return QRect(3 + int(std::lround(i * w)), 3, int(std::lround(w)), height() - 6);
            }
        }
        return {};
    }

    QString m_current;
    std::function<void(const QString&)> m_onPick;
    QFrame* m_fill = nullptr;
    QList<QPushButton*> m_segments;
};

const QList<DashboardScreen::PeriodDef>& DashboardScreen::periods() {
    static const QList<PeriodDef> defs = {
        {QStringLiteral("today"), QStringLiteral("Today")},
        {QStringLiteral("week"), QStringLiteral("Week")},
        {QStringLiteral("month"), QStringLiteral("Month")},
        {QStringLiteral("year"), QStringLiteral("Year")},
    };
    return defs;
}

double DashboardScreen::toDouble(const QJsonValue& value) {
    if (value.isUndefined() || value.isNull())
        return 0;
    if (value.isDouble())
        return std::isfinite(value.toDouble()) ? value.toDouble() : 0;
    bool ok = false;
    const double parsed = textOf(value).trimmed().toDouble(&ok);
    return ok && std::isfinite(parsed) ? parsed : 0;
}

QString DashboardScreen::greetingFor(const QTime& time) {
    if (time.hour() < 12)
        return QStringLiteral("Good Morning");
    if (time.hour() < 17)
        return QStringLiteral("Good Afternoon");
    return QStringLiteral("Good Evening");
}

QString DashboardScreen::periodDateText(const QString& period, const QString& from,
                                        const QString& to) {
    if (period != QLatin1String("today") && from != to)
        return from + QStringLiteral(" → ") + to;
    return from;
}

QString DashboardScreen::chartLabel(const QString& date) {
    return date.size() >= 8 ? date.mid(8) : date;
}

QString DashboardScreen::statusOf(const QJsonObject& invoice) {
    for (const char* key : {"payment_status", "status"}) {
        const QString text = textOf(invoice.value(QLatin1String(key)));
        if (!text.isEmpty())
            return text;
    }
    return QStringLiteral("UNPAID");
}

QColor DashboardScreen::statusColor(const QString& status) {
    const QString upper = status.toUpper();
    if (upper == QLatin1String("PAID"))
        return rgb(kGreen);
    if (upper == QLatin1String("PARTIAL"))
        return rgb(kAmber);
    return rgb(kRed);
}

DashboardScreen::DashboardScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DashboardScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // App-bar actions: the two entry buttons and refresh.
    const auto entryButton = [&](const char* name, QRgb colour, const char* route) {
        auto* button = new QPushButton;
        button->setObjectName(QLatin1String(name));
        button->setIcon(glyphs::icon(Glyph::Plus, Qt::white, 16));
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; "
                                             "border: none; border-radius: 8px; padding: 6px 14px;"
                                             " font-weight: 600; }")
                                  .arg(rgb(colour).name()));
        const QString target = QLatin1String(route);
        connect(button, &QPushButton::clicked, this, [this, target] { open(target); });
        return button;
    };
    QPushButton* sale = entryButton("saleButton", kBlue, "/invoices/add");
    QPushButton* purchase = entryButton("purchaseButton", kDeepBlue, "/purchase-invoices/add");
    auto* refresh = new QPushButton;
    refresh->setObjectName(QStringLiteral("refreshButton"));
    AppTheme::setButtonVariant(refresh, AppTheme::ButtonVariant::Text);
    refresh->setCursor(Qt::PointingHandCursor);
    refresh->setIconSize(QSize(20, 20));
    // loadDashboard catches everything; nobody needs to await it.
    connect(refresh, &QPushButton::clicked, this, [this] { loadDashboard(); });

    m_body = new QStackedWidget;

    m_loadingPage = new QWidget(m_body);
    auto* loadingColumn = new QVBoxLayout(m_loadingPage);
    loadingColumn->addStretch(1);
    auto* spinner = new SpinnerRing(36, 3.5, rgb(kBlue), m_loadingPage);
    spinner->setSpinning(true);
    loadingColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    m_body->addWidget(m_loadingPage);

    m_errorHolder = new QWidget(m_body);
    auto* errorColumn = new QVBoxLayout(m_errorHolder);
    errorColumn->setContentsMargins(0, 0, 0, 0);
    m_body->addWidget(m_errorHolder);

    m_scroll = new QScrollArea(m_body);
    m_scroll->setObjectName(QStringLiteral("dashboardScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body->addWidget(m_scroll);

    // The wide "New" button opens the quick-create sheet.
    auto* fab = new QPushButton;
    fab->setObjectName(QStringLiteral("newButton"));
    fab->setText(QStringLiteral("New"));
    fab->setIcon(glyphs::icon(Glyph::Plus, Qt::white, 18));
    fab->setCursor(Qt::PointingHandCursor);
    fab->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                      " border-radius: 16px; padding: 10px 20px;"
                                      " font-weight: 700; }")
                           .arg(rgb(kBlue).name()));
    connect(fab, &QPushButton::clicked, this, [this] { shell_hooks::openQuickCreate(this); });

    m_scaffold = new AppScaffold(businessTitle(), m_body, {sale, purchase, refresh}, fab);
    outer->addWidget(m_scaffold);

    if (AppStores* all = AppStores::current()) {
        if (AuthService* auth = all->find<AuthService>())
            connect(auth, &AuthService::changed, this, [this] { refreshSessionTexts(); });
    }
    AppTheme::bindColors(this, [this, refresh] {
        refresh->setIcon(glyphs::icon(Glyph::Refresh, AppTheme::current().appBarForeground, 20));
        if (!m_loading && m_error.isEmpty())
            buildContent();
    });
    bindUiTexts(this, [this, sale, purchase, refresh] {
        sale->setText(t(QStringLiteral("Sale")));
        purchase->setText(t(QStringLiteral("Purchase")));
        refresh->setToolTip(t(QStringLiteral("Refresh")));
        refreshSessionTexts();
        if (!m_loading && m_error.isEmpty())
            buildContent();
    });

    showState();
    loadDashboard();
}

namespace {

AuthService* authService() {
    AppStores* all = AppStores::current();
    return all ? all->find<AuthService>() : nullptr;
}

}  // namespace

QString DashboardScreen::businessTitle() const {
    const AuthService* auth = authService();
    const QString business = auth && auth->business()
                                 ? textOf(auth->business()->value(QStringLiteral("name")))
                                 : QString();
    return business.isEmpty() ? QStringLiteral("Veltrona ERP") : business;
}

void DashboardScreen::refreshSessionTexts() {
    const AuthService* auth = authService();
    const QString user =
        auth && auth->user() ? textOf(auth->user()->value(QStringLiteral("name"))) : QString();
    if (m_scaffold)
        m_scaffold->titleLabel()->setText(businessTitle());
    if (m_userName)
        m_userName->setText(user.isEmpty() ? QStringLiteral("User") : user);
}

void DashboardScreen::open(const QString& route, const QVariant& argument) {
    if (Navigator* nav = Navigator::of(this))
        nav->push(route, argument);
}

QString DashboardScreen::periodLabel() const {
    for (const auto& def : periods()) {
        if (def.key == m_period)
            return def.label;
    }
    return m_period;
}

void DashboardScreen::setPeriod(const QString& key) {
    if (key == m_period)
        return;
    m_period = key;
    loadDashboard();
}

namespace {

struct Outcome {
    QJsonObject reply;
    std::exception_ptr error;
};

// One request whose failure is kept rather than thrown, so that both
// requests can run at once and each is awaited to its end.
QCoro::Task<Outcome> attempt(QString path) {
    Outcome out;
    try {
        out.reply = co_await ApiService::instance().get(path);
    } catch (...) {
        out.error = std::current_exception();
    }
    co_return out;
}

QString unexpectedReply() {
    return QStringLiteral("Received an unexpected response from the server.");
}

}  // namespace

QCoro::Task<> DashboardScreen::loadDashboard() {
    QPointer<DashboardScreen> self(this);
    m_loading = true;
    m_error.clear();
    showState();
    try {
        auto summaryTask = attempt(QStringLiteral("/dashboard.php?period=") + m_period);
        auto overdueTask = attempt(QStringLiteral("/sales.php?action=overdue"));
        const Outcome summary = co_await std::move(summaryTask);
        const Outcome overdue = co_await std::move(overdueTask);
        if (!self)
            co_return;
        if (summary.error)
            std::rethrow_exception(summary.error);
        if (overdue.error)
            std::rethrow_exception(overdue.error);
        const QJsonValue data = summary.reply.value(QStringLiteral("data"));
        const QJsonValue list = overdue.reply.value(QStringLiteral("data"));
        if ((!data.isUndefined() && !data.isNull() && !data.isObject()) ||
            (!list.isUndefined() && !list.isNull() && !list.isArray()))
            throw AppError(unexpectedReply());
        m_data = data.toObject();
        m_overdueCount = int(list.toArray().size());
        m_loading = false;
        m_error.clear();
    } catch (...) {
        if (!self)
            co_return;
        m_loading = false;
        m_error = friendlyError(std::current_exception());
    }
    showState();
    emit loadFinished();
}

void DashboardScreen::showState() {
    if (m_loading) {
        m_body->setCurrentWidget(m_loadingPage);
        return;
    }
    if (!m_error.isEmpty()) {
        for (QWidget* old : m_errorHolder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            old->deleteLater();
        auto* view = new ErrorView(
            m_error, [this] { loadDashboard(); }, m_errorHolder);
        view->setObjectName(QStringLiteral("dashboardError"));
        m_errorHolder->layout()->addWidget(view);
        m_body->setCurrentWidget(m_errorHolder);
        return;
    }
    buildContent();
    m_body->setCurrentWidget(m_scroll);
}

void DashboardScreen::buildContent() {
    const int scrollY = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("dashboardContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 88);  // room for the floating button at the end
    column->setSpacing(12);

    m_userName = nullptr;
    column->addWidget(greetingBanner(content));
    column->addWidget(new PeriodSelector(
        m_period, [this](const QString& key) { setPeriod(key); }, content));
    column->addWidget(periodLabelRow(content));
    column->addWidget(periodKpis(content));
    column->addSpacing(4);
    column->addWidget(heading(t(QStringLiteral("Balances")), content));
    column->addWidget(balanceRow(content));
    column->addSpacing(4);
    column->addWidget(heading(msg(u"Outstanding"), content));
    column->addWidget(outstandingRow(content));
    column->addSpacing(4);
    column->addWidget(heading(msg(u"Quick Actions"), content));
    column->addWidget(quickActions(content));

    const QJsonValue lowStock = m_data.value(QStringLiteral("low_stock"));
    if (lowStock.isArray() && !lowStock.toArray().isEmpty())
        column->addWidget(lowStockAlert(content, lowStock.toArray()));
    const QJsonValue trend = m_data.value(QStringLiteral("revenue_trend"));
    if (trend.isArray())
        column->addWidget(revenueTrendChart(content, trend.toArray()));
    const QJsonValue top = m_data.value(QStringLiteral("top_customers"));
    if (top.isArray() && !top.toArray().isEmpty())
        column->addWidget(topCustomersChart(content, top.toArray()));
    column->addWidget(recentInvoices(content));
    column->addStretch(1);

    m_scroll->setWidget(content);  // deletes the previous content
    refreshSessionTexts();
    m_scroll->verticalScrollBar()->setValue(scrollY);
}

QWidget* DashboardScreen::greetingBanner(QWidget* parent) {
    auto* banner = new QFrame(parent);
    banner->setObjectName(QStringLiteral("greetingBanner"));
    banner->setStyleSheet(
        QStringLiteral("QFrame#greetingBanner { background: %1; border-radius: 16px; }"
                       "QFrame#greetingBanner QLabel { color: white; background: transparent; }")
            .arg(rgb(kBlue).name()));
    auto* column = new QVBoxLayout(banner);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(14);

    auto* top = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* greeting = plainLabel(t(greetingFor(Clock::timeNow())), banner);
    greeting->setObjectName(QStringLiteral("greeting"));
    AppTheme::setFontSize(greeting, 13);
    m_userName = plainLabel(QString(), banner);
    m_userName->setObjectName(QStringLiteral("userName"));
    AppTheme::setFontSize(m_userName, 22, QFont::Bold);
    auto* date = plainLabel(QLocale(QLocale::English)
                                .toString(Clock::today(), QStringLiteral("dddd, d MMM yyyy")),
                            banner);
    date->setObjectName(QStringLiteral("todayDate"));
    AppTheme::setFontSize(date, 12);
    texts->addWidget(greeting);
    texts->addWidget(m_userName);
    texts->addWidget(date);
    top->addLayout(texts, 1);
    auto* shop = new QLabel(banner);
    shop->setFixedSize(52, 52);
    shop->setAlignment(Qt::AlignCenter);
    shop->setPixmap(glyphs::pixmap(Glyph::Storefront, Qt::white, 30));
    shop->setStyleSheet(
        QStringLiteral("background: rgba(255, 255, 255, 40); border-radius: 26px;"));
    top->addWidget(shop, 0, Qt::AlignVCenter);
    column->addLayout(top);

    auto* stats = new QHBoxLayout;
    stats->setSpacing(10);
    const auto stat = [&](const QString& name, const QString& label, double amount,
                          std::optional<QColor> valueColor) {
        auto* box = new QFrame(banner);
        box->setObjectName(name);
        box->setStyleSheet(QStringLiteral("QFrame#%1 { background: rgba(255, 255, 255, 38);"
                                          " border-radius: 10px; }")
                               .arg(name));
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(12, 8, 12, 8);
        boxColumn->setSpacing(2);
        auto* caption = plainLabel(label, box);
        AppTheme::setFontSize(caption, 11);
        caption->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 210);"));
        auto* value = plainLabel(moneyText(amount), box);
        value->setObjectName(QStringLiteral("bannerValue"));
        AppTheme::setFontSize(value, 16, QFont::Bold);
        value->setStyleSheet(
            QStringLiteral("color: %1;").arg(valueColor.value_or(QColor(Qt::white)).name()));
        boxColumn->addWidget(caption);
        boxColumn->addWidget(value);
        stats->addWidget(box, 1);
    };
    const QString label = t(periodLabel());
    const double profit = toDouble(m_data.value(QStringLiteral("period_profit")));
    stat(QStringLiteral("bannerSales"), label + QLatin1Char(' ') + t(QStringLiteral("Sales")),
         toDouble(m_data.value(QStringLiteral("period_sales"))), std::nullopt);
    stat(QStringLiteral("bannerProfit"), label + QLatin1Char(' ') + t(QStringLiteral("Profit")),
         profit, rgb(profit >= 0 ? kBrightGreen : kBrightRed));
    stat(QStringLiteral("bannerCash"), t(QStringLiteral("Cash in Hand")),
         toDouble(m_data.value(QStringLiteral("cash_balance"))), std::nullopt);
    column->addLayout(stats);
    return banner;
}

QWidget* DashboardScreen::periodLabelRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(8);
    auto* title =
        plainLabel(t(periodLabel()) + QLatin1Char(' ') + t(QStringLiteral("Summary")), row);
    title->setObjectName(QStringLiteral("periodTitle"));
    AppTheme::setFontSize(title, 15, QFont::Bold);
    layout->addWidget(title);
    const QString dates =
        periodDateText(m_period, textOf(m_data.value(QStringLiteral("date_from"))),
                       textOf(m_data.value(QStringLiteral("date_to"))));
    if (!dates.isEmpty()) {
        auto* range = plainLabel(dates, row);
        range->setObjectName(QStringLiteral("periodDates"));
        range->setStyleSheet(QStringLiteral("color: %1;").arg(rgb(kGrey).name()));
        AppTheme::setFontSize(range, 12);
        layout->addWidget(range);
    }
    layout->addStretch(1);
    return row;
}

QWidget* DashboardScreen::periodKpis(QWidget* parent) {
    struct KpiDef {
        QString label;
        double amount;
        Glyph icon;
        QRgb color;
        QString route;
    };
    const double profit = toDouble(m_data.value(QStringLiteral("period_profit")));
    const QList<KpiDef> defs = {
        {QStringLiteral("Sales"), toDouble(m_data.value(QStringLiteral("period_sales"))),
         Glyph::TrendUp, kGreen, QStringLiteral("/invoices")},
        {QStringLiteral("Purchases"), toDouble(m_data.value(QStringLiteral("period_purchase"))),
         Glyph::TrendDown, kRed, QStringLiteral("/purchase-invoices")},
        {QStringLiteral("Expenses"), toDouble(m_data.value(QStringLiteral("period_expenses"))),
         Glyph::MoneyOff, kAmber, QStringLiteral("/expenses")},
        {QStringLiteral("Net Profit"), profit, profit >= 0 ? Glyph::LineChart : Glyph::TrendDown,
         profit >= 0 ? kGreen : kRed, QStringLiteral("/profit-loss")},
    };
    auto* grid = new RatioGrid({700, 4, 2, 2.0, 1.45, 10}, parent);
    grid->setObjectName(QStringLiteral("periodKpis"));
    for (const KpiDef& def : defs) {
        const QString route = def.route;
        auto* tile = new InfoCard(def.label, moneyText(def.amount),
                                  glyphs::icon(def.icon, rgb(def.color), 20), rgb(def.color),
                                  QString(), [this, route] { open(route); });
        grid->add(tile);
    }
    return grid;
}

QWidget* DashboardScreen::balanceRow(QWidget* parent) {
    auto* grid = new RatioGrid({500, 2, 2, 3.2, 2.0, 10}, parent);
    grid->setObjectName(QStringLiteral("balances"));
    grid->add(new InfoCard(msg(u"Cash in Hand"),
                           moneyText(toDouble(m_data.value(QStringLiteral("cash_balance")))),
                           glyphs::icon(Glyph::Wallet, rgb(kBlue), 20), rgb(kBlue), QString(),
                           [this] { open(QStringLiteral("/cash-book")); }));
    grid->add(new InfoCard(msg(u"Bank Balance"),
                           moneyText(toDouble(m_data.value(QStringLiteral("bank_balance")))),
                           glyphs::icon(Glyph::Bank, rgb(kSky), 20), rgb(kSky), QString(),
                           [this] { open(QStringLiteral("/banks")); }));
    return grid;
}

QWidget* DashboardScreen::outstandingRow(QWidget* parent) {
    auto* grid = new RatioGrid({700, 3, 2, 2.5, 1.6, 10}, parent);
    grid->setObjectName(QStringLiteral("outstanding"));
    const bool overdue = m_overdueCount >= 1;
    const QString receiveRoute =
        overdue ? QStringLiteral("/payment-reminders") : QStringLiteral("/outstanding");
    grid->add(new InfoCard(msg(u"To Receive"),
                           moneyText(toDouble(m_data.value(QStringLiteral("receivable")))),
                           glyphs::icon(Glyph::ArrowDown, rgb(kGreen), 20), rgb(kGreen),
                           overdue ? QString::number(m_overdueCount) + QStringLiteral(" overdue!")
                                   : QStringLiteral("from customers"),
                           [this, receiveRoute] { open(receiveRoute); }));
    grid->add(new InfoCard(
        msg(u"To Pay"), moneyText(toDouble(m_data.value(QStringLiteral("payable")))),
        glyphs::icon(Glyph::ArrowUp, rgb(kAmber), 20), rgb(kAmber), QStringLiteral("to vendors"),
        [this] { open(QStringLiteral("/outstanding")); }));
    const QJsonValue pending = m_data.value(QStringLiteral("pending_orders"));
    const QString pendingText = textOf(pending);
    grid->add(new InfoCard(
        QStringLiteral("Pending Orders"), pendingText.isEmpty() ? QStringLiteral("0") : pendingText,
        glyphs::icon(Glyph::Pending, rgb(kSky), 20), rgb(kSky),
        QStringLiteral("awaiting processing"), [this] { open(QStringLiteral("/sales-orders")); }));
    return grid;
}

QWidget* DashboardScreen::quickActions(QWidget* parent) {
    struct ActionDef {
        QString label;
        QString route;
        Glyph icon;
        QRgb color;
    };
    const QList<ActionDef> defs = {
        {QStringLiteral("Sale Invoice"), QStringLiteral("/invoices/add"), Glyph::Receipt, kBlue},
        {QStringLiteral("Purchase"), QStringLiteral("/purchase-invoices/add"), Glyph::ShoppingBag,
         kAmber},
        {QStringLiteral("Payment In"), QStringLiteral("/payment-in"), Glyph::CircleArrowDown,
         kGreen},
        {QStringLiteral("Payment Out"), QStringLiteral("/payment-out"), Glyph::CircleArrowUp,
         0xFF7B1FA2},
        {QStringLiteral("Add Item"), QStringLiteral("/products/add"), Glyph::Box, kSky},
        {QStringLiteral("Expense"), QStringLiteral("/expenses/add"), Glyph::MoneyOff, kRed},
        {QStringLiteral("Customer"), QStringLiteral("/customers/add"), Glyph::AddPerson,
         0xFF00695C},
        {QStringLiteral("Vendor"), QStringLiteral("/vendors/add"), Glyph::Storefront, 0xFF4E342E},
    };
    auto* grid = new RatioGrid({600, 8, 4, 0.9, 0.9, 8}, parent);
    grid->setObjectName(QStringLiteral("quickActions"));
    for (const ActionDef& def : defs) {
        QColor colour = rgb(def.color);
        // The darkest colours (brown, teal) would be unreadable on the dark page.
        if (AppTheme::current().dark && colour.lightness() < 110)
            colour = colour.lighter(190);
        auto* tile = new QPushButton(grid);
        tile->setObjectName(QStringLiteral("action ") + def.route);
        tile->setCursor(Qt::PointingHandCursor);
        tile->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2;"
                                           " border-radius: 12px; padding: 0px; }"
                                           "QPushButton:hover { background: %3; }")
                                .arg(rgba(colour, 0.10), rgba(colour, 0.30), rgba(colour, 0.18)));
        auto* inner = new QVBoxLayout(tile);
        inner->setContentsMargins(4, 8, 4, 8);
        inner->setSpacing(6);
        auto* icon = new QLabel(tile);
        icon->setPixmap(glyphs::pixmap(def.icon, colour, 26));
        icon->setAlignment(Qt::AlignCenter);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        icon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        auto* label = plainLabel(t(def.label), tile);
        label->setObjectName(QStringLiteral("actionLabel"));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;"
                                            " font-weight: 600;")
                                 .arg(colour.name()));
        AppTheme::setFontSize(label, 12);
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
        inner->addStretch(1);
        inner->addWidget(icon);
        inner->addWidget(label);
        inner->addStretch(1);
        const QString route = def.route;
        connect(tile, &QPushButton::clicked, this, [this, route] { open(route); });
        grid->add(tile);
    }
    return grid;
}

QWidget* DashboardScreen::lowStockAlert(QWidget* parent, const QJsonArray& rows) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("lowStockPanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    auto* warn = new QLabel(panel);
    warn->setPixmap(glyphs::pixmap(Glyph::Warning, rgb(kAmber), 20));
    auto* title = heading(msg(u"Low Stock Alerts"), panel);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(rgb(kAmber).name()));
    auto* all = linkButton(msg(u"View All"), panel);
    all->setObjectName(QStringLiteral("lowStockViewAll"));
    connect(all, &QPushButton::clicked, this, [this] { open(QStringLiteral("/stock")); });
    head->addWidget(warn);
    head->addWidget(title);
    head->addStretch(1);
    head->addWidget(all);
    column->addLayout(head);

    for (int i = 0; i < std::min<qsizetype>(kLowStockRows, rows.size()); ++i) {
        const QJsonObject row = rows[i].toObject();
        QFrame* item = card(panel);
        item->setObjectName(QStringLiteral("lowStockRow"));
        auto* line = new QHBoxLayout(item);
        line->setContentsMargins(14, 10, 14, 10);
        line->setSpacing(12);
        auto* icon = new QLabel(item);
        icon->setPixmap(glyphs::pixmap(Glyph::Box, rgb(kAmber), 22));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* name = plainLabel(textOf(row.value(QStringLiteral("name"))), item);
        name->setObjectName(QStringLiteral("lowStockName"));
        AppTheme::setFontSize(name, 14, QFont::DemiBold);
        auto* stock =
            plainLabel(QStringLiteral("Stock: ") + textOf(row.value(QStringLiteral("stock"))) +
                           QLatin1Char(' ') + textOf(row.value(QStringLiteral("unit"))),
                       item);
        stock->setObjectName(QStringLiteral("lowStockLevel"));
        stock->setStyleSheet(QStringLiteral("color: %1;").arg(rgb(kGrey).name()));
        AppTheme::setFontSize(stock, 12);
        texts->addWidget(name);
        texts->addWidget(stock);
        auto* badge = plainLabel(QStringLiteral("Low"), item);
        badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px;"
                                            " padding: 2px 8px; font-weight: 700;")
                                 .arg(rgb(kAmber).name(), rgba(rgb(kAmber), 0.15)));
        AppTheme::setFontSize(badge, 11);
        line->addWidget(icon);
        line->addLayout(texts, 1);
        line->addWidget(badge);
        column->addWidget(item);
    }
    return panel;
}

QWidget* DashboardScreen::revenueTrendChart(QWidget* parent, const QJsonArray& rows) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("revenuePanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(8);
    column->addWidget(heading(QStringLiteral("Revenue — Last 7 Days"), panel));
    QFrame* box = card(panel);
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(12, 14, 12, 8);
    auto* chart = new LineChart(box);
    chart->setObjectName(QStringLiteral("revenueChart"));
    chart->setFixedHeight(160);
    chart->setValueText([](double v) { return moneyText(v); });
    // The grid colour is made for the dark card; the light card takes its divider.
    if (!AppTheme::current().dark)
        chart->setGridColor(AppTheme::current().divider);
    QList<LineChart::Point> points;
    for (const QJsonValue& r : rows) {
        const QJsonObject row = r.toObject();
        points.append({toDouble(row.value(QStringLiteral("total"))),
                       chartLabel(textOf(row.value(QStringLiteral("date"))))});
    }
    chart->setPoints(points);
    inner->addWidget(chart);
    column->addWidget(box);
    return panel;
}

QWidget* DashboardScreen::topCustomersChart(QWidget* parent, const QJsonArray& rows) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("topCustomersPanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(8);
    column->addWidget(heading(QStringLiteral("Top Customers"), panel));
    QFrame* box = card(panel);
    auto* list = new QVBoxLayout(box);
    list->setContentsMargins(16, 14, 16, 14);
    list->setSpacing(12);
    double peak = 1;
    for (const QJsonValue& r : rows)
        peak = std::max(peak, toDouble(r.toObject().value(QStringLiteral("total"))));
    for (const QJsonValue& r : rows) {
        const QJsonObject row = r.toObject();
        const double total = toDouble(row.value(QStringLiteral("total")));
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        const QString fullName = textOf(row.value(QStringLiteral("name")));
        auto* name = plainLabel(QString(), box);
        name->setObjectName(QStringLiteral("topCustomerName"));
        name->setFixedWidth(100);
        AppTheme::setFontSize(name, 13);
        name->setText(name->fontMetrics().elidedText(fullName, Qt::ElideRight, 100));
        name->setToolTip(fullName);
        auto* bar = new ShareBar(total / peak, box);
        bar->setObjectName(QStringLiteral("topCustomerBar"));
        bar->setProperty("fraction", total / peak);
        auto* amount = plainLabel(moneyText(total), box);
        amount->setObjectName(QStringLiteral("topCustomerTotal"));
        amount->setFixedWidth(72);
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        AppTheme::setFontSize(amount, 12, QFont::DemiBold);
        line->addWidget(name);
        line->addWidget(bar, 1, Qt::AlignVCenter);
        line->addWidget(amount);
        list->addLayout(line);
    }
    column->addWidget(box);
    return panel;
}

QWidget* DashboardScreen::recentInvoices(QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("recentInvoicesPanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->addWidget(heading(msg(u"Recent Invoices"), panel));
    head->addStretch(1);
    auto* all = linkButton(msg(u"View All"), panel);
    all->setObjectName(QStringLiteral("invoicesViewAll"));
    connect(all, &QPushButton::clicked, this, [this] { open(QStringLiteral("/invoices")); });
    head->addWidget(all);
    column->addLayout(head);

    const QJsonArray rows = m_data.value(QStringLiteral("recent_invoices")).toArray();
    if (rows.isEmpty()) {
        QFrame* empty = card(panel);
        empty->setObjectName(QStringLiteral("noInvoices"));
        auto* inner = new QVBoxLayout(empty);
        inner->setContentsMargins(16, 24, 16, 24);
        inner->setSpacing(10);
        auto* icon = new QLabel(empty);
        icon->setPixmap(glyphs::pixmap(Glyph::Receipt, rgb(kGrey), 40));
        icon->setAlignment(Qt::AlignCenter);
        auto* text = plainLabel(QStringLiteral("No invoices yet"), empty);
        text->setAlignment(Qt::AlignCenter);
        text->setStyleSheet(QStringLiteral("color: %1;").arg(rgb(kGrey).name()));
        auto* create = new QPushButton(QStringLiteral("Create First Invoice"), empty);
        create->setObjectName(QStringLiteral("createFirstInvoice"));
        create->setCursor(Qt::PointingHandCursor);
        connect(create, &QPushButton::clicked, this,
                [this] { open(QStringLiteral("/invoices/add")); });
        inner->addWidget(icon);
        inner->addWidget(text);
        inner->addWidget(create, 0, Qt::AlignHCenter);
        column->addWidget(empty);
        return panel;
    }

    for (int i = 0; i < std::min<qsizetype>(kRecentInvoiceRows, rows.size()); ++i) {
        const QJsonObject row = rows[i].toObject();
        auto* item = new ClickableCard(
            [this, row] { open(QStringLiteral("/invoices/detail"), QVariant::fromValue(row)); },
            panel);
        item->setObjectName(QStringLiteral("recentInvoice"));
        auto* line = new QHBoxLayout(item);
        line->setContentsMargins(12, 10, 14, 10);
        line->setSpacing(12);
        auto* icon = new QLabel(item);
        icon->setFixedSize(40, 40);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(glyphs::pixmap(Glyph::Receipt, rgb(kBlue), 20));
        icon->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 20px;").arg(rgba(rgb(kBlue), 0.12)));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        const QString party = textOf(row.value(QStringLiteral("party_name")));
        auto* title = plainLabel(party.isEmpty() ? QStringLiteral("Customer") : party, item);
        title->setObjectName(QStringLiteral("invoiceParty"));
        AppTheme::setFontSize(title, 14, QFont::DemiBold);
        auto* subtitle =
            plainLabel(textOf(row.value(QStringLiteral("invoice_number"))) + QStringLiteral(" • ") +
                           textOf(row.value(QStringLiteral("date"))),
                       item);
        subtitle->setObjectName(QStringLiteral("invoiceSubtitle"));
        subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(rgb(kGrey).name()));
        AppTheme::setFontSize(subtitle, 12);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        auto* trailing = new QVBoxLayout;
        trailing->setSpacing(4);
        auto* total = plainLabel(moneyText(toDouble(row.value(QStringLiteral("total")))), item);
        total->setObjectName(QStringLiteral("invoiceTotal"));
        total->setAlignment(Qt::AlignRight);
        AppTheme::setFontSize(total, 14, QFont::Bold);
        const QString status = statusOf(row);
        const QColor colour = statusColor(status);
        auto* badge = plainLabel(status, item);
        badge->setObjectName(QStringLiteral("statusBadge"));
        badge->setProperty("badgeColor", colour);
        badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px;"
                                            " padding: 1px 8px; font-weight: 700;")
                                 .arg(colour.name(), rgba(colour, 0.15)));
        AppTheme::setFontSize(badge, 10);
        trailing->addWidget(total, 0, Qt::AlignRight);
        trailing->addWidget(badge, 0, Qt::AlignRight);
        line->addWidget(icon);
        line->addLayout(texts, 1);
        line->addLayout(trailing);
        column->addWidget(item);
    }
    return panel;
}

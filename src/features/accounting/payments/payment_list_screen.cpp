/*
 * Lists customer receipts or payments made as cards, one flag picking the request's direction, the
 * texts, the colours and the form's route. The constructor wires the banner, the search field, the
 * model and two loaders, then starts the list. Each loader fetches a page in a coroutine and hands
 * back a closure, and the members change when that closure runs. afterShow then brings the banner
 * and the empty note in line with those members, and a form that reports a save makes the list
 * reload.
 */
#include "features/accounting/payments/payment_list_screen.h"

#include "core/repositories/accounting_repository.h"
#include "core/utils/currency_utils.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/empty_note.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/outline_card.h"
#include "ui_base/widgets/tinted_tile.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using ui::plainLabel;

// Both directions share this screen but have separate forms: true gives /payment-in/add.
QString formRoute(bool receipt) {
    return receipt ? QStringLiteral("/payment-in/add") : QStringLiteral("/payment-out/add");
}

}  // namespace

PaymentListScreen::PaymentListScreen(bool receipt, QWidget* parent)
    : CardListScreen(receipt ? QStringLiteral("Payment In") : QStringLiteral("Payment Out"),
                     QStringLiteral("paymentList"), parent),
      m_receipt(receipt) {
    const AppTheme::Tone accent = receipt ? AppTheme::Tone::Success : AppTheme::Tone::Danger;
    const QString addText =
        receipt ? QStringLiteral("Record Payment In") : QStringLiteral("Record Payment Out");
    // The model answers the display role with the party name and other roles with nothing; the
    // cards read whole rows through at() instead. As a child of the screen it is freed with it.
    m_model = new PagedListModel<PaymentRecord>(
        [](const PaymentRecord& row, int role) -> QVariant {
            return role == Qt::DisplayRole ? QVariant(row.partyName) : QVariant();
        },
        this);

    // The banner: the total of every matching payment.
    auto* banner = new QFrame;
    AppTheme::setTint(banner, accent, AppTheme::TintShape::Banner);
    banner->setObjectName(QStringLiteral("totalBanner"));
    m_banner = banner;
    auto* bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(16, 12, 16, 12);
    auto* bannerLabel = plainLabel(
        receipt ? QStringLiteral("Total Received") : QStringLiteral("Total Paid Out"), banner);
    AppTheme::setTextTone(bannerLabel, AppTheme::Tone::Muted);
    m_bannerTotal = plainLabel(CurrencyUtils::format(0), banner, "bannerTotal");
    AppTheme::setFontSize(m_bannerTotal, 18, QFont::Bold);
    AppTheme::setTextTone(m_bannerTotal, accent);
    bannerRow->addWidget(bannerLabel, 1);
    bannerRow->addWidget(m_bannerTotal);
    addHeader(banner);

    addSearch(QStringLiteral("Search by party name..."))->setClearButtonEnabled(true);
    emptyNote()->setIcon(receipt ? Glyph::CircleArrowDown : Glyph::CircleArrowUp,
                         AppTheme::tone(AppTheme::Tone::Muted), 64);
    // The task openForm returns is dropped here. QCoro tasks start when called, so the form still
    // opens and the coroutine runs on by itself.
    emptyNote()->setButton(addText, Glyph::Plus, accent, [this] { openForm(); });
    setCardMargins(QMargins(0, 4, 0, 16));
    setAddButton(addText, Glyph::Plus, accent, [this] { openForm(); });
    // A page that does not fill the view asks for the next at once.
    pageUntilFilled();

    // The loaders run after this constructor has returned, so each keeps its own copy of the word.
    const QString direction = receipt ? QStringLiteral("receipt") : QStringLiteral("payment");
    listCore()->setOfflineCopySource([this] { return m_model->fromCache(); });
    listCore()->setLoader([this, direction]() -> QCoro::Task<ListCore::Apply> {
        const auto search = searchField()->text();
        PaymentPage page = co_await AccountingRepository::instance().payments(direction, 1, search);
        // The reply travels inside the closure, so the total and the rows change together when it
        // is applied. It is mutable because the rows are moved out of the captured page.
        co_return [this, page = std::move(page)]() mutable {
            m_total = page.totalAmount;
            m_model->setFirstPage(std::move(page.rows));
        };
    });
    listCore()->setMoreLoader(
        [this, direction]() -> QCoro::Task<ListCore::Apply> {
            // Page number and search text are read before the wait, so the request is fixed at the
            // moment it is made. The total is left alone when the rows arrive: it stays the one
            // that came with the first page.
            const auto page = m_model->nextPage();
            const auto search = searchField()->text();
            PaymentPage more =
                co_await AccountingRepository::instance().payments(direction, page, search);
            co_return [this, more = std::move(more)]() mutable {
                m_model->appendPage(std::move(more.rows));
            };
        },
        [this] { return m_model->hasMore(); });
    cardsFollow(m_model, [this](int row) { return makeCard(m_model->at(row)); });
    // Last, because afterShow uses the banner and its label, and the loaders use the model.
    start();
}

QLabel* PaymentListScreen::emptyText() const {
    return emptyNote()->text();
}

QPushButton* PaymentListScreen::emptyButton() const {
    return emptyNote()->button();
}

// The empty note is worded only for the empty view, while the banner is brought up to date for
// every view.
void PaymentListScreen::afterShow(View view) {
    if (view == View::Empty) {
        // Any text at all in the search, spaces too, reads as a search.
        const bool searching = !searchField()->text().isEmpty();
        emptyNote()->setTexts(searching   ? QStringLiteral("No results")
                              : m_receipt ? QStringLiteral("No payments received yet")
                                          : QStringLiteral("No payments made yet"));
        // The add button goes with a list that is empty without a search; "No results" stands
        // alone.
        emptyButton()->setVisible(!searching);
    }
    // While loading or after an error the banner is hidden, so no total shows without its list. An
    // empty result keeps it.
    m_banner->setVisible(view != View::Loading && view != View::Error);
    m_bannerTotal->setText(CurrencyUtils::format(m_total.toDouble()));
}

QWidget* PaymentListScreen::makeCard(const PaymentRecord& row) const {
    const AppTheme::Tone accent = m_receipt ? AppTheme::Tone::Success : AppTheme::Tone::Danger;
    const IconRow card = iconRow(
        m_receipt ? Glyph::CircleArrowDown : Glyph::CircleArrowUp, AppTheme::tone(accent),
        {row.partyName, row.subtitle(), CurrencyUtils::formatNoDecimal(row.amount.toDouble())},
        {QStringLiteral("paymentCard"), QStringLiteral("partyName"), QStringLiteral("subtitle"),
         QStringLiteral("amount")});
    AppTheme::setFontSize(card.title, 15, QFont::DemiBold);
    AppTheme::setFontSize(card.trailing, 15, QFont::Bold);
    AppTheme::setTextTone(card.trailing, accent);
    return card.card;
}

// Waits for the form to close and reloads only if it reports a save. The screen may be destroyed
// during that wait, hence the guarded pointer taken before it.
QCoro::Task<> PaymentListScreen::openForm() {
    QPointer<PaymentListScreen> self(this);
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    // Named locals live in the coroutine frame, so they stay valid while the form is open.
    const QString route = formRoute(m_receipt);
    const QVariant none;
    const QVariant result = co_await nav->push(route, none);
    // The pointer is tested first, as reload() needs a living screen. A form closed without a
    // result gives an invalid variant, which reads as false.
    if (self && result.toBool())
        co_await reload();
}

/*
 * Shows the commission of each salesman over a period on one tab and the salesmen themselves on
 * another, with a dialog to add or edit one. The constructor builds both tabs and sets a loader
 * that fetches the salesmen, then the report for the chosen period and basis; its closure updates
 * total, table and cards together. Changing the basis runs the loader again, and so does a
 * successful save or removal. Those two are coroutines that hold a QPointer to the screen, as it
 * may be destroyed while they wait.
 */
#include "features/business/salesmen_screen.h"

#include "core/platform/clock.h"
#include "core/repositories/business_tools_repository.h"
#include "core/utils/currency_utils.h"
#include "core/utils/error_utils.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/clickable_card.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/dialog_keys.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/period_selector.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kFabClearance = 88;  // the last card clears the floating button

// The scroll area takes ownership of the content. The sideways bar is off, so content has to fit
// the width; the resizable flag makes it follow the viewport.
QScrollArea* scrollOf(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

// The badge in front of a salesman: the first letter on a disc of the
// accent colour.
class LetterBadge : public QWidget {
public:
    // The name is trimmed before its first letter is taken, so " ravi" gives "R" and not a blank.
    // A name of spaces gives an empty letter, and the bare disc is drawn.
    LetterBadge(const QString& name, QWidget* parent)
        : QWidget(parent), m_letter(name.trimmed().left(1).toUpper()) {
        setFixedSize(36, 36);
        AppTheme::setFontSize(this, 15, QFont::DemiBold);
    }
    QString text() const { return m_letter; }

protected:
    // The disc uses a copy of the accent at 15% opacity, so the letter in the full accent stands
    // out on it. The pen is off for the disc, which would otherwise get an outline, and must be
    // set again because drawText() paints with it.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor accent = AppTheme::tone(AppTheme::Tone::Brand);
        QColor disc = accent;
        disc.setAlphaF(0.15);
        p.setPen(Qt::NoPen);
        p.setBrush(disc);
        p.drawEllipse(rect());
        p.setPen(accent);
        p.drawText(rect(), Qt::AlignCenter, m_letter);
    }

private:
    QString m_letter;
};

}  // namespace

// ---------------------------------------------------------------------------

SalesmanDialog::SalesmanDialog(std::optional<Salesman> salesman, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("salesmanDialog"));
    const QString title =
        salesman ? QStringLiteral("Edit Salesman") : QStringLiteral("Add Salesman");
    setMinimumWidth(380);
    QVBoxLayout* column = ui::dialogColumn(this, title, 10);

    m_name = new QLineEdit(salesman ? salesman->name : QString(), this);
    m_name->setObjectName(QStringLiteral("salesmanName"));
    column->addLayout(FormLabels::labelled(QStringLiteral("Name *"), m_name, this));
    m_phone = new QLineEdit(salesman ? salesman->phone : QString(), this);
    m_phone->setObjectName(QStringLiteral("salesmanPhone"));
    // Input hints steer on-screen keyboards but do not restrict what can be typed, so any text may
    // still arrive here and in the rate field.
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    column->addLayout(FormLabels::labelled(QStringLiteral("Phone"), m_phone, this));
    m_rate = new QLineEdit(
        salesman ? SalesmanDisplay::rateText(salesman->commissionPct.toDouble()) : QString(), this);
    m_rate->setObjectName(QStringLiteral("salesmanRate"));
    m_rate->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* help = FormLabels::helpLabel(this, QStringLiteral("rateHelp"));
    help->setText(QStringLiteral("Of the taxable value of their invoices"));
    help->show();
    column->addLayout(FormLabels::labelled(QStringLiteral("Commission %"), m_rate, this, help));

    m_save =
        ui::cancelAndConfirm(this, column, QStringLiteral("Save"), QStringLiteral("saveButton"));
    connect(m_save, &QPushButton::clicked, this, &QDialog::accept);
    FormKeys::chain({m_name, m_phone, m_rate}, [this] { DialogKeys::save(this); });
    DialogKeys::install(this, m_save);
}

QString SalesmanDialog::name() const {
    return m_name->text().trimmed();
}

QString SalesmanDialog::phone() const {
    return m_phone->text().trimmed();
}

// Parsing has to stay in the same expression as text(): the view points into the temporary string,
// which is gone once the statement ends. A blank field and a typed 0 both give zero, so the caller
// cannot tell them apart.
Money SalesmanDialog::rate() const {
    return Money::parse(QStringView(m_rate->text()).trimmed()).value_or(Money());
}

// ---------------------------------------------------------------------------

SalesmenScreen::SalesmenScreen(QWidget* parent)
    : ReportScreen(QStringLiteral("Salesmen & Commission"), parent) {
    setObjectName(QStringLiteral("SalesmenScreen"));
    const QDate today = Clock::today();
    setContentMargins(0, 0, 0, 0);

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("salesmenTabs"));

    // Commission tab.
    auto* commission = new QWidget;
    auto* cColumn = new QVBoxLayout(commission);
    cColumn->setContentsMargins(16, 12, 16, kFabClearance);
    cColumn->setSpacing(12);
    auto* controls = new QHBoxLayout;
    // The period starts as the current month so far: on 17 May it runs from 1 May to 17 May. Both
    // ends come from one reading of the clock, so they cannot fall on different days' months.
    enablePeriod({QDate(today.year(), today.month(), 1), today}, controls);
    // The key selected at the start has to agree with the initial value of m_basis, which is
    // Invoiced. In the callback any key other than "collected" counts as Invoiced.
    m_basisSelector = new PeriodSelector(
        {{QStringLiteral("invoiced"), QStringLiteral("On billing")},
         {QStringLiteral("collected"), QStringLiteral("On collection")}},
        QStringLiteral("invoiced"),
        [this](const QString& key) {
            setBasis(key == QLatin1String("collected") ? CommissionBasis::Collected
                                                       : CommissionBasis::Invoiced);
        },
        commission);
    m_basisSelector->setObjectName(QStringLiteral("basisSelector"));
    controls->addWidget(m_basisSelector, 1);
    cColumn->addLayout(controls);
    m_total = addTile(QStringLiteral("Total commission"), AppTheme::Tone::Success, cColumn);
    // Shows a formatted zero until the first load brings the real total.
    m_total->setValue(CurrencyUtils::format(0));
    m_total->setObjectName(QStringLiteral("totalCommission"));
    setBody(m_tabs);
    table()->setObjectName(QStringLiteral("commissionTable"));
    placeTable(cColumn);
    addNote(QStringLiteral("Pick the salesman on each invoice (Full mode). \"On collection\" "
                           "counts only the paid share of each invoice."),
            cColumn)
        ->setObjectName(QStringLiteral("commissionNote"));
    cColumn->addStretch(1);
    m_tabs->addTab(scrollOf(commission, m_tabs), QStringLiteral("Commission"));

    // Salesmen tab.
    m_salesmenStack = new QStackedWidget;
    m_emptySalesmen =
        ui::plainLabel(QStringLiteral("No salesmen yet — tap + Salesman."), m_salesmenStack);
    m_emptySalesmen->setObjectName(QStringLiteral("noSalesmen"));
    m_emptySalesmen->setAlignment(Qt::AlignCenter);
    muteText(m_emptySalesmen);
    m_salesmenStack->addWidget(m_emptySalesmen);
    auto* cards = new QWidget;
    m_cardColumn = new QVBoxLayout(cards);
    m_cardColumn->setContentsMargins(16, 12, 16, kFabClearance);
    m_cardColumn->setSpacing(8);
    // This stretch stays at the end of the column and keeps the cards at the top; fillSalesmen()
    // inserts in front of it.
    m_cardColumn->addStretch(1);
    m_salesmenStack->addWidget(scrollOf(cards, m_salesmenStack));
    m_tabs->addTab(m_salesmenStack, QStringLiteral("Salesmen"));

    enableExport(QStringLiteral("Salesman Commission"));
    QPushButton* add = setAddAction(QStringLiteral("Salesman"), Glyph::AddPerson, [this] {
        runShowingErrors(this, [this]() -> QCoro::Task<> {
            const std::optional<Salesman> none;
            co_await edit(none);
        });
    });
    add->setIcon(glyphs::icon(Glyph::AddPerson, Qt::white, 20));
    add->setIconSize(QSize(20, 20));

    // The lists held stay as they were when a load fails.
    setLoader([this]() -> QCoro::Task<Apply> {
        BusinessToolsRepository& repo = BusinessToolsRepository::instance();
        QList<Salesman> salesmen = co_await repo.getSalesmen();
        // Period and basis are read after the first wait, so a change made while the salesmen were
        // loading is already used for this report.
        const DateRange range = period();
        CommissionReport report =
            co_await repo.getSalesmanCommission(range.start, range.end, m_basis);
        co_return [this, salesmen = std::move(salesmen), report = std::move(report)] {
            // Both members are set before the widgets are filled, because the total, the table and
            // fillSalesmen() read them.
            m_salesmen = salesmen;
            m_report = report;
            m_total->setValue(CurrencyUtils::format(m_report.totalCommission));
            SalesmanDisplay::commissionTable(*model(), m_report);
            fillSalesmen();
        };
    });
    reload();
}

// Tabs also covers a business without salesmen: that case has no view of its own and is shown by
// the stack inside the Salesmen tab.
SalesmenScreen::View SalesmenScreen::view() const {
    return stateAs(View::Loading, View::Error, View::Tabs);
}

// Usable from the selector and from code. m_basis is set before pick(), so if the selector reports
// the pick back through its callback, the second call finds the same basis and returns instead of
// loading twice. The reload comes after it too, since the loader reads m_basis.
void SalesmenScreen::setBasis(CommissionBasis basis) {
    if (basis == m_basis)
        return;
    m_basis = basis;
    m_basisSelector->pick(SalesmanDisplay::basisKey(basis));
    reload();
}

void SalesmenScreen::fillSalesmen() {
    // Deleting a widget also takes it out of its layout, so the column is left with just the
    // stretch. The list must be cleared at once, as its pointers are dangling now.
    qDeleteAll(m_cards);
    m_cards.clear();
    for (const Salesman& s : m_salesmen) {
        // The salesman is copied into the handlers because m_salesmen is replaced by the next
        // successful load.
        auto* card = new ClickableCard([this, s] {
            runShowingErrors(this, [this, s]() -> QCoro::Task<> { co_await edit(s); });
        });
        card->setObjectName(QStringLiteral("salesmanCard"));
        card->setFrameShape(QFrame::StyledPanel);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(12, 8, 8, 8);
        row->addWidget(new LetterBadge(s.name, card));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = ui::plainLabel(s.name, card);
        title->setObjectName(QStringLiteral("salesmanName"));
        AppTheme::setFontSize(title, 15, QFont::DemiBold);
        texts->addWidget(title);
        auto* subtitle = ui::plainLabel(SalesmanDisplay::subtitle(s), card);
        subtitle->setObjectName(QStringLiteral("salesmanSubtitle"));
        muteText(subtitle);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        auto* remove = new QToolButton(card);
        remove->setObjectName(QStringLiteral("deleteButton"));
        remove->setToolTip(QStringLiteral("Remove"));
        remove->setIcon(glyphs::icon(Glyph::Trash, AppTheme::tone(AppTheme::Tone::Danger), 18));
        remove->setAutoRaise(true);
        // The method is called as this->remove because the local button of the same name hides it.
        connect(remove, &QToolButton::clicked, this, [this, s] {
            runShowingErrors(this, [this, s]() -> QCoro::Task<> { co_await this->remove(s); });
        });
        row->addWidget(remove);
        // The size is read before the append, so it is the index of the new card: the first goes
        // in at 0, the second at 1, each in front of the stretch. Appending first would put every
        // card one place too far.
        m_cardColumn->insertWidget(int(m_cards.size()), card);
        m_cards.append(card);
    }
    m_salesmenStack->setCurrentIndex(m_salesmen.isEmpty() ? 0 : 1);
}

// With no salesman given a new one is saved under an empty id; otherwise the id of the given one
// is sent. The argument is a copy, so it stays valid after the cards have been rebuilt.
QCoro::Task<> SalesmenScreen::edit(std::optional<Salesman> salesman) {
    QPointer<SalesmenScreen> self(this);
    QPointer<SalesmanDialog> dialog = new SalesmanDialog(salesman, window());
    const int result = co_await awaitDialog(dialog.data());
    // The dialog belongs to the window and may be destroyed with it during the wait; there is
    // nothing left to read then.
    if (!dialog)
        co_return;
    // The values are copied out before any further wait, since the dialog goes away once the event
    // loop runs again. They are read after a cancel as well, but dropped just below.
    const QString name = dialog->name();
    const QString phone = dialog->phone();
    const Money rate = dialog->rate();
    dialog->deleteLater();
    if (result != QDialog::Accepted || !self)
        co_return;
    try {
        const std::optional<int> id =
            salesman ? std::optional<int>(salesman->id) : std::optional<int>();
        co_await BusinessToolsRepository::instance().saveSalesman(id, name, phone, rate);
        // The reload sits inside the try, so an exception from it is shown in the same way as one
        // from the save.
        if (self)
            co_await load();
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
}

// Asks first, then deletes by id and loads again. The salesman is taken by value because the card
// that started this can be deleted while the coroutine waits.
QCoro::Task<> SalesmenScreen::remove(Salesman salesman) {
    QPointer<SalesmenScreen> self(this);
    const QString title = SalesmanDisplay::removeTitle(salesman);
    const QString text = QStringLiteral(
        "Past invoices keep their salesman; they just will not be offered for new ones.");
    const QString cancel = QStringLiteral("Cancel");
    const QString confirm = QStringLiteral("Remove");
    const bool yes = co_await askToConfirm(this, title, text, cancel, confirm, true);
    // A refusal and a screen destroyed during the question both end here, before anything is sent.
    if (!yes || !self)
        co_return;
    try {
        co_await BusinessToolsRepository::instance().deleteSalesman(salesman.id);
        if (self)
            co_await load();
    } catch (...) {
        // The screen is tested again because the request was another wait; without it the message
        // could be shown on a destroyed widget.
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
}

/*
 * Lets the user choose one party, tick its pending sales orders and delivery challans, and open
 * the invoice form filled from them. The loader puts the fetched documents into m_docs, and
 * ListCore's aboutToShow signal runs rebuild(), which refills the party field and the sections.
 * The two id sets hold the selection; the check boxes, toggle texts and create button are derived
 * from them. A tick goes box, set, refreshSelection(), while "Select all" goes set, syncChecks(),
 * refreshSelection(). Widgets inside the sections are thrown away on each rebuild, so pointers to
 * them must be reset at the same time.
 */
#include "features/invoices/combine_invoice_screen.h"

#include "core/repositories/business_plus_repository.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/empty_state.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kChallanNote = QStringLiteral(
    "Delivery challans carry no item lines, so add their items on the invoice; the challan "
    "numbers are noted on the invoice and the challans are marked delivered.");

// A document with its check box, title and small grey lines under it.
QFrame* documentCard(QCheckBox*& check, const QString& title, const QString& subtitle, bool ticked,
                     QWidget* parent) {
    // `check` is an output: the caller gets the new box back to connect and store it. The ticked
    // state is set here, before the caller connects, so building a card that starts ticked does
    // not report a tick.
    QFrame* card = ui::card(parent);
    card->setObjectName(QStringLiteral("documentCard"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(10, 8, 12, 8);
    check = new QCheckBox(card);
    check->setChecked(ticked);
    row->addWidget(check, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* titleLabel = ui::plainLabel(title, card);
    titleLabel->setObjectName(QStringLiteral("cardTitle"));
    titleLabel->setWordWrap(true);
    AppTheme::setFontSize(titleLabel, 14, QFont::DemiBold);
    texts->addWidget(titleLabel);
    QLabel* sub = ui::plainLabel(subtitle, card);
    sub->setObjectName(QStringLiteral("cardSubtitle"));
    sub->setWordWrap(true);
    AppTheme::setTextStyle(sub, AppTheme::TextStyle::BodySmall);
    AppTheme::setTextTone(sub, AppTheme::Tone::Muted);
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    return card;
}

}  // namespace

CombineInvoiceScreen::CombineInvoiceScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CombineInvoiceScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_core = new ListCore;
    auto* empty = new EmptyStateSlot;
    empty->set(glyphs::icon(Glyph::Merge, AppTheme::tone(AppTheme::Tone::Brand), 40),
               QStringLiteral("Nothing pending"),
               QStringLiteral("Pending sales orders and delivery challans appear here so you can "
                              "bill them together"));
    m_core->setEmptyPage(empty);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("combineList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listPage = new QWidget;
    auto* column = new QVBoxLayout(m_listPage);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(10);
    auto* partyRow = new QHBoxLayout;
    auto* partyIcon = new QLabel(m_listPage);
    partyIcon->setPixmap(glyphs::pixmap(Glyph::Person, AppTheme::tone(AppTheme::Tone::Muted), 18));
    partyRow->addWidget(partyIcon);
    auto* partyLabel = ui::plainLabel(QStringLiteral("Party"), m_listPage);
    partyRow->addWidget(partyLabel);
    m_partyField = new QComboBox(m_listPage);
    m_partyField->setObjectName(QStringLiteral("partyField"));
    // Long names are cut with an ellipsis rather than widening the page.
    m_partyField->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_partyField->setMinimumContentsLength(20);
    partyRow->addWidget(m_partyField, 1);
    column->addLayout(partyRow);
    m_sections = new QVBoxLayout;
    m_sections->setSpacing(8);
    column->addLayout(m_sections);
    column->addStretch(1);
    scroll->setWidget(m_listPage);
    m_core->setContent(scroll);
    // Rows are counted as parties, not as documents: one customer with five pending orders counts
    // as 1.
    m_core->setRowCount([this] { return int(CombineRules::parties(m_docs).size()); });
    // The fetch does not touch m_docs itself. It hands back a closure owning the documents, and
    // m_docs changes only when ListCore runs that closure.
    m_core->setLoader([this]() -> QCoro::Task<ListCore::Apply> {
        CombinableDocuments docs = co_await BusinessPlusRepository::instance().getCombinable();
        co_return [this, docs = std::move(docs)] {
            m_docs = docs;
        };
    });
    // The widgets are built from m_docs at this signal, so the new documents have to be in place
    // before it fires.
    connect(m_core, &ListCore::aboutToShow, this, &CombineInvoiceScreen::rebuild);
    // Picking an entry, even the one already chosen, starts the choice afresh.
    connect(m_partyField, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        // QComboBox::activated comes only from the user, not from clear(), addItem() or
        // setCurrentIndex(). That lets rebuild() refill the field without landing here and
        // emptying the selection. An index without data gives an invalid QVariant and is ignored.
        const QVariant id = m_partyField->itemData(index);
        if (id.isValid())
            chooseParty(id.toLongLong());
    });

    QToolButton* refresh = ui::refreshButton();
    connect(refresh, &QToolButton::clicked, m_core, &ListCore::refresh);

    m_bottomBar = new QWidget;
    m_bottomBar->setObjectName(QStringLiteral("combineBottomBar"));
    auto* barRow = new QHBoxLayout(m_bottomBar);
    barRow->setContentsMargins(16, 8, 16, 12);
    m_create = new QPushButton(m_bottomBar);
    m_create->setObjectName(QStringLiteral("createButton"));
    m_create->setIcon(glyphs::icon(Glyph::Receipt, Qt::white, 18));
    m_create->setMinimumHeight(44);
    connect(m_create, &QPushButton::clicked, this, [this] { createInvoice(); });
    barRow->addWidget(m_create);
    // Stays hidden until a party is chosen; refreshSelection() decides from then on.
    m_bottomBar->setVisible(false);

    outer->addWidget(new AppScaffold(QStringLiteral("Combine into One Invoice"), m_core, {refresh},
                                     nullptr, m_bottomBar));
    m_core->showState();
    // The zero timer puts the first load off until the event loop runs, after the constructor has
    // returned. With m_core as the context object, the call is dropped if m_core is destroyed
    // first.
    QTimer::singleShot(0, m_core, &ListCore::refresh);
}

QWidget* CombineInvoiceScreen::bodyWidget() const {
    return m_core->currentWidget();
}

CombineInvoiceScreen::View CombineInvoiceScreen::view() const {
    return m_core->view();
}

QCoro::Task<> CombineInvoiceScreen::load() {
    return m_core->reload();
}

void CombineInvoiceScreen::chooseParty(qint64 customerId) {
    // The sets must be emptied before rebuildSections(), because each new card takes its tick from
    // them.
    m_party = customerId;
    m_orderIds.clear();
    m_challanIds.clear();
    // The field already shows the entry picked; only the sections change.
    rebuildSections();
    refreshSelection();
}

// Normally reached from the box's toggled signal, when the box already shows the new state, so
// only the set and what depends on it are updated. Ticking an id twice changes nothing, as the set
// keeps it once.
void CombineInvoiceScreen::setOrderTicked(qint64 id, bool ticked) {
    if (ticked)
        m_orderIds.insert(id);
    else
        m_orderIds.remove(id);
    refreshSelection();
}

void CombineInvoiceScreen::setChallanTicked(qint64 id, bool ticked) {
    if (ticked)
        m_challanIds.insert(id);
    else
        m_challanIds.remove(id);
    refreshSelection();
}

// Decides by comparing sizes. With 3 orders and 2 ticked, all 3 ids are inserted, the set ignoring
// the 2 it has; pressed again at 3 of 3, the set is cleared. Without a chosen party there is
// nothing to toggle.
void CombineInvoiceScreen::toggleAllOrders() {
    if (!m_party)
        return;
    const QList<PendingOrder> orders = CombineRules::ordersOf(m_docs, *m_party);
    if (m_orderIds.size() == orders.size())
        m_orderIds.clear();
    else
        for (const PendingOrder& o : orders) m_orderIds.insert(o.id);
    // The set was changed behind the boxes' backs, so they have to be brought into line;
    // syncChecks() also refreshes the texts and the button.
    syncChecks();
}

// Works as toggleAllOrders() does, on the challan set alone; the orders' ticks stay as they are.
void CombineInvoiceScreen::toggleAllChallans() {
    if (!m_party)
        return;
    const QList<PendingChallan> challans = CombineRules::challansOf(m_docs, *m_party);
    if (m_challanIds.size() == challans.size())
        m_challanIds.clear();
    else
        for (const PendingChallan& c : challans) m_challanIds.insert(c.id);
    syncChecks();
}

// Writes the new button into the member passed as `toggle`, so that refreshSelection() can reach
// it later. The button starts without text, since its wording depends on the selection. Taking the
// slot as a member pointer lets both sections share this code.
QWidget* CombineInvoiceScreen::section(const QString& heading, QPushButton*& toggle,
                                       void (CombineInvoiceScreen::*onToggle)()) {
    auto* header = new QWidget(m_listPage);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 8, 0, 0);
    QLabel* title = ui::plainLabel(heading, header);
    AppTheme::setFontSize(title, 14, QFont::Bold);
    row->addWidget(title, 1);
    toggle = ui::linkButton(QString(), header);
    connect(toggle, &QPushButton::clicked, this, onToggle);
    row->addWidget(toggle);
    return header;
}

// Keeps the chosen party and the ticks over a reload: the field is refilled from scratch and the
// party is found again by its customer id, as its position may have changed.
void CombineInvoiceScreen::rebuild() {
    const QList<PendingParty> parties = CombineRules::parties(m_docs);
    m_partyField->clear();
    for (const PendingParty& p : parties)
        m_partyField->addItem(CombineRules::partyLabel(p), QVariant(p.customerId));
    // With customer ids 4, 7 and 9 and party 7 chosen, the index becomes 1. It stays -1 when no
    // party is chosen or the chosen one is not in the new list.
    int chosenIndex = -1;
    // Testing m_party in the loop condition keeps the empty optional from being dereferenced.
    for (int i = 0; m_party && i < parties.size(); ++i)
        if (parties.at(i).customerId == *m_party)
            chosenIndex = i;
    // Must be set even when it is -1, because a combo box selects its first entry by itself when
    // filled from empty.
    m_partyField->setCurrentIndex(chosenIndex);
    rebuildSections();
    refreshSelection();
}

void CombineInvoiceScreen::rebuildSections() {
    // takeAt() gives up the layout item but does not delete the widget it holds, so both are
    // deleted. The cards take their check boxes and connections with them.
    while (QLayoutItem* item = m_sections->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // These pointed into the widgets just deleted. Null toggles and empty lists are what
    // refreshSelection() and syncChecks() understand as "no such section".
    m_orderChecks.clear();
    m_challanChecks.clear();
    m_ordersToggle = nullptr;
    m_challansToggle = nullptr;
    if (!m_party)
        return;
    const QList<PendingOrder> orders = CombineRules::ordersOf(m_docs, *m_party);
    // A party without orders gets no heading either, and m_ordersToggle stays null.
    if (!orders.isEmpty()) {
        m_sections->addWidget(section(QStringLiteral("Pending sales orders"), m_ordersToggle,
                                      &CombineInvoiceScreen::toggleAllOrders));
        for (const PendingOrder& o : orders) {
            QCheckBox* check = nullptr;
            m_sections->addWidget(documentCard(check, CombineRules::orderTitle(o),
                                               CombineRules::orderSubtitle(o),
                                               m_orderIds.contains(o.id), m_listPage));
            // The id is copied for the lambda, because `o` refers into a list that ends with this
            // function while the box lives on.
            const qint64 id = o.id;
            connect(check, &QCheckBox::toggled, this,
                    [this, id](bool on) { setOrderTicked(id, on); });
            // Boxes are appended in the order ordersOf() returned, which syncChecks() relies on to
            // match them with ids by position.
            m_orderChecks << check;
        }
    }
    const QList<PendingChallan> challans = CombineRules::challansOf(m_docs, *m_party);
    if (!challans.isEmpty()) {
        m_sections->addWidget(section(QStringLiteral("Pending delivery challans"), m_challansToggle,
                                      &CombineInvoiceScreen::toggleAllChallans));
        for (const PendingChallan& c : challans) {
            QCheckBox* check = nullptr;
            m_sections->addWidget(documentCard(check, c.challanNumber,
                                               CombineRules::challanSubtitle(c),
                                               m_challanIds.contains(c.id), m_listPage));
            const qint64 id = c.id;
            connect(check, &QCheckBox::toggled, this,
                    [this, id](bool on) { setChallanTicked(id, on); });
            m_challanChecks << check;
        }
        QLabel* note = ui::plainLabel(kChallanNote, m_listPage);
        note->setObjectName(QStringLiteral("challanNote"));
        note->setWordWrap(true);
        AppTheme::setTextStyle(note, AppTheme::TextStyle::BodySmall);
        AppTheme::setTextTone(note, AppTheme::Tone::Muted);
        m_sections->addWidget(note);
    }
}

// The boxes follow the selection sets without re-emitting their ticks.
void CombineInvoiceScreen::syncChecks() {
    // Box i belongs to document i, so the lists must come back in the order used by
    // rebuildSections(). The double bound keeps the index inside both lists should their lengths
    // differ.
    if (m_party) {
        const QList<PendingOrder> orders = CombineRules::ordersOf(m_docs, *m_party);
        for (int i = 0; i < m_orderChecks.size() && i < orders.size(); ++i) {
            // Unblocked, each changed box would call setOrderTicked() and refresh the whole
            // selection; this way one refresh at the end is enough.
            const QSignalBlocker quiet(m_orderChecks.at(i));
            m_orderChecks.at(i)->setChecked(m_orderIds.contains(orders.at(i).id));
        }
        const QList<PendingChallan> challans = CombineRules::challansOf(m_docs, *m_party);
        for (int i = 0; i < m_challanChecks.size() && i < challans.size(); ++i) {
            const QSignalBlocker quiet(m_challanChecks.at(i));
            m_challanChecks.at(i)->setChecked(m_challanIds.contains(challans.at(i).id));
        }
    }
    refreshSelection();
}

void CombineInvoiceScreen::refreshSelection() {
    // Two of 3 ticked reads "Select all", 3 of 3 reads "Clear", the same size comparison that the
    // toggle methods act on. Keep the two in step, or a button will do other than it says.
    auto toggleText = [](qsizetype selected, qsizetype count) {
        return selected == count ? QStringLiteral("Clear") : QStringLiteral("Select all");
    };
    if (m_party) {
        if (m_ordersToggle)
            m_ordersToggle->setText(
                toggleText(m_orderIds.size(), CombineRules::ordersOf(m_docs, *m_party).size()));
        if (m_challansToggle)
            m_challansToggle->setText(
                toggleText(m_challanIds.size(), CombineRules::challansOf(m_docs, *m_party).size()));
    }
    // Orders and challans count together: 2 orders and 1 challan make 3. Either kind alone is
    // enough to enable the button.
    const int selected = int(m_orderIds.size() + m_challanIds.size());
    m_bottomBar->setVisible(m_party.has_value());
    m_create->setText(CombineRules::createButtonText(selected));
    m_create->setEnabled(selected > 0);
}

QCoro::Task<> CombineInvoiceScreen::createInvoice() {
    if (!m_party || m_orderIds.size() + m_challanIds.size() == 0)
        co_return;
    // The screen may be destroyed while the invoice form is open, so `self` is tested before any
    // member is touched after the wait.
    QPointer<CombineInvoiceScreen> self(this);
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    // Built before the wait, so the form gets the selection as it stood at the click.
    const CombinedInvoiceSource source =
        CombineRules::buildSource(m_docs, *m_party, m_orderIds, m_challanIds);
    const QVariant argument = QVariant::fromValue(source);
    const QString route = QStringLiteral("/invoices/add");
    try {
        co_await nav->push(route, argument);
    } catch (...) {
        // The error is only shown here; control then goes on to empty the selection and reload, as
        // after a normal return.
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
    if (!self)
        co_return;
    // Documents the saved invoice billed drop out of the reloaded lists.
    m_orderIds.clear();
    m_challanIds.clear();
    // The party stays chosen, so the rebuild that follows shows what is still pending for the same
    // customer.
    co_await load();
}

/*
 * Shows overdue invoices as cards and sends a payment reminder for a chosen one. The model holds
 * the rows, the list core pages and searches them, and makeCard gives each card a button that
 * calls sendReminder with its row number. sendReminder tries a WhatsApp link first and falls back
 * to a dialog with the message. afterShow keeps the clear button, the empty note and the banner's
 * count in step with the applied search and the model's total.
 */
#include "features/accounting/payments/payment_reminders_screen.h"

#include "core/models/payment_reminder.h"
#include "core/platform/url_launcher.h"
#include "core/repositories/sales_repository.h"
#include "core/utils/currency_utils.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/empty_note.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/outline_card.h"
#include "ui_base/widgets/tinted_tile.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using ui::plainLabel;

// An invoice without a valid due date shows its own date instead. With neither valid the text is
// empty, and the card's line ends after "Due: ".
QString dueDateText(const OverdueInvoice& row) {
    const QDate d = row.dueDate.isValid() ? row.dueDate : row.date;
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

}  // namespace

PaymentRemindersScreen::PaymentRemindersScreen(QWidget* parent)
    : CardListScreen(QStringLiteral("Payment Reminders"), QStringLiteral("reminderList"), parent) {
    setObjectName(QStringLiteral("PaymentRemindersScreen"));
    // Only the display role has a value, the invoice number; makeCard takes the other fields from
    // the row itself.
    m_model = new PagedListModel<OverdueInvoice>(
        [](const OverdueInvoice& row, int role) -> QVariant {
            return role == Qt::DisplayRole ? QVariant(row.invoiceNumber) : QVariant();
        },
        this);

    m_clear = new QPushButton;
    m_clear->setObjectName(QStringLiteral("clearSearch"));
    m_clear->setToolTip(QStringLiteral("Clear"));
    m_clear->setIcon(glyphs::icon(Glyph::Close, AppTheme::tone(AppTheme::Tone::Muted), 16));
    AppTheme::setButtonVariant(m_clear, AppTheme::ButtonVariant::Text);
    // Hidden until afterShow finds an applied search.
    m_clear->setVisible(false);
    QLineEdit* search = addSearch(QStringLiteral("Search overdue invoices..."), m_clear);
    // The clear button empties the search and asks again at once.
    connect(m_clear, &QPushButton::clicked, this, [this, search] {
        // QLineEdit::clear() would emit textChanged, and whatever listens to the field would react
        // to it. With signals blocked, the refresh below is the one request made here. The block
        // must be lifted again, or later typing would go unnoticed.
        search->blockSignals(true);
        search->clear();
        search->blockSignals(false);
        listCore()->refresh();
    });

    emptyNote()->setIcon(Glyph::CircleArrowDown, AppTheme::tone(AppTheme::Tone::Success), 56);
    emptyNote()->setHeading();
    emptyNote()->text()->setObjectName(QStringLiteral("emptyTitle"));

    auto* banner = new QFrame;
    AppTheme::setTint(banner, AppTheme::Tone::Danger, AppTheme::TintShape::Banner);
    auto* bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(12, 8, 12, 8);
    auto* warning = new QLabel(banner);
    warning->setPixmap(glyphs::pixmap(Glyph::Warning, AppTheme::tone(AppTheme::Tone::Danger), 18));
    bannerRow->addWidget(warning);
    m_bannerText = plainLabel(QString(), banner, "bannerText");
    AppTheme::setTextTone(m_bannerText, AppTheme::Tone::Danger);
    bannerRow->addWidget(m_bannerText, 1);
    addListHeader(banner);

    // Rows held stay on screen while a reload runs and after it fails.
    listCore()->setKeepsRowsWhileLoading(true);
    listCore()->setMoreFailureText(QStringLiteral("Failed to load more reminders: "));
    // The search text handed in is left unnamed and unused. The request takes the core's applied
    // search, the same value afterShow goes by, so the rows and the texts around them speak of one
    // search.
    listCore()->setPages<OverdueInvoice>(m_model, [this](int page, QString) {
        return SalesRepository::instance().getOverdueInvoicesPage(page,
                                                                  listCore()->appliedSearch());
    });
    // Further pages while fewer rows are held than the server counts.
    listCore()->setHasMore([this] { return hasMore(); });
    // The factory passes on the row number, not the row, because the card's button needs the
    // number later.
    cardsFollow(m_model, [this](int row) { return makeCard(row); });
    start();
}

QLabel* PaymentRemindersScreen::emptyTitle() const {
    return emptyNote()->text();
}

// Goes by the applied search rather than the field's text, so words typed but not yet searched for
// change neither the clear button nor the empty note.
void PaymentRemindersScreen::afterShow(View view) {
    const bool searching = !listCore()->appliedSearch().isEmpty();
    m_clear->setVisible(searching);
    if (view == View::Empty)
        emptyNote()->setTexts(searching ? QStringLiteral("No matching overdue invoices")
                                        : QStringLiteral("No overdue invoices"),
                              searching
                                  ? QStringLiteral("Try a different customer or invoice number.")
                                  : QStringLiteral("All invoices are paid or within due date."));
    // The count is the server's, not the number of cards held: with 20 rows loaded out of 45 the
    // banner says 45.
    m_bannerText->setText(QString::number(total()) +
                          QStringLiteral(" overdue invoice(s) - tap to send WhatsApp reminder"));
}

// Finds the parts of each card again by the object names makeCard gives them. A name changed there
// and not here leaves a null pointer in the result. The static_cast is unchecked and holds because
// makeCard builds every card as an OutlineCard.
QList<PaymentRemindersScreen::Card> PaymentRemindersScreen::reminderCards() const {
    QList<Card> out;
    for (QWidget* card : cards())
        out << Card{static_cast<OutlineCard*>(card),
                    card->findChild<QLabel*>(QStringLiteral("daysText")),
                    card->findChild<QLabel*>(QStringLiteral("partyName")),
                    card->findChild<QLabel*>(QStringLiteral("dueAmount")),
                    card->findChild<QPushButton*>(QStringLiteral("remindButton"))};
    return out;
}

QWidget* PaymentRemindersScreen::makeCard(int index) {
    // This reference into the model is used only while the card is being built.
    const OverdueInvoice& row = m_model->at(index);
    // One tone, chosen from the days overdue, colours the badge, its texts and the amount, so they
    // agree on how late the invoice is.
    const AppTheme::Tone tone = ui::toneOf(PaymentReminder::badgeTone(row.daysOverdue));
    const QColor colour = AppTheme::tone(tone);
    Card c;
    c.card = new OutlineCard;
    c.card->setObjectName(QStringLiteral("reminderCard"));
    auto* layout = new QHBoxLayout(c.card);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(12);

    auto* badge = new TintedTile(colour, 0.12, 8, c.card);
    badge->setObjectName(QStringLiteral("daysBadge"));
    badge->setFixedWidth(56);
    auto* badgeColumn = new QVBoxLayout(badge);
    badgeColumn->setContentsMargins(4, 6, 4, 6);
    badgeColumn->setSpacing(0);
    c.days = plainLabel(QString::number(row.daysOverdue), badge, "daysText");
    AppTheme::setFontSize(c.days, 18, QFont::Bold);
    AppTheme::setTextTone(c.days, tone);
    c.days->setAlignment(Qt::AlignCenter);
    auto* word = plainLabel(QStringLiteral("days"), badge);
    AppTheme::setFontSize(word, 11);
    AppTheme::setTextTone(word, tone);
    word->setAlignment(Qt::AlignCenter);
    badgeColumn->addWidget(c.days);
    badgeColumn->addWidget(word);
    layout->addWidget(badge);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    c.name = plainLabel(row.partyName, c.card, "partyName");
    AppTheme::setFontSize(c.name, 15, QFont::Bold);
    auto* sub = plainLabel(row.invoiceNumber + QStringLiteral(" • Due: ") + dueDateText(row),
                           c.card, "invoiceLine");
    AppTheme::setTextTone(sub, AppTheme::Tone::Muted);
    c.amount = plainLabel(CurrencyUtils::format(row.dueAmount.toDouble()), c.card, "dueAmount");
    AppTheme::setFontSize(c.amount, 14, QFont::Bold);
    AppTheme::setTextTone(c.amount, tone);
    texts->addWidget(c.name);
    texts->addWidget(sub);
    texts->addWidget(c.amount);
    layout->addLayout(texts, 1);

    c.remind = new QPushButton(QStringLiteral("Remind"), c.card);
    c.remind->setObjectName(QStringLiteral("remindButton"));
    c.remind->setIcon(glyphs::icon(Glyph::Chat, Qt::white, 16));
    AppTheme::setButtonVariant(c.remind, AppTheme::ButtonVariant::Filled);
    AppTheme::setButtonTone(c.remind, AppTheme::Tone::Success);
    // Only a customer without a phone has nobody to send to.
    c.remind->setEnabled(!row.partyPhone.isEmpty());
    // The lambda keeps the row number, since a reference to the row might not outlive a change of
    // the model. sendReminder checks the number and looks the row up again on each click.
    connect(c.remind, &QPushButton::clicked, this, [this, index] { sendReminder(index); });
    layout->addWidget(c.remind, 0, Qt::AlignVCenter);

    return c.card;
}

// Row numbers outside the model are ignored: with three rows, 0 to 2 are accepted, while -1 and 3
// do nothing.
void PaymentRemindersScreen::sendReminder(int row) {
    if (row < 0 || row >= m_model->rowCount())
        return;
    const OverdueInvoice& invoice = m_model->at(row);
    const QUrl link = PaymentReminder::whatsappLink(invoice);
    UrlLauncher& launcher = UrlLauncher::instance();
    // Two things can fail: no application may take the link, or opening it may fail although one
    // does. Either way the code goes on to the dialog, and open() is not tried when canOpen() says
    // no.
    if (launcher.canOpen(link) && launcher.open(link))
        return;
    // No application takes the link: the reminder is shown to copy.
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("reminderDialog"));
    // The dialog outlives this method, so it is made on the heap and deletes itself once closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Reminder Message"));
    auto* column = new QVBoxLayout(dialog);
    auto* heading = plainLabel(QStringLiteral("Reminder Message"), dialog);
    AppTheme::setFontSize(heading, 16, QFont::Bold);
    column->addWidget(heading);
    // The message is turned into text now, so the open dialog no longer depends on the invoice's
    // row, which a reload may replace.
    auto* text = plainLabel(PaymentReminder::shortMessage(invoice), dialog, "reminderText");
    text->setWordWrap(true);
    // A label's text cannot be selected by default; without these flags the message could be read
    // but not copied.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(text);
    auto* buttons = new QDialogButtonBox(dialog);
    // The reject role makes the button box emit rejected(), which the next line turns into closing
    // the dialog.
    buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    // open() shows the dialog modally and returns at once, unlike exec(), which would run a nested
    // event loop here.
    dialog->open();
}

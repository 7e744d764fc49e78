#include "features/invoices/invoice_detail_screen.h"

#include "core/models/invoice_detail_display.h"
#include "core/pdf/document_output.h"
#include "core/pdf/pdf_service.h"
#include "core/pdf/thermal_receipt.h"
#include "core/platform/clock.h"
#include "core/providers/invoices_provider.h"
#include "core/services/auth_service.h"
#include "core/services/invoice_documents.h"
#include "core/services/item_field_defs.h"
#include "core/services/tally_auto_push.h"
#include "core/utils/app_error.h"
#include "core/utils/currency_utils.h"
#include "core/utils/rbac.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/button_text.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/pdf_action.h"
#include "ui_base/widgets/pdf_preview_page.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"
#include "features/invoices/invoice_detail_dialogs.h"
#include "l10n/ui_text.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/routes/route_arguments.h"
#include "ui_base/theme/app_theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>

namespace {

QColor toneColour(StatusTone tone) {
    return ui::toneColor(tone);
}

QLabel* styled(const QString& text, QWidget* parent, const QString& css) {
    QLabel* label = ui::plainLabel(text, parent);
    label->setStyleSheet(css);
    return label;
}

QString muted() {
    return QStringLiteral("color: %1;").arg(QColor::fromRgba(AppTheme::kMutedText).name());
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    AppTheme::setSurfaceRole(line, AppTheme::SurfaceRole::Divider);
    return line;
}

QLabel* makeStatusBadge(const QString& status, QWidget* parent) {
    const QColor c = toneColour(InvoiceDetailDisplay::statusTone(status));
    QLabel* badge = ui::plainLabel(status, parent);
    badge->setObjectName(QStringLiteral("statusBadge"));
    badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; "
                                        "border-radius: 8px; padding: 4px 10px; "
                                        "font-weight: bold; }")
                             .arg(c.name(), ui::rgbaText(c, 0.15), ui::rgbaText(c, 0.40)));
    return badge;
}

QWidget* infoItem(const QString& label, const QString& value, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    v->addWidget(styled(label, box, muted() + QStringLiteral(" font-size: 11px;")));
    v->addWidget(styled(value, box, QStringLiteral("font-weight: 500;")));
    return box;
}

// The invoice as PDF bytes in the saved layout.
QCoro::Task<QByteArray> invoicePdf(Invoice invoice, std::optional<QJsonObject> business) {
    const QVariantMap withLogo = co_await InvoiceDocuments::businessWithLogo(std::move(business));
    const InvoiceTemplate layout = InvoiceDocuments::loadTemplate();
    co_return co_await PdfService::generateSalesInvoice(
        withLogo, InvoiceDocuments::documentMap(invoice), InvoiceDocuments::itemMaps(invoice),
        layout);
}

// Tally pushes run on their own; they never raise and touch no screen.
void detach(QCoro::Task<> task) {
    [](QCoro::Task<> t) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
        }
    }(std::move(task));
}

}  // namespace

InvoiceDetailScreen::InvoiceDetailScreen(QVariant argument, Deps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)), m_argument(std::move(argument)) {
    setObjectName(QStringLiteral("InvoiceDetailScreen"));
    // The argument is read once; a later change of it is not looked at.
    if (const auto id = route_args::invoiceId(m_argument); id && *id > 0 && *id <= INT_MAX)
        m_id = int(*id);
    AppStores* all = AppStores::current();
    if (!m_deps.store && all)
        m_deps.store = all->find<InvoicesProvider>();
    AuthService* auth = all ? all->find<AuthService>() : nullptr;
    if (auth) {
        QPointer<AuthService> a(auth);
        if (!m_deps.role)
            m_deps.role = [a]() -> std::optional<QString> {
                return a ? a->role() : std::nullopt;
            };
        if (!m_deps.business)
            m_deps.business = [a]() -> std::optional<QJsonObject> {
                return a ? a->business() : std::nullopt;
            };
        connect(auth, &AuthService::changed, this, &InvoiceDetailScreen::rebuild);
    }

    m_body = new DetailBody;
    m_body->scrollArea()->setObjectName(QStringLiteral("invoiceDetailScroll"));
    m_contentColumn = m_body->contentColumn();

    m_actions = new QWidget;
    m_actions->setObjectName(QStringLiteral("invoiceActions"));
    auto* actionRow = new QHBoxLayout(m_actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(2);

    m_scaffold = new AppScaffold(QStringLiteral("Invoice #"), m_body, {m_actions});
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);

    if (m_deps.store)
        connect(m_deps.store, &ListStore::changed, this, &InvoiceDetailScreen::rebuild);
    rebuild();
}

std::optional<QString> InvoiceDetailScreen::role() const {
    return m_deps.role ? m_deps.role() : std::nullopt;
}

std::optional<QJsonObject> InvoiceDetailScreen::business() const {
    return m_deps.business ? m_deps.business() : std::nullopt;
}

const Invoice* InvoiceDetailScreen::shown() const {
    if (!m_deps.store || !m_deps.store->selectedInvoice())
        return nullptr;
    return &*m_deps.store->selectedInvoice();
}

QLabel* InvoiceDetailScreen::titleLabel() const {
    return m_scaffold->titleLabel();
}

void InvoiceDetailScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    detach([]() -> QCoro::Task<> {
        co_await ItemFieldDefs::load();
    }());
    if (m_started)
        return;
    m_started = true;
    if (m_id)
        reload();
}

void InvoiceDetailScreen::reload() {
    if (!m_id || !m_deps.store)
        return;
    QPointer<InvoicesProvider> store(m_deps.store);
    const int id = *m_id;
    detach([](QPointer<InvoicesProvider> s, int i) -> QCoro::Task<> {
        if (s)
            co_await s->loadInvoice(i);
    }(store, id));
}

void InvoiceDetailScreen::retry() {
    reload();
}

InvoiceDetailScreen::BodyState InvoiceDetailScreen::bodyState() const {
    return BodyState(int(m_body->state()));
}

void InvoiceDetailScreen::setBusy(bool busy) {
    m_busy = busy;
    rebuildActions(shown());
}

void InvoiceDetailScreen::rebuild() {
    const Invoice* invoice = shown();
    titleLabel()->setText(translateUiText(QStringLiteral("Invoice #")) +
                          (invoice ? invoice->invoiceNumber : QString()));
    rebuildActions(invoice);
    if (invoice) {
        rebuildBody(*invoice);
        m_body->showContent();
        return;
    }
    const bool loading = m_deps.store && m_deps.store->isLoadingDetail();
    if (loading) {
        m_body->showLoading();
        return;
    }
    const QString detailError = m_deps.store ? m_deps.store->detailError() : QString();
    const QString text = detailError.isEmpty() ? QStringLiteral("Invoice not found.") : detailError;
    std::function<void()> onRetry;
    if (m_id)
        onRetry = [this] {
            retry();
        };
    m_body->showError(text, std::move(onRetry));
}

void InvoiceDetailScreen::rebuildActions(const Invoice* invoice) {
    QLayout* row = m_actions->layout();
    // The button being clicked may be among them: they go once its click is over.
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    m_spinner = nullptr;
    if (m_busy) {
        m_spinner = new SpinnerRing(20, 2, AppTheme::current().appBarForeground, m_actions);
        m_spinner->setObjectName(QStringLiteral("documentBusy"));
        row->addWidget(m_spinner);
        return;
    }
    if (!invoice)
        return;
    const QColor fg = AppTheme::current().appBarForeground;
    const auto add = [&](const char* name, const char* tip, Glyph glyph, QColor colour,
                         std::function<QCoro::Task<>()> run) {
        auto* b = new QToolButton(m_actions);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(translateUiText(QString::fromLatin1(tip)));
        b->setAccessibleName(b->toolTip());
        b->setIcon(glyphs::icon(glyph, colour, 22));
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [run] { QCoro::Task<> t = run(); });
        row->addWidget(b);
    };
    add("previewPdf", "Preview PDF", Glyph::Eye, fg, [this] { return previewPdf(); });
    add("shareWhatsApp", "Share on WhatsApp", Glyph::Chat, fg,
        [this] { return shareOnWhatsApp(); });
    add("sharePdf", "Share PDF", Glyph::Share, fg, [this] { return buildPdf(true); });
    add("printPdf", "Print", Glyph::Printer, fg, [this] { return buildPdf(false); });
    add("thermalPrint", "Thermal Print", Glyph::Receipt, fg, [this] { return thermalPrint(); });
    const std::optional<QString> r = role();
    if (Rbac::can(r, Permission::editInvoice))
        add("editInvoice", "Edit Invoice", Glyph::Pencil, fg, [this] { return editInvoice(); });
    if (Rbac::can(r, Permission::deleteInvoice))
        add("deleteInvoice", "Delete Invoice", Glyph::Trash, AppTheme::tone(AppTheme::Tone::Danger),
            [this] { return deleteInvoice(); });
}

void InvoiceDetailScreen::rebuildBody(const Invoice& inv) {
    if (m_content) {
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_headerLabels.clear();
    m_totalLabels.clear();
    m_lineRows.clear();
    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // Header card: party, status, number, date, mode.
    QFrame* header = ui::card(m_content);
    auto* hv = new QVBoxLayout(header);
    hv->setContentsMargins(16, 14, 16, 14);
    auto* top = new QHBoxLayout;
    auto* who = new QVBoxLayout;
    QLabel* party =
        styled(inv.partyName, header, QStringLiteral("font-size: 18px; font-weight: bold;"));
    party->setObjectName(QStringLiteral("partyName"));
    who->addWidget(party);
    m_headerLabels << party;
    if (!inv.partyPhone.isEmpty()) {
        m_headerLabels << styled(inv.partyPhone, header, muted());
        who->addWidget(m_headerLabels.last());
    }
    if (!inv.partyGstin.isEmpty()) {
        m_headerLabels << styled(QStringLiteral("GSTIN: ") + inv.partyGstin, header, muted());
        who->addWidget(m_headerLabels.last());
    }
    top->addLayout(who, 1);
    m_badge = makeStatusBadge(inv.paymentStatus, header);
    top->addWidget(m_badge, 0, Qt::AlignTop);
    hv->addLayout(top);
    hv->addWidget(divider(header));
    auto* infos = new QHBoxLayout;
    infos->addWidget(infoItem(QStringLiteral("Invoice No"), inv.invoiceNumber, header), 1);
    infos->addWidget(infoItem(QStringLiteral("Date"), inv.date, header), 1);
    infos->addWidget(infoItem(QStringLiteral("Payment"), inv.paymentMode, header), 1);
    hv->addLayout(infos);
    column->addWidget(header);

    // Lines and totals.
    QFrame* lines = ui::card(m_content);
    auto* lv = new QVBoxLayout(lines);
    lv->setContentsMargins(16, 14, 16, 14);
    lv->addWidget(styled(QStringLiteral("Items"), lines, QStringLiteral("font-weight: bold;")));
    for (const InvoiceItem& item : inv.items) {
        auto* rowWidget = new QWidget(lines);
        rowWidget->setObjectName(QStringLiteral("invoiceLine"));
        auto* r = new QHBoxLayout(rowWidget);
        r->setContentsMargins(0, 4, 0, 4);
        auto* left = new QVBoxLayout;
        left->setSpacing(1);
        left->addWidget(styled(item.productName, rowWidget, QStringLiteral("font-weight: 500;")));
        left->addWidget(styled(InvoiceDetailDisplay::lineSubtitle(item), rowWidget,
                               muted() + QStringLiteral(" font-size: 12px;")));
        if (!item.description.isEmpty())
            left->addWidget(
                styled(item.description, rowWidget,
                       muted() + QStringLiteral(" font-size: 11px; font-style: italic;")));
        if (!item.serialNos.isEmpty())
            left->addWidget(styled(QStringLiteral("S/N: ") + item.serialNos, rowWidget,
                                   muted() + QStringLiteral(" font-size: 11px;")));
        r->addLayout(left, 1);
        r->addWidget(styled(CurrencyUtils::format(item.totalAmount.toDouble()), rowWidget,
                            QStringLiteral("font-weight: 600;")),
                     0, Qt::AlignTop);
        lv->addWidget(rowWidget);
        m_lineRows << rowWidget;
    }
    lv->addWidget(divider(lines));
    for (const InvoiceDetailDisplay::TotalRow& t : InvoiceDetailDisplay::totals(inv)) {
        if (t.divider) {
            lv->addWidget(divider(lines));
            continue;
        }
        auto* r = new QHBoxLayout;
        QString css = t.bold ? QStringLiteral("font-weight: bold;") : QString();
        QLabel* label = styled(t.label, lines, css);
        if (t.tone)
            css += QStringLiteral(" color: %1;").arg(toneColour(*t.tone).name());
        QLabel* value = styled(t.value, lines, css);
        r->addWidget(label, 1);
        r->addWidget(value);
        lv->addLayout(r);
        m_totalLabels << qMakePair(QPointer<QLabel>(label), QPointer<QLabel>(value));
    }
    column->addWidget(lines);

    m_payButton = nullptr;
    m_creditButton = nullptr;
    if (!inv.isPaid()) {
        m_payButton = new QPushButton(glyphs::icon(Glyph::Money, Qt::white, 18),
                                      buttonText(QStringLiteral("Record Payment")), m_content);
        m_payButton->setObjectName(QStringLiteral("recordPayment"));
        m_payButton->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; }")
                                       .arg(toneColour(StatusTone::Success).name()));
        connect(m_payButton, &QPushButton::clicked, this,
                [this] { QCoro::Task<> t = recordPayment(); });
        column->addWidget(m_payButton);
    } else {
        const QColor amber = toneColour(StatusTone::Warning);
        m_creditButton =
            new QPushButton(glyphs::icon(Glyph::Swap, amber, 18),
                            buttonText(QStringLiteral("Sales Return / Credit Note")), m_content);
        m_creditButton->setObjectName(QStringLiteral("creditNote"));
        AppTheme::setButtonVariant(m_creditButton, AppTheme::ButtonVariant::Outlined);
        m_creditButton->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; border-color: %1; }").arg(amber.name()));
        connect(m_creditButton, &QPushButton::clicked, this,
                [this] { QCoro::Task<> t = createCreditNote(); });
        column->addWidget(m_creditButton);
    }
    column->addStretch(1);
    m_contentColumn->addWidget(m_content);
}

QToolButton* InvoiceDetailScreen::action(const QString& name) const {
    return m_actions->findChild<QToolButton*>(name, Qt::FindDirectChildrenOnly);
}

QWidget* InvoiceDetailScreen::busyIndicator() const {
    return m_spinner;
}

QLabel* InvoiceDetailScreen::statusBadge() const {
    return m_badge;
}

QPushButton* InvoiceDetailScreen::recordPaymentButton() const {
    return m_payButton;
}

QPushButton* InvoiceDetailScreen::creditNoteButton() const {
    return m_creditButton;
}

QStringList InvoiceDetailScreen::totalsTexts() const {
    QStringList out;
    for (const auto& [label, value] : m_totalLabels)
        if (label && value)
            out << label->text() + QLatin1Char('|') + value->text();
    return out;
}

QStringList InvoiceDetailScreen::lineTexts() const {
    QStringList out;
    for (const QPointer<QWidget>& row : m_lineRows) {
        if (!row)
            continue;
        QStringList parts;
        for (QLabel* l : row->findChildren<QLabel*>()) parts << l->text();
        out << parts.join(QLatin1Char('|'));
    }
    return out;
}

QStringList InvoiceDetailScreen::headerTexts() const {
    QStringList out;
    for (const QPointer<QLabel>& l : m_headerLabels)
        if (l)
            out << l->text();
    return out;
}

// ---- Documents -----------------------------------------------------------------------

QCoro::Task<> InvoiceDetailScreen::previewPdf() {
    return documentJob(PdfAction::Preview);
}

QCoro::Task<> InvoiceDetailScreen::buildPdf(bool share) {
    return documentJob(share ? PdfAction::Share : PdfAction::Print);
}

QCoro::Task<> InvoiceDetailScreen::shareOnWhatsApp() {
    return documentJob(PdfAction::WhatsApp);
}

QCoro::Task<> InvoiceDetailScreen::documentJob(PdfAction action) {
    const Invoice* current = shown();
    if (m_busy || !current)
        co_return;
    const Invoice invoice = *current;
    std::function<QCoro::Task<QByteArray>()> render = [this, invoice] {
        return invoicePdf(invoice, business());
    };
    std::function<void(bool)> busy = [this](bool on) {
        setBusy(on);
    };
    QCoro::Task<> job =
        runPdfAction(this, action, invoice.invoiceNumber, std::move(render), std::move(busy));
    co_await std::move(job);
}

QCoro::Task<> InvoiceDetailScreen::thermalPrint() {
    const Invoice* current = shown();
    if (m_busy || !current)
        co_return;
    const Invoice invoice = *current;
    QPointer<InvoiceDetailScreen> self(this);
    setBusy(true);
    std::exception_ptr failure;
    try {
        const InvoiceDocuments::ThermalSettings settings = InvoiceDocuments::thermalSettings();
        const QVariantMap withLogo = co_await InvoiceDocuments::businessWithLogo(business());
        const QByteArray bytes = co_await PdfService::generateThermalInvoice(
            withLogo, settings.copies, InvoiceDocuments::documentMap(invoice),
            InvoiceDocuments::itemMaps(invoice), settings.paperSize);
        if (!self)
            co_return;
        const ThermalReceipt::RollPaper paper = ThermalReceipt::paperFor(settings.paperSize);
        co_await DocumentOutput::current().printRoll(bytes, invoice.invoiceNumber, paper.widthMm,
                                                     paper.marginMm);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        showErrorSnackBar(self, failure, QStringLiteral("Thermal print error: "));
    setBusy(false);
}

// ---- Payment, credit note, edit, delete -------------------------------------------------

QCoro::Task<> InvoiceDetailScreen::recordPayment() {
    const Invoice* current = shown();
    if (!current || !m_deps.store)
        co_return;
    const Invoice invoice = *current;
    QPointer<InvoicesProvider> store(m_deps.store);
    PaymentDialog::Submit submit = [store, id = invoice.id](Money amount,
                                                            QString mode) -> QCoro::Task<> {
        if (!store)
            throw AppError(QStringLiteral("The invoice is no longer open."));
        const QString date = Clock::today().toString(Qt::ISODate);
        co_await store->recordPayment(id, mode, date, amount);
    };
    QPointer<PaymentDialog> dialog = new PaymentDialog(invoice.dueAmount, submit, window());
    const int result = co_await awaitDialog(dialog);
    if (!dialog)
        co_return;
    const Money amount = dialog->amount();
    const QString mode = dialog->mode();
    delete dialog.data();
    if (result != QDialog::Accepted)
        co_return;
    detach(TallyAutoPush::payment(true, mode, invoice.partyName, amount));
}

QCoro::Task<> InvoiceDetailScreen::createCreditNote() {
    const Invoice* current = shown();
    if (!current || !m_deps.store)
        co_return;
    const Invoice invoice = *current;
    QPointer<InvoicesProvider> store(m_deps.store);
    CreditNoteDialog::Submit submit =
        [store, id = invoice.id](QString reason) -> QCoro::Task<CreatedCreditNote> {
        if (!store)
            throw AppError(QStringLiteral("The invoice is no longer open."));
        co_return co_await store->createCreditNote(id, reason);
    };
    QPointer<InvoiceDetailScreen> self(this);
    QPointer<CreditNoteDialog> dialog =
        new CreditNoteDialog(invoice.invoiceNumber, submit, window());
    const int result = co_await awaitDialog(dialog);
    if (!dialog)
        co_return;
    const QString reason = dialog->reason();
    const CreatedCreditNote note = dialog->note();
    delete dialog.data();
    if (result != QDialog::Accepted)
        co_return;
    detach(TallyAutoPush::returnNote(true, reason, invoice.partyName, invoice.totalAmount));
    if (store)
        co_await store->loadInvoice(invoice.id);
    if (!self)
        co_return;
    MessageBar::show(self,
                     QStringLiteral("Credit note %1 created. Stock restored.").arg(note.number),
                     QColor::fromRgba(MessageBar::kGreen));
}

QCoro::Task<> InvoiceDetailScreen::editInvoice() {
    const Invoice* current = shown();
    if (!current)
        co_return;
    const Invoice invoice = *current;
    QPointer<InvoiceDetailScreen> self(this);
    if (const std::optional<QString> reason = InvoiceDetailDisplay::lockReason(invoice)) {
        co_await showNotice(this, QStringLiteral("Invoice Locked"), *reason, QStringLiteral("OK"));
        co_return;
    }
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    const QVariant result =
        co_await nav->push(QStringLiteral("/invoices/add"), QVariant::fromValue(invoice));
    if (self && result.toBool() && m_id)
        reload();
}

QCoro::Task<> InvoiceDetailScreen::deleteInvoice() {
    const Invoice* current = shown();
    if (!current || !m_deps.store)
        co_return;
    const Invoice invoice = *current;
    QPointer<InvoiceDetailScreen> self(this);
    const QString text = InvoiceDetailDisplay::deleteQuestion(invoice);
    if (invoice.isPaid()) {
        co_await showNotice(this, QStringLiteral("Delete Invoice"), text, QStringLiteral("Cancel"));
        co_return;
    }
    const bool yes =
        co_await askToConfirm(this, QStringLiteral("Delete Invoice"), text,
                              QStringLiteral("Cancel"), QStringLiteral("Delete"), true);
    if (!yes || !self || !m_deps.store)
        co_return;
    std::exception_ptr failure;
    try {
        co_await m_deps.store->remove(invoice.id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        showErrorSnackBar(self, failure);
        co_return;
    }
    if (Navigator* nav = Navigator::of(this))
        nav->remove(this, true);
}

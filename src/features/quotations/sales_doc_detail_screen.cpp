/*
 * Shows one quotation, proforma invoice or sales order and runs the actions on it. The constructor
 * fills the missing dependencies, installs a loader and starts the first load; the loaded document
 * lands in m_doc, from which the title, content, actions and PDF are drawn. Conversion, edit and
 * delete are coroutines that first require hasDocument(), ask or refuse through a dialog, then
 * act. Since the screen can be destroyed while one of them is suspended, they hold a QPointer to
 * it and test that before touching members again.
 */
#include "features/quotations/sales_doc_detail_screen.h"

#include "core/config/preference_keys.h"
#include "core/models/invoice.h"
#include "core/models/json_fields.h"
#include "core/pdf/pdf_service.h"
#include "core/platform/preferences.h"
#include "core/providers/invoices_provider.h"
#include "core/repositories/sales_repository.h"
#include "core/services/invoice_documents.h"
#include "core/utils/app_error.h"
#include "core/utils/error_utils.h"
#include "features/quotations/template_chooser_dialog.h"
#include "l10n/ui_text.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/routes/route_arguments.h"
#include "ui_base/theme/app_theme.h"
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

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <climits>

// The base is initialised before the members, so it receives deps before the std::move into m_deps
// empties it. The title is built without a document because none is loaded yet.
SalesDocDetailScreen::SalesDocDetailScreen(bool order, QVariant argument, Deps deps,
                                           QWidget* parent)
    : DocumentDetailScreen({sales_doc_detail::title(order, std::nullopt),
                            QStringLiteral("documentActions"), QString()},
                           deps, parent),
      m_order(order),
      m_texts(SalesDocDetailTexts::of(order)),
      m_deps(std::move(deps)) {
    setObjectName(order ? QStringLiteral("OrderDetailScreen")
                        : QStringLiteral("QuotationDetailScreen"));
    m_id = route_args::recordId(argument);
    SalesRepository& repo = SalesRepository::instance();
    // Only empty members are filled, so a caller can replace one operation and keep the rest. The
    // lambdas are stored beyond this constructor, which is why order is captured by value.
    if (!m_deps.load)
        m_deps.load = [&repo, order](qint64 id) {
            return order ? repo.getOrderDetail(id) : repo.getQuotationDetail(id);
        };
    if (!m_deps.convert)
        m_deps.convert = [&repo, order](qint64 id) {
            return order ? repo.convertOrder(id) : repo.convertQuotation(id);
        };
    if (!m_deps.remove)
        m_deps.remove = [&repo, order](int id) {
            return order ? repo.deleteSalesOrder(id) : repo.deleteQuotation(id);
        };
    // With no current stores the provider stays null, and convertToInvoice tests for that before
    // using it.
    AppStores* all = AppStores::current();
    if (!m_deps.invoices && all)
        m_deps.invoices = all->find<InvoicesProvider>();

    // An argument without an id ends here: no loader is installed and no request is made. Code
    // past this point may therefore dereference m_id.
    if (!m_id) {
        failWithoutLoad(m_texts.notFound);
        return;
    }
    // The loader works in two steps: it fetches into locals, then returns a closure that assigns
    // the members. A fetch that throws never reaches the closure, so m_doc and m_template keep
    // their earlier values.
    setDocumentLoader(
        [this]() -> QCoro::Task<Apply> {
            SalesDoc doc = co_await m_deps.load(*m_id);
            // Read again on each load, so a reload puts the stored preference back over a layout
            // picked in chooseTemplate, which sets m_template alone. Without a stored value the
            // key is "classic".
            const QVariant key =
                Preferences::instance().value(QString(PreferenceKeys::invoiceTemplate));
            co_return [this, doc = std::move(doc), key] {
                m_doc = doc;
                m_template = sales_doc_detail::templateFromKey(
                    key.isValid() ? key.toString() : QStringLiteral("classic"));
            };
        },
        false);
    runShowingErrors(this, [this] { return load(); });
}

// All three tests are needed: m_doc keeps the previous document during a reload and after a failed
// one, so its id alone does not show that the content is current.
bool SalesDocDetailScreen::hasDocument() const {
    return !isLoadingDocument() && loadError().isEmpty() && m_doc.id.has_value();
}

QCoro::Task<> SalesDocDetailScreen::load() {
    return loadDocument();
}

// While loading or after an error the title goes back to the form without a document, rather than
// naming a stale one.
void SalesDocDetailScreen::loadStateChanged() {
    setTitle(sales_doc_detail::title(
        m_order, hasDocument() ? std::optional<SalesDoc>(m_doc) : std::nullopt));
}

QList<DocumentDetailScreen::Action> SalesDocDetailScreen::extraActions() {
    QList<Action> actions{{"chooseTemplate", "Choose Template", Glyph::Layers, [this] {
                               return chooseTemplate();
                           }}};
    addEditAndDelete(actions,
                     Action{"editDocument", "Edit", Glyph::Pencil,
                            [this] {
                                return editDocument();
                            }},
                     Action{"deleteDocument", "Delete", Glyph::Trash, [this] {
                                return deleteDocument();
                            }});
    return actions;
}

void SalesDocDetailScreen::buildContent(QVBoxLayout* column) {
    // The button is created further down only for a convertible status, so the pointer is cleared
    // first and convertButton() returns null otherwise.
    m_convertButton = nullptr;
    // Header: number and status, then the info rows.
    QLabel* number = titleText(m_doc.number, this);
    number->setObjectName(QStringLiteral("documentNumber"));
    QVBoxLayout* header = addHeadedCard(
        column, number,
        badge(m_doc.status, ui::toneOf(sales_doc_detail::statusTone(m_order, m_doc.status)), this));
    addInfoRow(header, QStringLiteral("Customer"), m_doc.customerName);
    addInfoRow(header, QStringLiteral("Date"), m_doc.date);
    if (!m_doc.extraDate.isEmpty())
        addInfoRow(header, m_texts.extraDateLabel, m_doc.extraDate);
    if (!m_doc.notes.isEmpty())
        addInfoRow(header, QStringLiteral("Notes"), m_doc.notes);

    // Items and totals.
    QVBoxLayout* lines = addItemsCard(column);
    QWidget* linesCard = lines->parentWidget();
    for (const SalesDocLine& item : m_doc.items) {
        auto* rowWidget = new QWidget(linesCard);
        rowWidget->setObjectName(QStringLiteral("documentLine"));
        auto* v = new QVBoxLayout(rowWidget);
        v->setContentsMargins(0, 4, 0, 4);
        v->setSpacing(1);
        QLabel* name = weightedText(item.productName, rowWidget, QFont::DemiBold);
        name->setWordWrap(true);
        v->addWidget(name);
        auto* r = new QHBoxLayout;
        r->addWidget(mutedText(sales_doc_detail::itemSubtitle(item), rowWidget, 12), 1);
        r->addWidget(weightedText(sales_doc_detail::itemTotal(item), rowWidget, QFont::DemiBold));
        v->addLayout(r);
        lines->addWidget(rowWidget);
        recordLine(rowWidget);
    }
    lines->addWidget(divider(linesCard));
    // The grand total row gets a divider above it and heavier, tinted text; the other rows share
    // one muted style.
    for (const sales_doc_detail::TotalRow& t : sales_doc_detail::totals(m_doc)) {
        if (t.grand)
            lines->addWidget(divider(linesCard));
        auto* r = new QHBoxLayout;
        QLabel* label =
            t.grand ? weightedText(t.label, linesCard, QFont::Bold) : mutedText(t.label, linesCard);
        QLabel* value = t.grand ? weightedText(t.value, linesCard, QFont::Bold, 15)
                                : weightedText(t.value, linesCard, QFont::Medium, 13);
        if (t.grand)
            AppTheme::setTextTone(value, AppTheme::Tone::Brand);
        r->addWidget(label, 1);
        r->addWidget(value);
        lines->addLayout(r);
        recordTotal(label, value);
    }

    if (sales_doc_detail::canConvert(m_order, m_doc.status)) {
        m_convertButton = new QPushButton(column->parentWidget());
        m_convertButton->setObjectName(QStringLiteral("convertToInvoice"));
        // The look follows m_converting, so convertToInvoice calls showDocument after raising the
        // flag and again when the conversion fails.
        if (m_converting) {
            m_convertButton->setText(buttonText(QStringLiteral("Converting...")));
            m_convertButton->setEnabled(false);
        } else {
            m_convertButton->setIcon(glyphs::icon(Glyph::Receipt, Qt::white, 18));
            m_convertButton->setText(buttonText(QStringLiteral("Convert to Invoice")));
        }
        connect(m_convertButton, &QPushButton::clicked, this,
                [this] { runShowingErrors(this, [this] { return convertToInvoice(); }); });
        column->addWidget(m_convertButton);
    }
}

// ---- Conversion, edit, delete --------------------------------------------------------

QCoro::Task<> SalesDocDetailScreen::convertToInvoice() {
    // Stops a second run while one is in progress, and guarantees that m_doc.id holds a value for
    // the next line.
    if (m_converting || !hasDocument())
        co_return;
    // Copied before the first suspension, so the conversion applies to the document the user was
    // asked about even if m_doc is reloaded meanwhile.
    const qint64 id = *m_doc.id;
    QPointer<SalesDocDetailScreen> self(this);
    const bool yes =
        co_await askToConfirm(this, QStringLiteral("Convert to Invoice"), m_texts.convertQuestion,
                              QStringLiteral("Cancel"), QStringLiteral("Convert"));
    // m_converting is tested again because it is raised only after the answer: two calls could
    // both pass the first test and wait at their dialogs, and the later one must stop here.
    if (!yes || !self || m_converting)
        co_return;
    m_converting = true;
    showDocument();
    // The exception is kept instead of handled in the catch block, so that success and failure
    // both pass the self test before any member is touched.
    std::exception_ptr failure;
    ConversionReply reply;
    try {
        reply = co_await m_deps.convert(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_converting = false;
    if (failure) {
        showDocument();
        showErrorSnackBar(self, failure);
        co_return;
    }
    // A reply can arrive without an exception and still report failure; its message is shown, or
    // "Failed" when it is empty.
    if (!reply.success) {
        showDocument();
        MessageBar::show(self, reply.message.isEmpty() ? QStringLiteral("Failed") : reply.message,
                         QColor::fromRgba(MessageBar::kRed));
        co_return;
    }
    MessageBar::show(self, QStringLiteral("Invoice created!"),
                     QColor::fromRgba(MessageBar::kGreen));
    // The provider gets the new invoice before navigation, so it is already selected when the
    // detail route opens.
    if (reply.invoice && m_deps.invoices)
        m_deps.invoices->setSelectedInvoice(*reply.invoice);
    // The id is preferred, then the whole invoice. If the reply has neither, the route is opened
    // with an invalid QVariant.
    QVariant argument;
    if (reply.invoiceId)
        argument = QVariant::fromValue(*reply.invoiceId);
    else if (reply.invoice)
        argument = QVariant::fromValue(*reply.invoice);
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    // Held but not awaited, so this coroutine finishes without waiting for the result of the new
    // page.
    const QCoro::Task<QVariant> replaced =
        nav->pushReplacement(QStringLiteral("/invoices/detail"), argument);
    Q_UNUSED(replaced);
}

QCoro::Task<> SalesDocDetailScreen::editDocument() {
    if (!hasDocument())
        co_return;
    QPointer<SalesDocDetailScreen> self(this);
    // A locked document yields a refusal text and an unlocked one yields nullopt; the answer of
    // refuseWhenLocked decides whether the editor opens.
    const bool locked = sales_doc_detail::isLocked(m_order, m_doc.status);
    // Named first: g++ 12 releases a conditional's temporary inside co_await twice.
    const std::optional<QString> refusal =
        locked ? std::optional<QString>(m_texts.lockedEdit) : std::nullopt;
    const bool refused =
        co_await refuseWhenLocked(m_texts.lockedTitle, refusal, QStringLiteral("OK"));
    if (refused || !self)
        co_return;
    const auto value = QVariant::fromValue(m_doc);
    const bool saved = co_await openEditor(m_texts.editRoute, value);
    // Reloads only after a reported save, because the editor was given a copy and m_doc would
    // still show the old values.
    if (self && saved && m_id)
        co_await load();
}

QCoro::Task<> SalesDocDetailScreen::deleteDocument() {
    if (!hasDocument())
        co_return;
    // The question and the deletion both use this copy, so they concern the same document even if
    // m_doc changes while a dialog is open.
    const SalesDoc doc = m_doc;
    QPointer<SalesDocDetailScreen> self(this);
    const bool locked = sales_doc_detail::isLocked(m_order, doc.status);
    // Named first: g++ 12 releases a conditional's temporary inside co_await twice.
    const std::optional<QString> refusal =
        locked ? std::optional<QString>(m_texts.lockedDelete) : std::nullopt;
    const bool refused =
        co_await refuseWhenLocked(m_texts.deleteTitle, refusal, QStringLiteral("Cancel"));
    if (refused || !self)
        co_return;
    // Copied out of m_deps so that the deletion lambda captures no pointer to the screen and does
    // not depend on its lifetime.
    const std::function<QCoro::Task<>(int)> remove = m_deps.remove;
    const std::optional<qint64> id = doc.id;
    // Named first: g++ 12 mishandles a lambda written inside co_await.
    std::function<QCoro::Task<>()> removing = [id, remove]() -> QCoro::Task<> {
        // Ids are 64-bit but remove takes an int, so the range is checked before the cast. An id
        // of 3000000000 exceeds INT_MAX (2147483647) and throws here instead of being narrowed to
        // another number.
        if (!id || *id <= 0 || *id > INT_MAX)
            throw AppError(QStringLiteral("This document has no valid id."));
        co_await remove(int(*id));
    };
    QCoro::Task<> asking = confirmAndDelete(
        m_texts.deleteTitle, sales_doc_detail::deleteQuestion(doc), std::move(removing));
    co_await std::move(asking);
}

QCoro::Task<> SalesDocDetailScreen::chooseTemplate() {
    QPointer<SalesDocDetailScreen> self(this);
    // The dialog is a child of the window and may be destroyed with it during the wait; the
    // QPointer then turns null and the coroutine ends without touching it.
    QPointer<TemplateChooserDialog> dialog = new TemplateChooserDialog(m_template, window());
    co_await awaitDialog(dialog);
    if (!dialog)
        co_return;
    // The choice is read before the dialog is deleted. It is empty when the dialog was dismissed,
    // and m_template then stays as it was.
    const std::optional<InvoiceTemplate> picked = dialog->picked();
    delete dialog.data();
    if (self && picked)
        m_template = *picked;
}

// ---- Documents -----------------------------------------------------------------------

QString SalesDocDetailScreen::pdfName() const {
    return sales_doc_detail::documentName(m_doc);
}

// Uses m_template as it stands at the call, so a newly picked layout takes effect with the next
// document rendered, without a reload.
QCoro::Task<QByteArray> SalesDocDetailScreen::renderPdf() {
    return InvoiceDocuments::salesDocPdf(m_doc, m_template, business());
}

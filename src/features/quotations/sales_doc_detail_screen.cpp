#include "features/quotations/sales_doc_detail_screen.h"

#include "core/config/preference_keys.h"
#include "core/models/invoice.h"
#include "core/models/json_fields.h"
#include "core/pdf/pdf_service.h"
#include "core/platform/preferences.h"
#include "core/providers/invoices_provider.h"
#include "core/repositories/sales_repository.h"
#include "core/services/auth_service.h"
#include "core/services/invoice_documents.h"
#include "core/utils/app_error.h"
#include "core/utils/error_utils.h"
#include "core/utils/rbac.h"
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

#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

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

QVariantList variantItems(const QList<QJsonObject>& items) {
    QVariantList out;
    for (const QJsonObject& item : items) out << item.toVariantMap();
    return out;
}

}  // namespace

SalesDocDetailScreen::SalesDocDetailScreen(bool order, QVariant argument, Deps deps,
                                           QWidget* parent)
    : QWidget(parent),
      m_order(order),
      m_texts(SalesDocDetailTexts::of(order)),
      m_deps(std::move(deps)) {
    setObjectName(order ? QStringLiteral("OrderDetailScreen")
                        : QStringLiteral("QuotationDetailScreen"));
    if (const auto id = route_args::documentId(argument))
        m_id = *id;
    SalesRepository& repo = SalesRepository::instance();
    if (!m_deps.load)
        m_deps.load = [&repo, order](QJsonValue id) {
            return order ? repo.getOrderDetail(id) : repo.getQuotationDetail(id);
        };
    if (!m_deps.convert)
        m_deps.convert = [&repo, order](QJsonValue id) {
            return order ? repo.convertOrder(id) : repo.convertQuotation(id);
        };
    if (!m_deps.remove)
        m_deps.remove = [&repo, order](int id) {
            return order ? repo.deleteSalesOrder(id) : repo.deleteQuotation(id);
        };
    AppStores* all = AppStores::current();
    if (!m_deps.invoices && all)
        m_deps.invoices = all->find<InvoicesProvider>();
    if (AuthService* auth = all ? all->find<AuthService>() : nullptr) {
        QPointer<AuthService> a(auth);
        if (!m_deps.role)
            m_deps.role = [a]() -> std::optional<QString> {
                return a ? a->role() : std::nullopt;
            };
        if (!m_deps.business)
            m_deps.business = [a]() -> std::optional<QJsonObject> {
                return a ? a->business() : std::nullopt;
            };
        connect(auth, &AuthService::changed, this, &SalesDocDetailScreen::rebuildActions);
    }

    m_body = new DetailBody;
    m_body->scrollArea()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_contentColumn = m_body->contentColumn();

    m_actions = new QWidget;
    m_actions->setObjectName(QStringLiteral("documentActions"));
    auto* actionRow = new QHBoxLayout(m_actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(2);

    m_scaffold =
        new AppScaffold(sales_doc_detail::title(order, QJsonObject()), m_body, {m_actions});
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);

    if (!m_id)
        m_errorText = m_texts.notFound;
    rebuild();
    if (m_id)
        runShowingErrors(this, [this] { return load(); });
}

QLabel* SalesDocDetailScreen::titleLabel() const {
    return m_scaffold->titleLabel();
}

SalesDocDetailScreen::BodyState SalesDocDetailScreen::bodyState() const {
    return BodyState(int(m_body->state()));
}

bool SalesDocDetailScreen::shown() const {
    return !m_loading && m_errorText.isEmpty();
}

QCoro::Task<> SalesDocDetailScreen::load() {
    if (!m_id)
        co_return;
    QPointer<SalesDocDetailScreen> self(this);
    m_loading = true;
    m_errorText.clear();
    rebuild();
    try {
        SalesDocDetail detail = co_await m_deps.load(*m_id);
        const QVariant key =
            Preferences::instance().value(QString(PreferenceKeys::invoiceTemplate));
        if (!self)
            co_return;
        m_detail = std::move(detail);
        m_template = sales_doc_detail::templateFromKey(key.isValid() ? key.toString()
                                                                     : QStringLiteral("classic"));
    } catch (...) {
        if (!self)
            co_return;
        m_errorText = friendlyError(std::current_exception());
    }
    m_loading = false;
    rebuild();
}

void SalesDocDetailScreen::setBusy(bool busy) {
    m_busy = busy;
    rebuildActions();
}

void SalesDocDetailScreen::rebuild() {
    const bool withRecord = shown() && !m_detail.record.isEmpty();
    titleLabel()->setText(translateUiText(
        sales_doc_detail::title(m_order, withRecord ? m_detail.record : QJsonObject())));
    rebuildActions();
    if (m_loading) {
        m_body->showLoading();
        return;
    }
    if (!m_errorText.isEmpty()) {
        std::function<void()> onRetry;
        if (m_id)
            onRetry = [this] {
                runShowingErrors(this, [this] { return load(); });
            };
        m_body->showError(m_errorText, std::move(onRetry));
        return;
    }
    rebuildBody();
    m_body->showContent();
}

void SalesDocDetailScreen::rebuildActions() {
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
    if (m_busy) {
        auto* spinner = new SpinnerRing(20, 2, AppTheme::current().appBarForeground, m_actions);
        spinner->setObjectName(QStringLiteral("documentBusy"));
        row->addWidget(spinner);
        return;
    }
    if (!shown() || m_detail.record.isEmpty())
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
        connect(b, &QToolButton::clicked, this, [this, run] { runShowingErrors(this, run); });
        row->addWidget(b);
    };
    add("previewPdf", "Preview PDF", Glyph::Eye, fg, [this] { return previewPdf(); });
    add("shareWhatsApp", "Share on WhatsApp", Glyph::Chat, fg,
        [this] { return shareOnWhatsApp(); });
    add("sharePdf", "Share PDF", Glyph::Share, fg, [this] { return buildPdf(true); });
    add("printPdf", "Print", Glyph::Printer, fg, [this] { return buildPdf(false); });
    add("chooseTemplate", "Choose Template", Glyph::Layers, fg,
        [this] { return chooseTemplate(); });
    const std::optional<QString> role = m_deps.role ? m_deps.role() : std::nullopt;
    if (Rbac::can(role, Permission::editInvoice))
        add("editDocument", "Edit", Glyph::Pencil, fg, [this] { return editDocument(); });
    if (Rbac::can(role, Permission::deleteInvoice))
        add("deleteDocument", "Delete", Glyph::Trash, AppTheme::tone(AppTheme::Tone::Danger),
            [this] { return deleteDocument(); });
}

void SalesDocDetailScreen::rebuildBody() {
    if (m_content) {
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_infoLabels.clear();
    m_totalLabels.clear();
    m_lineRows.clear();
    m_convertButton = nullptr;
    m_badge = nullptr;
    const QJsonObject& record = m_detail.record;
    using sales_doc_detail::text;

    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // Header: number and status, then the info rows.
    QFrame* header = ui::card(m_content);
    auto* hv = new QVBoxLayout(header);
    hv->setContentsMargins(16, 14, 16, 14);
    auto* top = new QHBoxLayout;
    QLabel* number = styled(text(record, m_texts.numberKey), header,
                            QStringLiteral("font-size: 18px; font-weight: bold;"));
    number->setObjectName(QStringLiteral("documentNumber"));
    top->addWidget(number, 1);
    const QString status = sales_doc_detail::status(record);
    const QColor c = ui::toneColor(sales_doc_detail::statusTone(m_order, status));
    m_badge = styled(status, header,
                     QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; "
                                    "padding: 3px 8px; font-size: 12px; font-weight: bold; }")
                         .arg(c.name(), ui::rgbaText(c, 0.15)));
    m_badge->setObjectName(QStringLiteral("statusBadge"));
    top->addWidget(m_badge, 0, Qt::AlignTop);
    hv->addLayout(top);
    const auto info = [&](const QString& label, const QString& value) {
        auto* r = new QHBoxLayout;
        QLabel* l = styled(label, header, muted() + QStringLiteral(" font-size: 12px;"));
        l->setFixedWidth(90);
        QLabel* v = styled(value, header, QStringLiteral("font-size: 13px; font-weight: 500;"));
        v->setWordWrap(true);
        r->addWidget(l, 0, Qt::AlignTop);
        r->addWidget(v, 1);
        hv->addLayout(r);
        m_infoLabels << qMakePair(QPointer<QLabel>(l), QPointer<QLabel>(v));
    };
    info(QStringLiteral("Customer"), sales_doc_detail::customer(record));
    info(QStringLiteral("Date"), text(record, QStringLiteral("date")));
    if (const QString extra = text(record, m_texts.extraDateKey); !extra.isEmpty())
        info(m_texts.extraDateLabel, extra);
    if (const QString notes = text(record, QStringLiteral("notes")); !notes.isEmpty())
        info(QStringLiteral("Notes"), notes);
    column->addWidget(header);

    // Items and totals.
    QFrame* lines = ui::card(m_content);
    auto* lv = new QVBoxLayout(lines);
    lv->setContentsMargins(16, 14, 16, 14);
    lv->addWidget(styled(QStringLiteral("Items"), lines, QStringLiteral("font-weight: bold;")));
    for (const QJsonObject& item : m_detail.items) {
        auto* rowWidget = new QWidget(lines);
        rowWidget->setObjectName(QStringLiteral("documentLine"));
        auto* v = new QVBoxLayout(rowWidget);
        v->setContentsMargins(0, 4, 0, 4);
        v->setSpacing(1);
        QLabel* name = styled(text(item, QStringLiteral("product_name")), rowWidget,
                              QStringLiteral("font-weight: 600;"));
        name->setWordWrap(true);
        v->addWidget(name);
        auto* r = new QHBoxLayout;
        r->addWidget(styled(sales_doc_detail::itemSubtitle(item), rowWidget,
                            muted() + QStringLiteral(" font-size: 12px;")),
                     1);
        r->addWidget(styled(sales_doc_detail::itemTotal(item), rowWidget,
                            QStringLiteral("font-weight: 600;")));
        v->addLayout(r);
        lv->addWidget(rowWidget);
        m_lineRows << rowWidget;
    }
    lv->addWidget(divider(lines));
    for (const sales_doc_detail::TotalRow& t : sales_doc_detail::totals(record)) {
        if (t.grand)
            lv->addWidget(divider(lines));
        auto* r = new QHBoxLayout;
        QLabel* label =
            styled(t.label, lines, t.grand ? QStringLiteral("font-weight: bold;") : muted());
        QLabel* value =
            styled(t.value, lines,
                   t.grand ? QStringLiteral("font-size: 15px; font-weight: bold; color: %1;")
                                 .arg(QColor::fromRgba(AppTheme::kAccent).name())
                           : QStringLiteral("font-size: 13px; font-weight: 500;"));
        r->addWidget(label, 1);
        r->addWidget(value);
        lv->addLayout(r);
        m_totalLabels << qMakePair(QPointer<QLabel>(label), QPointer<QLabel>(value));
    }
    column->addWidget(lines);

    if (sales_doc_detail::canConvert(m_order, status)) {
        m_convertButton = new QPushButton(m_content);
        m_convertButton->setObjectName(QStringLiteral("convertToInvoice"));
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
    column->addStretch(1);
    m_contentColumn->addWidget(m_content);
}

QToolButton* SalesDocDetailScreen::action(const QString& name) const {
    return m_actions->findChild<QToolButton*>(name, Qt::FindDirectChildrenOnly);
}

QStringList SalesDocDetailScreen::headerTexts() const {
    QStringList out;
    for (const auto& [label, value] : m_infoLabels)
        if (label && value)
            out << label->text() + QLatin1Char('|') + value->text();
    return out;
}

QStringList SalesDocDetailScreen::lineTexts() const {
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

QStringList SalesDocDetailScreen::totalsTexts() const {
    QStringList out;
    for (const auto& [label, value] : m_totalLabels)
        if (label && value)
            out << label->text() + QLatin1Char('|') + value->text();
    return out;
}

// ---- Conversion, edit, delete --------------------------------------------------------

QCoro::Task<> SalesDocDetailScreen::convertToInvoice() {
    if (m_converting || !shown() || m_detail.record.isEmpty())
        co_return;
    const QJsonValue id = m_detail.record.value(QStringLiteral("id"));
    QPointer<SalesDocDetailScreen> self(this);
    const bool yes =
        co_await askToConfirm(this, QStringLiteral("Convert to Invoice"), m_texts.convertQuestion,
                              QStringLiteral("Cancel"), QStringLiteral("Convert"));
    if (!yes || !self || m_converting)
        co_return;
    m_converting = true;
    rebuildBody();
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
        rebuildBody();
        showErrorSnackBar(self, failure);
        co_return;
    }
    if (!reply.success) {
        rebuildBody();
        MessageBar::show(self, reply.message.isEmpty() ? QStringLiteral("Failed") : reply.message,
                         QColor::fromRgba(MessageBar::kRed));
        co_return;
    }
    MessageBar::show(self, QStringLiteral("Invoice created!"),
                     QColor::fromRgba(MessageBar::kGreen));
    if (reply.invoice.isObject() && m_deps.invoices) {
        try {
            QJsonObject copy = reply.invoice.toObject();
            copy.insert(QStringLiteral("items"), QJsonArray());
            m_deps.invoices->setSelectedInvoice(Invoice::fromJson(copy));
        } catch (...) {
        }
    }
    QVariant argument;
    if (reply.invoiceId)
        argument = QVariant::fromValue(*reply.invoiceId);
    else if (reply.invoice.isObject())
        argument = QVariant::fromValue(reply.invoice.toObject());
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    const QCoro::Task<QVariant> replaced =
        nav->pushReplacement(QStringLiteral("/invoices/detail"), argument);
    Q_UNUSED(replaced);
}

QCoro::Task<> SalesDocDetailScreen::editDocument() {
    if (!shown() || m_detail.record.isEmpty())
        co_return;
    QPointer<SalesDocDetailScreen> self(this);
    if (sales_doc_detail::isLocked(m_order, sales_doc_detail::status(m_detail.record))) {
        co_await showNotice(this, m_texts.lockedTitle, m_texts.lockedEdit, QStringLiteral("OK"));
        co_return;
    }
    QJsonObject record = m_detail.record;
    QJsonArray items;
    for (const QJsonObject& item : m_detail.items) items.append(item);
    record.insert(QStringLiteral("items"), items);
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    const QVariant result = co_await nav->push(m_texts.editRoute, QVariant::fromValue(record));
    if (self && result.toBool() && m_id)
        co_await load();
}

QCoro::Task<> SalesDocDetailScreen::deleteDocument() {
    if (!shown() || m_detail.record.isEmpty())
        co_return;
    const QJsonObject record = m_detail.record;
    QPointer<SalesDocDetailScreen> self(this);
    if (sales_doc_detail::isLocked(m_order, sales_doc_detail::status(record))) {
        co_await showNotice(this, m_texts.deleteTitle, m_texts.lockedDelete,
                            QStringLiteral("Cancel"));
        co_return;
    }
    const bool yes = co_await askToConfirm(
        this, m_texts.deleteTitle, sales_doc_detail::deleteQuestion(m_order, record),
        QStringLiteral("Cancel"), QStringLiteral("Delete"), true);
    if (!yes || !self)
        co_return;
    std::exception_ptr failure;
    try {
        const auto id = readWholeNumber(jsonTextForm(record.value(QStringLiteral("id"))));
        if (!id)
            throw AppError(QStringLiteral("This document has no valid id."));
        co_await m_deps.remove(*id);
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

QCoro::Task<> SalesDocDetailScreen::chooseTemplate() {
    QPointer<SalesDocDetailScreen> self(this);
    QPointer<TemplateChooserDialog> dialog = new TemplateChooserDialog(m_template, window());
    co_await awaitDialog(dialog);
    if (!dialog)
        co_return;
    const std::optional<InvoiceTemplate> picked = dialog->picked();
    delete dialog.data();
    if (self && picked)
        m_template = *picked;
}

// ---- Documents -----------------------------------------------------------------------

QCoro::Task<QByteArray> SalesDocDetailScreen::renderPdf() {
    const QJsonObject record = m_detail.record;
    const QVariantList items = variantItems(m_detail.items);
    const InvoiceTemplate layout = m_template;
    const bool order = m_order;
    const std::optional<QJsonObject> business = m_deps.business ? m_deps.business() : std::nullopt;
    const QVariantMap withLogo = co_await InvoiceDocuments::businessWithLogo(business);
    const QVariantMap document = record.toVariantMap();
    if (order)
        co_return co_await PdfService::generateSalesOrder(withLogo, items, document, layout);
    co_return co_await PdfService::generateQuotation(withLogo, items, document, layout);
}

QCoro::Task<> SalesDocDetailScreen::previewPdf() {
    return documentJob(PdfAction::Preview);
}

QCoro::Task<> SalesDocDetailScreen::buildPdf(bool share) {
    return documentJob(share ? PdfAction::Share : PdfAction::Print);
}

QCoro::Task<> SalesDocDetailScreen::shareOnWhatsApp() {
    return documentJob(PdfAction::WhatsApp);
}

QCoro::Task<> SalesDocDetailScreen::documentJob(PdfAction action) {
    if (m_busy || !shown() || m_detail.record.isEmpty())
        co_return;
    std::function<QCoro::Task<QByteArray>()> render = [this] {
        return renderPdf();
    };
    std::function<void(bool)> busy = [this](bool on) {
        setBusy(on);
    };
    QCoro::Task<> job =
        runPdfAction(this, action, sales_doc_detail::documentName(m_order, m_detail.record),
                     std::move(render), std::move(busy));
    co_await std::move(job);
}

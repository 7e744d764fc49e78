#include "features/challans/note_detail_screen.h"

#include "core/models/json_fields.h"
#include "core/pdf/pdf_service.h"
#include "core/repositories/sales_repository.h"
#include "core/services/auth_service.h"
#include "core/services/invoice_documents.h"
#include "core/utils/app_error.h"
#include "core/utils/error_utils.h"
#include "core/utils/rbac.h"
#include "l10n/ui_text.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/routes/route_arguments.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/pdf_action.h"
#include "ui_base/widgets/pdf_preview_page.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

NoteDetailScreen::NoteDetailScreen(NoteKind kind, QVariant argument, Deps deps, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_texts(NoteTexts::of(kind)), m_deps(std::move(deps)) {
    setObjectName(kind == NoteKind::Challan ? QStringLiteral("DeliveryChallanDetailScreen")
                                            : QStringLiteral("CreditNoteDetailScreen"));
    // Read once; anything but a map leaves the note empty.
    if (const auto map = route_args::stringKeyedMap(argument))
        m_note = SimpleNote::fromJson(kind, *map);
    SalesRepository& repo = SalesRepository::instance();
    if (!m_deps.remove)
        m_deps.remove = [&repo, kind](int id) {
            return kind == NoteKind::Challan ? repo.deleteDeliveryChallan(id)
                                             : repo.deleteCreditNote(id);
        };
    AppStores* all = AppStores::current();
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
        connect(auth, &AuthService::changed, this, &NoteDetailScreen::rebuildActions);
    }

    using simple_note::text;
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    QFrame* card = ui::card(page);
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(16, 14, 16, 14);
    auto* top = new QHBoxLayout;
    QLabel* number = ui::plainLabel(m_note.number, card);
    number->setObjectName(QStringLiteral("noteNumber"));
    number->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    top->addWidget(number, 1);
    if (kind == NoteKind::Challan) {
        const QString status = m_note.status;
        const QColor c = ui::toneColor(simple_note::statusTone(status));
        m_headerRight = ui::plainLabel(status, card);
        m_headerRight->setStyleSheet(
            QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; "
                           "padding: 3px 8px; font-size: 12px; font-weight: bold; }")
                .arg(c.name(), ui::rgbaText(c, 0.15)));
    } else {
        m_headerRight = ui::plainLabel(simple_note::amountText(m_note), card);
        m_headerRight->setStyleSheet(
            QStringLiteral("color: %1; font-size: 16px; font-weight: bold;")
                .arg(AppTheme::tone(AppTheme::Tone::Warning).name()));
    }
    m_headerRight->setObjectName(QStringLiteral("headerRight"));
    top->addWidget(m_headerRight, 0, Qt::AlignTop);
    cv->addLayout(top);
    auto* line = new QFrame(card);
    line->setFrameShape(QFrame::HLine);
    AppTheme::setSurfaceRole(line, AppTheme::SurfaceRole::Divider);
    cv->addWidget(line);
    QList<QPair<QString, QString>> rows{{QStringLiteral("Customer"), m_note.customerName},
                                        {QStringLiteral("Date"), m_note.date}};
    rows += simple_note::detailLines(kind, m_note);
    for (const auto& [labelText, valueText] : rows) {
        auto* r = new QHBoxLayout;
        QLabel* l = ui::plainLabel(labelText, card);
        l->setFixedWidth(90);
        l->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;")
                             .arg(AppTheme::tone(AppTheme::Tone::Muted).name()));
        QLabel* v = ui::plainLabel(valueText, card);
        v->setWordWrap(true);
        v->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 500;"));
        r->addWidget(l, 0, Qt::AlignTop);
        r->addWidget(v, 1);
        cv->addLayout(r);
        m_info << qMakePair(l, v);
    }
    column->addWidget(card);
    column->addStretch(1);
    scroll->setWidget(page);

    m_actions = new QWidget;
    m_actions->setObjectName(QStringLiteral("noteActions"));
    auto* actionRow = new QHBoxLayout(m_actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(2);
    m_scaffold = new AppScaffold(m_texts.detailTitle, scroll, {m_actions});
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);
    rebuildActions();
}

QLabel* NoteDetailScreen::titleLabel() const {
    return m_scaffold->titleLabel();
}

QToolButton* NoteDetailScreen::action(const QString& name) const {
    return m_actions->findChild<QToolButton*>(name, Qt::FindDirectChildrenOnly);
}

QStringList NoteDetailScreen::infoTexts() const {
    QStringList out;
    for (const auto& [l, v] : m_info) out << l->text() + QLatin1Char('|') + v->text();
    return out;
}

void NoteDetailScreen::setBusy(bool busy) {
    m_busy = busy;
    rebuildActions();
}

void NoteDetailScreen::rebuildActions() {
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
    const std::optional<QString> role = m_deps.role ? m_deps.role() : std::nullopt;
    if (Rbac::can(role, Permission::deleteInvoice))
        add("deleteNote", "Delete", Glyph::Trash, AppTheme::tone(AppTheme::Tone::Danger),
            [this] { return deleteNote(); });
}

QCoro::Task<QByteArray> NoteDetailScreen::buildBytes() {
    const SimpleNote note = m_note;
    const NoteKind kind = m_kind;
    const NoteTexts texts = m_texts;
    const std::optional<QJsonObject> business = m_deps.business ? m_deps.business() : std::nullopt;
    const QVariantMap withLogo = co_await InvoiceDocuments::businessWithLogo(business);
    const QVariantMap party{{QStringLiteral("party_name"), note.customerName}};
    const QString date = note.date;
    const QString number = note.number;
    const QList<QPair<QString, QString>> rows = simple_note::pdfRows(kind, note);
    co_return co_await PdfService::generateSimpleDocument(withLogo, date, number, rows, party,
                                                          texts.pdfTitle);
}

QCoro::Task<> NoteDetailScreen::previewPdf() {
    return documentJob(PdfAction::Preview);
}

QCoro::Task<> NoteDetailScreen::buildPdf(bool share) {
    return documentJob(share ? PdfAction::Share : PdfAction::Print);
}

QCoro::Task<> NoteDetailScreen::shareOnWhatsApp() {
    return documentJob(PdfAction::WhatsApp);
}

QCoro::Task<> NoteDetailScreen::documentJob(PdfAction action) {
    if (m_busy)
        co_return;
    std::function<QCoro::Task<QByteArray>()> render = [this] {
        return buildBytes();
    };
    std::function<void(bool)> busy = [this](bool on) {
        setBusy(on);
    };
    QCoro::Task<> job = runPdfAction(this, action, simple_note::documentName(m_kind, m_note),
                                     std::move(render), std::move(busy));
    co_await std::move(job);
}

QCoro::Task<> NoteDetailScreen::deleteNote() {
    QPointer<NoteDetailScreen> self(this);
    const bool yes = co_await askToConfirm(
        this, m_texts.deleteTitle, simple_note::deleteQuestion(m_kind, m_note),
        QStringLiteral("Cancel"), QStringLiteral("Delete"), true);
    if (!yes || !self)
        co_return;
    std::exception_ptr failure;
    try {
        const auto id = readWholeNumber(m_note.id);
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

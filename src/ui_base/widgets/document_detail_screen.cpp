/*
 * Shows one business document: reads it, presents it as cards, and offers PDF, sharing, printing,
 * editing, deleting and payment. A loader set through setDocumentLoader runs in loadDocument, and
 * showLoadState then turns the shared flags (loading, error text, loaded) into a spinner, an error
 * or freshly built content. Content is thrown away and rebuilt on each showDocument, while the
 * card helpers record the labels they make so that headerTexts, lineTexts and totalsTexts can read
 * them back. The action row is rebuilt separately, whenever the state, the session or the busy
 * flag changes. Work that suspends runs as coroutines that must recheck that the screen still
 * exists before touching it.
 */
#include "ui_base/widgets/document_detail_screen.h"

#include "core/services/auth_service.h"
#include "core/utils/error_utils.h"
#include "core/utils/rbac.h"
#include "l10n/ui_text.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/button_text.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/detail_body.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/reload_on_return.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

// Either builds a full page inside an AppScaffold or, for a sheet, places the body alone. No read
// starts here; the loader has to be set and reloadDocument called afterwards.
DocumentDetailScreen::DocumentDetailScreen(DocumentDetailKind kind, DocumentSession session,
                                           QWidget* parent)
    : QWidget(parent), m_kind(std::move(kind)), m_session(std::move(session)) {
    AppStores* all = AppStores::current();
    if (AuthService* auth = all ? all->find<AuthService>() : nullptr) {
        QPointer<AuthService> a(auth);
        // A role or business callback supplied by the caller wins; AuthService only fills the
        // gaps. The callbacks hold a QPointer, so they answer nullopt once the service is gone.
        if (!m_session.role)
            m_session.role = [a]() -> std::optional<QString> {
                return a ? a->role() : std::nullopt;
            };
        if (!m_session.business)
            m_session.business = [a]() -> std::optional<QJsonObject> {
                return a ? a->business() : std::nullopt;
            };
        connect(auth, &AuthService::changed, this, [this] { onSessionChanged(); });
    }

    // A sheet does not reload on return; a page reads its document again through reloadDocument.
    if (!m_kind.sheet)
        ReloadOnReturn::install(this, [this] { reloadDocument(); });

    m_body = new DetailBody;
    m_body->scrollArea()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (!m_kind.scrollName.isEmpty())
        m_body->scrollArea()->setObjectName(m_kind.scrollName);

    // Created for sheets too, because rebuildActions uses its layout without checking the kind.
    m_actions = new QWidget;
    m_actions->setObjectName(m_kind.actionsName);
    auto* actionRow = new QHBoxLayout(m_actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(2);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // A sheet keeps the action row hidden as its own child and gets no scaffold, which is why
    // titleLabel has to cope with a missing one.
    if (m_kind.sheet) {
        m_actions->setParent(this);
        m_actions->hide();
        outer->addWidget(m_body);
        return;
    }
    m_scaffold = new AppScaffold(m_kind.title, m_body, {m_actions});
    outer->addWidget(m_scaffold);
}

DocumentDetailScreen::BodyState DocumentDetailScreen::bodyState() const {
    // The cast goes by number, so the enumerators of BodyState and of the body's own state must
    // keep the same values. Change both together.
    return BodyState(int(m_body->state()));
}

QLabel* DocumentDetailScreen::titleLabel() const {
    return m_scaffold ? m_scaffold->titleLabel() : nullptr;
}

QCoro::Task<QByteArray> DocumentDetailScreen::renderPdf() {
    // Yields an empty byte array at once; documentJob passes whatever this method returns on to
    // runPdfAction.
    co_return QByteArray();
}

ErrorView* DocumentDetailScreen::errorView() const {
    return m_body->errorView();
}

std::optional<QString> DocumentDetailScreen::role() const {
    // Asked afresh on each call, so a changed session is seen without any copy being refreshed
    // here.
    return m_session.role ? m_session.role() : std::nullopt;
}

std::optional<QJsonObject> DocumentDetailScreen::business() const {
    return m_session.business ? m_session.business() : std::nullopt;
}

void DocumentDetailScreen::onSessionChanged() {
    // Only the buttons are redone: addEditAndDelete checks role(), so a new role can add or remove
    // actions. The cards stay as they are.
    rebuildActions();
}

void DocumentDetailScreen::setTitle(const QString& title) {
    // Does nothing on a sheet, which has no title label.
    if (QLabel* label = titleLabel())
        label->setText(translateUiText(title));
}

void DocumentDetailScreen::setDocumentLoader(std::function<QCoro::Task<Apply>()> load,
                                             bool keepShown) {
    // Stores the loader without running it. With keepShown, a document that has already loaded
    // stays visible while it is read again, instead of giving way to the spinner.
    m_loader = std::move(load);
    m_keepShown = keepShown;
}

void DocumentDetailScreen::reloadDocument() {
    if (m_loader)
        runShowingErrors(this, [this] { return loadDocument(); });
}

void DocumentDetailScreen::failWithoutLoad(const QString& text) {
    // Dropping the loader first means showLoadState offers no retry, and a later reloadDocument
    // does nothing.
    m_loader = {};
    m_loadError = text;
    showLoadState();
}

// Runs the loader and shows its outcome. Reads may overlap: if read 1 is still waiting when read 2
// starts, m_reads is 2, so the reply or error of read 1 is dropped and read 2 alone ends the
// loading state.
QCoro::Task<> DocumentDetailScreen::loadDocument() {
    if (!m_loader)
        co_return;
    // The screen can be destroyed while the read is suspended; no member may be touched after the
    // await until this has been checked.
    QPointer<DocumentDetailScreen> self(this);
    const int read = ++m_reads;
    m_loading = true;
    m_loadError.clear();
    showLoadState();
    // The loader returns a function instead of changing the screen itself. It runs only after the
    // staleness check below, so an outdated reply never overwrites newer data.
    Apply apply;
    QString failure;
    try {
        // The local copy keeps the callable and its captures alive across the await, even if
        // setDocumentLoader or failWithoutLoad replaces m_loader meanwhile.
        const auto load = m_loader;
        apply = co_await load();
    } catch (...) {
        failure = friendlyError(std::current_exception());
    }
    // A newer read began meanwhile: its reply is the one to show.
    if (!self || read != m_reads)
        co_return;
    // An empty failure text stands for success. m_loaded is never set back after a failed reload,
    // so the screen still knows that it holds an earlier document.
    if (failure.isEmpty() && apply) {
        apply();
        m_loaded = true;
    }
    m_loadError = failure;
    m_loading = false;
    showLoadState();
}

// Picks the view in a fixed order: loading, then error, then document. An error from a reload
// therefore replaces a document that was already on show. The loadStateChanged hook runs before
// any view changes.
void DocumentDetailScreen::showLoadState() {
    loadStateChanged();
    // For a first read the spinner shows even with keepShown, as m_loaded is still false. On a
    // later read with keepShown control falls through to showDocument, which rebuilds the cards
    // from the present data, and again when the reply arrives.
    if (m_loading && !(m_keepShown && m_loaded)) {
        showLoading();
        return;
    }
    if (!m_loadError.isEmpty()) {
        // Stays empty without a loader, so showError receives no retry action.
        std::function<void()> retry;
        if (m_loader)
            retry = [this] {
                reloadDocument();
            };
        showFailed(m_loadError, std::move(retry));
        return;
    }
    if (m_loaded)
        showDocument();
}

void DocumentDetailScreen::showLoading() {
    // Whether buttons appear depends on hasDocument() and the busy flag, not on the loading state
    // itself.
    rebuildActions();
    m_body->showLoading();
}

void DocumentDetailScreen::showFailed(const QString& text, std::function<void()> retry) {
    rebuildActions();
    m_body->showError(text, std::move(retry));
}

// Replaces the whole content widget rather than updating it, so pointers to widgets from an
// earlier build must not be kept.
void DocumentDetailScreen::showDocument() {
    rebuildActions();
    // The old content leaves the layout at once but is deleted later, since the call may come from
    // a signal of a button inside it.
    if (m_content) {
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    // The record helpers append, so the lists must be emptied before buildContent; otherwise the
    // texts of the previous build's labels could be reported too. The badge pointer would likewise
    // refer to the discarded content.
    m_header.clear();
    m_lines.clear();
    m_totals.clear();
    m_badge = nullptr;
    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    buildContent(column);
    // Takes up the spare height, keeping the cards together at the top.
    column->addStretch(1);
    m_body->contentColumn()->addWidget(m_content);
    m_body->showContent();
}

void DocumentDetailScreen::setBusy(bool busy) {
    // Swaps the buttons for a spinner or back. The flag also makes documentJob refuse a second
    // job.
    m_busy = busy;
    rebuildActions();
}

void DocumentDetailScreen::rebuildActions() {
    QLayout* row = m_actions->layout();
    // The button being clicked may be among them: they go once its click is over.
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        // takeAt hands over the layout item, and deleting it does not delete its widget; that is
        // why the widget was dealt with separately above.
        delete item;
    }
    // The earlier spinner may be among the widgets just scheduled for deletion.
    m_spinner = nullptr;
    // Busy comes before the document check: the row then holds the spinner alone, and the
    // shortcuts go away with their buttons.
    if (m_busy) {
        m_spinner = new SpinnerRing(20, 2, AppTheme::current().appBarForeground, m_actions);
        m_spinner->setObjectName(QStringLiteral("documentBusy"));
        row->addWidget(m_spinner);
        return;
    }
    // Without a document, or on a sheet, the row stays empty and action() finds nothing.
    if (!hasDocument() || m_kind.sheet)
        return;
    // The first string becomes the object name that action() looks up, so renaming it breaks those
    // lookups. The second is the untranslated tip.
    QList<Action> actions{
        {"previewPdf", "Preview PDF", Glyph::Eye, [this] { return previewPdf(); }, false,
         DocumentKey::Preview},
        {"shareWhatsApp", "Share on WhatsApp", Glyph::Chat, [this] { return shareOnWhatsApp(); },
         false, DocumentKey::WhatsApp},
        {"sharePdf", "Share PDF", Glyph::Share, [this] { return buildPdf(true); }, false,
         DocumentKey::Share},
        {"printPdf", "Print", Glyph::Printer, [this] { return buildPdf(false); }, false,
         DocumentKey::Print},
    };
    actions += extraActions();
    const QColor fg = AppTheme::current().appBarForeground;
    for (const Action& a : std::as_const(actions)) {
        auto* b = new QToolButton(m_actions);
        b->setObjectName(QString::fromLatin1(a.name));
        // Must precede the tooltip step, which reads this name back for actions without a key.
        b->setAccessibleName(translateUiText(QString::fromLatin1(a.tip)));
        if (a.key)
            giveKey(b, *a.key, QString::fromLatin1(a.tip));
        else
            b->setToolTip(b->accessibleName());
        b->setIcon(
            glyphs::icon(a.glyph, a.danger ? AppTheme::tone(AppTheme::Tone::Danger) : fg, 22));
        b->setAutoRaise(true);
        // The callable is copied into the connection because the list of actions ends with this
        // call.
        connect(b, &QToolButton::clicked, this,
                [this, run = a.run] { runShowingErrors(this, run); });
        row->addWidget(b);
    }
}

QToolButton* DocumentDetailScreen::action(const QString& name) const {
    // Discarded buttons lose their parent in rebuildActions, so this never returns one that is
    // merely waiting to be deleted.
    return m_actions->findChild<QToolButton*>(name, Qt::FindDirectChildrenOnly);
}

// ---- cards ------------------------------------------------------------------------

QVBoxLayout* DocumentDetailScreen::addPartyCard(QVBoxLayout* column, const QString& party,
                                                const QStringList& lines, QWidget* badge) {
    QVBoxLayout* card = addCard(column);
    // addCard returns the layout; its parent widget is the card frame, which has to own the labels
    // made here.
    QWidget* frame = card->parentWidget();
    auto* top = new QHBoxLayout;
    auto* who = new QVBoxLayout;
    QLabel* name = titleText(party, frame);
    name->setObjectName(QStringLiteral("partyName"));
    name->setWordWrap(true);
    who->addWidget(name);
    recordHeader(name);
    for (const QString& line : lines) {
        // Empty lines get no label, so a missing phone number or address leaves no gap and no
        // entry in headerTexts.
        if (line.isEmpty())
            continue;
        QLabel* l = mutedText(line, frame);
        who->addWidget(l);
        recordHeader(l);
    }
    top->addLayout(who, 1);
    if (badge) {
        // The card takes ownership of the badge, which is then deleted along with the content.
        badge->setParent(frame);
        top->addWidget(badge, 0, Qt::AlignTop);
    }
    card->addLayout(top);
    card->addWidget(divider(frame));
    return card;
}

void DocumentDetailScreen::addFacts(QVBoxLayout* card, const QList<QPair<QString, QString>>& facts,
                                    bool record) {
    QWidget* frame = card->parentWidget();
    auto* row = new QHBoxLayout;
    for (const auto& [label, value] : facts) {
        auto* box = new QWidget(frame);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        QLabel* l = mutedText(label, box, 11);
        v->addWidget(l);
        QLabel* val = weightedText(value, box, QFont::Medium);
        val->setWordWrap(true);
        v->addWidget(val);
        row->addWidget(box, 1);
        if (record)
            recordHeader(l, val);
    }
    // Keeps columns a third wide when there are fewer than three facts: one fact has stretch 1
    // beside an empty 2, two facts leave an empty 1. Three or more share the full width.
    if (facts.size() < 3)
        row->addStretch(3 - int(facts.size()));
    card->addLayout(row);
}

QWidget* DocumentDetailScreen::addItemLine(QVBoxLayout* lines, const QString& name,
                                           const QString& product, const QString& subtitle,
                                           const QString& amount, const QList<QLabel*>& notes) {
    auto* row = new QWidget(lines->parentWidget());
    row->setObjectName(name);
    auto* r = new QHBoxLayout(row);
    r->setContentsMargins(0, 4, 0, 4);
    auto* left = new QVBoxLayout;
    left->setSpacing(1);
    QLabel* title = weightedText(product, row, QFont::Medium);
    title->setWordWrap(true);
    left->addWidget(title);
    left->addWidget(mutedText(subtitle, row, 12));
    for (QLabel* note : notes) {
        // Reparenting puts the notes after the subtitle and before the amount among the row's
        // children, the order in which lineTexts reads them.
        note->setParent(row);
        left->addWidget(note);
    }
    r->addLayout(left, 1);
    r->addWidget(weightedText(amount, row, QFont::DemiBold), 0, Qt::AlignTop);
    lines->addWidget(row);
    // Recorded as a whole row; lineTexts collects the labels from it later, so later text changes
    // are seen.
    recordLine(row);
    return row;
}

void DocumentDetailScreen::addTotalLine(QVBoxLayout* lines, const QString& label,
                                        const QString& value, bool bold,
                                        std::optional<AppTheme::Tone> tone) {
    QWidget* card = lines->parentWidget();
    auto* r = new QHBoxLayout;
    const QFont::Weight weight = bold ? QFont::Bold : QFont::Normal;
    QLabel* left = weightedText(label, card, weight);
    QLabel* right = weightedText(value, card, weight);
    // The tone colours the value only; the label keeps its normal colour.
    if (tone)
        AppTheme::setTextTone(right, *tone);
    r->addWidget(left, 1);
    r->addWidget(right);
    lines->addLayout(r);
    recordTotal(left, right);
}

QPushButton* DocumentDetailScreen::addPayButton(QVBoxLayout* column,
                                                std::function<QCoro::Task<>()> pay) {
    auto* button =
        new QPushButton(glyphs::icon(Glyph::Money, Qt::white, 18),
                        buttonText(QStringLiteral("Record Payment")), column->parentWidget());
    button->setObjectName(QStringLiteral("recordPayment"));
    giveKey(button, DocumentKey::RecordPayment, QStringLiteral("Record Payment"));
    AppTheme::setButtonTone(button, AppTheme::Tone::Success);
    // The button's connection owns the payment callable, so it lasts until the button goes with
    // the next content rebuild. Errors it throws go through runShowingErrors.
    connect(button, &QPushButton::clicked, this,
            [this, pay = std::move(pay)] { runShowingErrors(this, pay); });
    column->addWidget(button);
    return button;
}

// Returns the inner layout, not the frame. Other helpers get the frame back through
// parentWidget(), so the layout must stay installed directly on the card.
QVBoxLayout* DocumentDetailScreen::addCard(QVBoxLayout* column) {
    QFrame* card = ui::card(column->parentWidget());
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(16, 14, 16, 14);
    column->addWidget(card);
    return v;
}

// Adds an action only if it was given and the current role has its permission. For example, a role
// allowed to edit but not to delete gets Edit alone. Key and danger mark are set here on local
// copies, so callers need not set them.
void DocumentDetailScreen::addEditAndDelete(QList<Action>& actions, std::optional<Action> edit,
                                            std::optional<Action> remove, Permission editWith,
                                            Permission deleteWith) const {
    if (edit && Rbac::can(role(), editWith)) {
        edit->key = DocumentKey::Edit;
        actions << *edit;
    }
    if (remove && Rbac::can(role(), deleteWith)) {
        remove->danger = true;
        remove->key = DocumentKey::Delete;
        actions << *remove;
    }
}

// Keys the application's own shortcuts leave free (Ctrl+D opens the
// dashboard, Ctrl+Shift+letter creates): the usual Ctrl+P, Ctrl+E and
// Delete, Ctrl+R for a receipt, and Ctrl+Alt for the rest.
const QList<DocumentDetailScreen::KeyRow>& DocumentDetailScreen::keyRows() {
    // The one table from which buttons, tooltips and sayWhyNot take their keys, so a change here
    // reaches them all. A role should appear once, since keysOf returns the first match.
    static const QList<KeyRow> rows{
        {DocumentKey::RecordPayment, "Record Payment", QKeySequence(Qt::CTRL | Qt::Key_R)},
        {DocumentKey::CreditNote, "Sales Return / Credit Note",
         QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R)},
        {DocumentKey::Edit, "Edit", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {DocumentKey::Delete, "Delete (asks first)", QKeySequence(Qt::Key_Delete)},
        {DocumentKey::Print, "Print", QKeySequence(Qt::CTRL | Qt::Key_P)},
        {DocumentKey::Preview, "Preview PDF", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P)},
        {DocumentKey::Share, "Share PDF", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)},
        {DocumentKey::WhatsApp, "Share on WhatsApp", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_W)},
    };
    return rows;
}

QKeySequence DocumentDetailScreen::keysOf(DocumentKey role) {
    for (const KeyRow& row : keyRows())
        if (row.role == role)
            return row.keys;
    // A role without a row yields an empty sequence, which gives a button no shortcut.
    return {};
}

void DocumentDetailScreen::giveKey(QAbstractButton* button, DocumentKey role, const QString& tip) {
    const QKeySequence keys = keysOf(role);
    // Qt clears a button's shortcut when its text changes to one without a mnemonic, so set the
    // text before calling this.
    button->setShortcut(keys);
    button->setToolTip(QStringLiteral("%1 (%2)").arg(translateUiText(tip),
                                                     keys.toString(QKeySequence::NativeText)));
}

// Answers the key of an unavailable action with the reason. Use it only where no enabled button in
// the same window has that key: Qt treats two active holders as ambiguous and would not emit
// activated. The shortcut belongs to `holder` and ends with it.
void DocumentDetailScreen::sayWhyNot(QWidget* holder, DocumentKey role, const QString& why) {
    auto* key = new QShortcut(keysOf(role), holder);
    key->setContext(Qt::WindowShortcut);
    connect(key, &QShortcut::activated, this, [this, why] {
        MessageBar::show(this, translateUiText(why), QColor::fromRgba(MessageBar::kPlain));
    });
}

QVBoxLayout* DocumentDetailScreen::addHeadedCard(QVBoxLayout* column, QLabel* heading,
                                                 QWidget* right) {
    QVBoxLayout* card = addCard(column);
    auto* top = new QHBoxLayout;
    top->addWidget(heading, 1);
    top->addWidget(right, 0, Qt::AlignTop);
    card->addLayout(top);
    return card;
}

QVBoxLayout* DocumentDetailScreen::addItemsCard(QVBoxLayout* column) {
    QVBoxLayout* lines = addCard(column);
    // The heading is not recorded, so lineTexts lists the item rows alone.
    lines->addWidget(weightedText(QStringLiteral("Items"), lines->parentWidget(), QFont::Bold));
    return lines;
}

QLabel* DocumentDetailScreen::titleText(const QString& text, QWidget* parent) {
    QLabel* l = ui::plainLabel(text, parent);
    AppTheme::setFontSize(l, 18, QFont::Bold);
    return l;
}

QLabel* DocumentDetailScreen::badge(const QString& text, AppTheme::Tone tone, QWidget* parent,
                                    AppTheme::BadgeShape shape) {
    // Remembers the latest badge only; a second call in the same build replaces the pointer, not
    // the earlier label.
    m_badge = ui::plainLabel(text, parent);
    m_badge->setObjectName(QStringLiteral("statusBadge"));
    AppTheme::setBadge(m_badge, tone, shape);
    return m_badge;
}

QLabel* DocumentDetailScreen::mutedText(const QString& text, QWidget* parent, double px) {
    QLabel* l = ui::plainLabel(text, parent);
    AppTheme::setTextTone(l, AppTheme::Tone::Muted);
    // Zero or less leaves the label's font size as it is.
    if (px > 0)
        AppTheme::setFontSize(l, px);
    return l;
}

QLabel* DocumentDetailScreen::weightedText(const QString& text, QWidget* parent,
                                           QFont::Weight weight, double px) {
    QLabel* l = ui::plainLabel(text, parent);
    if (px > 0) {
        AppTheme::setFontSize(l, px, weight);
    } else {
        // Without a size, only the weight changes: the label's own font is copied, altered and set
        // back, which keeps its family and size.
        QFont f = l->font();
        f.setWeight(weight);
        l->setFont(f);
    }
    return l;
}

QFrame* DocumentDetailScreen::divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    AppTheme::setSurfaceRole(line, AppTheme::SurfaceRole::Divider);
    return line;
}

void DocumentDetailScreen::addInfoRow(QVBoxLayout* into, const QString& label,
                                      const QString& value) {
    QWidget* parent = into->parentWidget();
    auto* r = new QHBoxLayout;
    QLabel* l = mutedText(label, parent, 12);
    // A fixed label width lines up the values of successive rows.
    l->setFixedWidth(90);
    QLabel* v = weightedText(value, parent, QFont::Medium, 13);
    v->setWordWrap(true);
    r->addWidget(l, 0, Qt::AlignTop);
    r->addWidget(v, 1);
    into->addLayout(r);
    recordHeader(l, v);
}

void DocumentDetailScreen::recordHeader(QLabel* line, QLabel* value) {
    // QPointers turn null when a label is deleted, so the readers below can skip it. A null value
    // marks a header line made of a single label.
    m_header << qMakePair(QPointer<QLabel>(line), QPointer<QLabel>(value));
}

void DocumentDetailScreen::recordLine(QWidget* row) {
    m_lines << row;
}

void DocumentDetailScreen::recordTotal(QLabel* label, QLabel* value) {
    m_totals << qMakePair(QPointer<QLabel>(label), QPointer<QLabel>(value));
}

// Reads the labels in the order they were recorded. A pair such as "Date" and "1 May" gives
// "Date|1 May"; a single label gives just its text.
QStringList DocumentDetailScreen::headerTexts() const {
    QStringList out;
    for (const auto& [line, value] : m_header) {
        if (!line)
            continue;
        out << (value ? line->text() + QLatin1Char('|') + value->text() : line->text());
    }
    return out;
}

QStringList DocumentDetailScreen::lineTexts() const {
    QStringList out;
    for (const QPointer<QWidget>& row : m_lines) {
        if (!row)
            continue;
        QStringList parts;
        // Includes nested labels, in child order. A row from addItemLine reads product, subtitle,
        // notes, amount, as in "Pen|2 x 10|20".
        for (QLabel* l : row->findChildren<QLabel*>()) parts << l->text();
        out << parts.join(QLatin1Char('|'));
    }
    return out;
}

QStringList DocumentDetailScreen::totalsTexts() const {
    QStringList out;
    for (const auto& [label, value] : m_totals)
        if (label && value)
            out << label->text() + QLatin1Char('|') + value->text();
    return out;
}

// ---- documents --------------------------------------------------------------------

QCoro::Task<> DocumentDetailScreen::previewPdf() {
    return documentJob(PdfAction::Preview);
}

QCoro::Task<> DocumentDetailScreen::buildPdf(bool share) {
    return documentJob(share ? PdfAction::Share : PdfAction::Print);
}

QCoro::Task<> DocumentDetailScreen::shareOnWhatsApp() {
    return documentJob(PdfAction::WhatsApp);
}

QCoro::Task<> DocumentDetailScreen::documentJob(PdfAction action) {
    // All four PDF actions pass through here, so one running job blocks the others, and none
    // starts without a document.
    if (m_busy || !hasDocument())
        co_return;
    std::function<QCoro::Task<QByteArray>()> render = [this] {
        return renderPdf();
    };
    // Lets runPdfAction switch the spinner through setBusy. Both callbacks capture the screen
    // itself, not a guarded pointer.
    std::function<void(bool)> busy = [this](bool on) {
        setBusy(on);
    };
    QCoro::Task<> job = runPdfAction(this, action, pdfName(), std::move(render), std::move(busy));
    co_await std::move(job);
}

// ---- flows ------------------------------------------------------------------------

QCoro::Task<bool> DocumentDetailScreen::refuseWhenLocked(QString title,
                                                         std::optional<QString> locked,
                                                         QString button) {
    // True means the action was refused and the caller must stop; false means it may go on. The
    // text in `locked` is the reason shown, and the notice is awaited before returning.
    if (!locked)
        co_return false;
    co_await showNotice(this, title, *locked, button);
    co_return true;
}

// Asks, deletes, then leaves the screen. Arguments are taken by value because a coroutine outlives
// the call that started it; `remove` in particular must live until its task ends.
QCoro::Task<> DocumentDetailScreen::confirmAndDelete(QString title, QString question,
                                                     std::function<QCoro::Task<>()> remove) {
    QPointer<DocumentDetailScreen> self(this);
    const bool yes = co_await askToConfirm(this, title, question, QStringLiteral("Cancel"),
                                           QStringLiteral("Delete"), true);
    // The screen may have gone while the question was open; in that case nothing is deleted, even
    // after a yes.
    if (!yes || !self)
        co_return;
    std::exception_ptr failure;
    try {
        QCoro::Task<> removing = remove();
        co_await std::move(removing);
    } catch (...) {
        // Kept for later so that the check for a living screen comes before the error is shown.
        // After a failure the screen stays open.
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

// Opens another route and waits for its result. True needs both a result that converts to true and
// a screen that still exists, so a caller may touch the screen after true but not after false
// without its own check.
QCoro::Task<bool> DocumentDetailScreen::openEditor(QString route, QVariant argument) {
    QPointer<DocumentDetailScreen> self(this);
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return false;
    const QVariant result = co_await nav->push(route, argument);
    co_return self&& result.toBool();
}

#pragma once

#include "core/utils/rbac.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/pdf_action.h"

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QJsonObject>
#include <QKeySequence>
#include <QLabel>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class AppScaffold;
class QAbstractButton;
class DetailBody;
class ErrorView;
class QFrame;
class QPushButton;
class QLabel;
class QToolButton;
class QVBoxLayout;

// The actions every document page may have, each with one key on every
// kind of page.
enum class DocumentKey { RecordPayment, CreditNote, Edit, Delete, Print, Preview, Share, WhatsApp };

// Who is signed in, as the document screens read it. Members left empty are
// taken from the application's session.
struct DocumentSession {
    std::function<std::optional<QString>()> role;
    std::function<std::optional<QJsonObject>()> business;
};

// What one kind of detail screen is called and named.
struct DocumentDetailKind {
    QString title;        // the app bar's until the document is shown
    QString actionsName;  // the object name of the app bar's action row
    QString scrollName;   // the body's scroll area; empty: none given
    // Shown in a sheet over a list that has its own buttons: the body alone,
    // without the app bar and its actions, and no reload when the sheet
    // comes back into view (the sheet refreshes itself).
    bool sheet = false;
};

// The detail of one saved document: the scaffold with its actions in the app
// bar, the body that shows a spinner while the document loads, an error with
// Retry when it cannot be shown, and the document's cards; the PDF actions
// (preview, WhatsApp, share, print) with a spinner in their place while one
// runs; delete and edit with the locks of a document that may not change.
// What differs per kind is the kind description, the cards, the PDF and the
// extra actions.
class DocumentDetailScreen : public QWidget {
    Q_OBJECT
public:
    enum class BodyState { Loading, Failed, Shown };
    BodyState bodyState() const;
    bool isBusy() const { return m_busy; }

    // What a person sees, for tests: the app-bar action with that object
    // name ("previewPdf", "shareWhatsApp", "sharePdf", "printPdf", and the
    // kind's own), or null when it is not shown.
    QToolButton* action(const QString& name) const;
    QWidget* busyIndicator() const { return m_spinner; }
    // Null in a sheet, which has no app bar.
    QLabel* titleLabel() const;
    ErrorView* errorView() const;
    QLabel* statusBadge() const { return m_badge; }
    // The header lines ("Label|value" for a labelled one), the lines
    // ("name|subtitle|…") and the totals ("Label|value") as shown.
    QStringList headerTexts() const;
    QStringList lineTexts() const;
    QStringList totalsTexts() const;

    // The keys of the document actions with their English labels, in the
    // order the shortcuts help lists them.
    struct KeyRow {
        DocumentKey role;
        const char* label;
        QKeySequence keys;
    };
    static const QList<KeyRow>& keyRows();
    static QKeySequence keysOf(DocumentKey role);
    // Gives `button` the key of `role` and says it in its tip after `tip`
    // (English, shown translated): "Print (Ctrl+P)".
    static void giveKey(QAbstractButton* button, DocumentKey role, const QString& tip);
    // The key of `role` on a page that does not offer it in the state shown
    // (a payment on a paid invoice): it says `why` (English, shown
    // translated) instead of doing nothing. Lives as long as `holder`.
    void sayWhyNot(QWidget* holder, DocumentKey role, const QString& why);

    // The PDF actions.
    QCoro::Task<> previewPdf();
    QCoro::Task<> buildPdf(bool share);
    QCoro::Task<> shareOnWhatsApp();

protected:
    DocumentDetailScreen(DocumentDetailKind kind, DocumentSession session, QWidget* parent);

    // One action of the app bar after the PDF ones.
    struct Action {
        const char* name;
        const char* tip;
        Glyph glyph;
        std::function<QCoro::Task<>()> run;
        bool danger = false;
        std::optional<DocumentKey> key;  // its key, when it has one
    };

    // Appends `edit` for a role that may edit documents and `remove` (drawn
    // as dangerous) for one that may delete them; an empty one is left out.
    // Sales documents by default; purchase documents pass their permissions.
    // Both get their keys (Delete asks before it deletes, as a click does).
    void addEditAndDelete(QList<Action>& actions, std::optional<Action> edit,
                          std::optional<Action> remove,
                          Permission editWith = Permission::editInvoice,
                          Permission deleteWith = Permission::deleteInvoice) const;

    // --- the kind's hooks ---
    // Whether a document is shown (else no action is offered).
    virtual bool hasDocument() const = 0;
    // The PDF's file name and bytes; a sheet has no PDF.
    virtual QString pdfName() const { return {}; }
    virtual QCoro::Task<QByteArray> renderPdf();
    // The actions after the PDF ones, already narrowed to the user's role.
    virtual QList<Action> extraActions() { return {}; }
    // The document's cards, into the body's column.
    virtual void buildContent(QVBoxLayout* column) = 0;
    // The session changed (another user or business): the actions by default.
    virtual void onSessionChanged();
    // Reads the document again from the server. Run when the page comes
    // back into view after a write elsewhere (a receipt, a return) may have
    // changed it; by default the document loader's read, and nothing for a
    // kind shown from its route argument alone.
    virtual void reloadDocument();

    // --- the document from the server ---
    // What a finished read hands back: the change that takes the document.
    using Apply = std::function<void()>;
    // The kind's read of its document. While `keepShown`, a reload keeps the
    // document in view until its reply (else the spinner shows). The latest
    // read wins; a failure shows with Retry; reloadDocument() reads again.
    void setDocumentLoader(std::function<QCoro::Task<Apply>()> load, bool keepShown = true);
    // Reads the document; without a loader, nothing.
    QCoro::Task<> loadDocument();
    // No document can be read (the route named none): `text`, without Retry.
    void failWithoutLoad(const QString& text);
    bool isDocumentLoaded() const { return m_loaded; }
    bool isLoadingDocument() const { return m_loading; }
    const QString& loadError() const { return m_loadError; }
    // Shows what the read's state calls for.
    void showLoadState();
    // Before the read's state is shown: a title that follows it.
    virtual void loadStateChanged() {}

    // --- states ---
    void showLoading();
    void showFailed(const QString& text, std::function<void()> retry = {});
    // Builds the cards again and shows them.
    void showDocument();
    void setTitle(const QString& title);
    void rebuildActions();
    void setBusy(bool busy);
    std::optional<QString> role() const;
    std::optional<QJsonObject> business() const;

    // --- the cards ---
    // A card in `column` with the usual insets; its layout.
    QVBoxLayout* addCard(QVBoxLayout* column);
    // A card headed by `heading` with `right` (a status badge, an amount) at
    // its top right; the card's layout.
    QVBoxLayout* addHeadedCard(QVBoxLayout* column, QLabel* heading, QWidget* right);
    // The card the document opens with: the party's name (large, bold) over
    // its lines in grey (empty ones left out), `badge` at its top right and a
    // divider under them, all recorded as header lines; the card's layout,
    // for the document's facts below.
    QVBoxLayout* addPartyCard(QVBoxLayout* column, const QString& party, const QStringList& lines,
                              QWidget* badge);
    // A row of facts, each a small grey label over its value, in columns of
    // three; recorded as header lines when `record` is set.
    void addFacts(QVBoxLayout* card, const QList<QPair<QString, QString>>& facts, bool record);
    // A line of the items card: the product (medium, wrapping) over its grey
    // subtitle, `notes` in smaller grey under them, and the amount at the
    // right; recorded as a line. Answers the row.
    QWidget* addItemLine(QVBoxLayout* lines, const QString& name, const QString& product,
                         const QString& subtitle, const QString& amount,
                         const QList<QLabel*>& notes = {});
    // A totals row under the lines: the label at the left, the value at the
    // right, both bold for a grand total, the value toned; recorded as a total.
    void addTotalLine(QVBoxLayout* lines, const QString& label, const QString& value, bool bold,
                      std::optional<AppTheme::Tone> tone);
    // The green "Record Payment" button (with its key) under the cards,
    // running `pay`.
    QPushButton* addPayButton(QVBoxLayout* column, std::function<QCoro::Task<>()> pay);
    // The card of the document's lines under its "Items" heading; its layout.
    QVBoxLayout* addItemsCard(QVBoxLayout* column);
    // The document's heading (its number or party), large and bold.
    QLabel* titleText(const QString& text, QWidget* parent);
    // The status badge at the card's top right; recorded as statusBadge().
    QLabel* badge(const QString& text, AppTheme::Tone tone, QWidget* parent,
                  AppTheme::BadgeShape shape = AppTheme::BadgeShape::Pill);
    // A text in the muted tone at `px` (0: the default size).
    static QLabel* mutedText(const QString& text, QWidget* parent, double px = 0);
    static QLabel* weightedText(const QString& text, QWidget* parent, QFont::Weight weight,
                                double px = 0);
    static QFrame* divider(QWidget* parent);
    // "Label" in a fixed muted column, the value beside it, wrapping.
    void addInfoRow(QVBoxLayout* into, const QString& label, const QString& value);
    // Header lines, lines and totals as headerTexts(), lineTexts() and
    // totalsTexts() report them.
    void recordHeader(QLabel* line, QLabel* value = nullptr);
    void recordLine(QWidget* row);
    void recordTotal(QLabel* label, QLabel* value);

    // --- flows ---
    // The lock notice when `locked` is set (with `button`); true when locked.
    QCoro::Task<bool> refuseWhenLocked(QString title, std::optional<QString> locked,
                                       QString button);
    // Asks `question` under `title`, deletes through `remove` and leaves the
    // screen (its pusher gets true); a failure stays in a snack bar.
    QCoro::Task<> confirmAndDelete(QString title, QString question,
                                   std::function<QCoro::Task<>()> remove);
    // Opens the entry form on `route` with `argument`; true when it saved.
    QCoro::Task<bool> openEditor(QString route, QVariant argument);

private:
    QCoro::Task<> documentJob(PdfAction action);

    DocumentDetailKind m_kind;
    DocumentSession m_session;
    bool m_busy = false;
    std::function<QCoro::Task<Apply>()> m_loader;
    bool m_keepShown = true;
    bool m_loading = false;
    bool m_loaded = false;
    QString m_loadError;
    int m_reads = 0;

    AppScaffold* m_scaffold = nullptr;
    QWidget* m_actions = nullptr;
    QPointer<QWidget> m_spinner;
    DetailBody* m_body = nullptr;
    QWidget* m_content = nullptr;
    QPointer<QLabel> m_badge;
    QList<QPair<QPointer<QLabel>, QPointer<QLabel>>> m_header;
    QList<QPointer<QWidget>> m_lines;
    QList<QPair<QPointer<QLabel>, QPointer<QLabel>>> m_totals;
};

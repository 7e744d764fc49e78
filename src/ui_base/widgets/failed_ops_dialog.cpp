/*
 * Lists changes that could not be sent to the server and lets the user retry or discard each one.
 * The work goes through three functions in m_source, so the dialog does not depend directly on
 * where the operations are kept. The constructor calls load(), which stores the operations,
 * rebuilds the rows with fillList() and lets showState() pick the page and height. A row's button
 * runs retry() or discard(), and both end by loading again, so the list follows the source rather
 * than being edited in place. The coroutines check a QPointer after each wait, because the dialog
 * may be closed meanwhile.
 */
#include "ui_base/widgets/failed_ops_dialog.h"

#include "ui_base/widgets/spinner_ring.h"

#include "ui_base/theme/app_theme.h"
#include "core/transport/connectivity_service.h"
#include "core/utils/error_utils.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "l10n/ui_text.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

QString uiText(const char* english) {
    return translateUiText(QString::fromUtf8(english));
}

// Missing and null values both become an empty string, so callers need to test for emptiness
// alone.
QString textOf(const QVariant& v) {
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

}  // namespace

FailedOpsDialog::Source FailedOpsDialog::Source::connectivity() {
    return {
        [] { return ConnectivityService::instance().getFailedOps(); },
        [](QString id) { return ConnectivityService::instance().retryFailedOp(std::move(id)); },
        [](QString id) { return ConnectivityService::instance().discardFailedOp(std::move(id)); },
    };
}

// Finds a readable name for an operation: first the "action" in the path's query, then the one in
// the JSON body, else method and path. "/items?action=mark_as_paid" gives "Mark as paid"; a POST
// to "/items" with no action gives "POST /items".
QString FailedOpsDialog::describe(const QVariantMap& op) {
    const QString path = textOf(op.value(QStringLiteral("path")));
    std::optional<QString> action;
    const QUrl url(path, QUrl::StrictMode);
    if (url.isValid()) {
        const QUrlQuery query(url);
        // An action that is present but empty, as in "?action=", still counts as found: the body
        // is not consulted and the method and path are shown.
        if (query.hasQueryItem(QStringLiteral("action")))
            action = query.queryItemValue(QStringLiteral("action"), QUrl::FullyDecoded);
    }
    if (!action) {
        const QVariant body = op.value(QStringLiteral("body"));
        // A missing body is read as an empty object, which has no action. Text that is not valid
        // JSON ends the same way, because the parsed document is then not an object.
        const QString bodyText =
            body.isValid() && !body.isNull() ? body.toString() : QStringLiteral("{}");
        const QJsonDocument doc = QJsonDocument::fromJson(bodyText.toUtf8());
        if (doc.isObject() && doc.object().contains(QStringLiteral("action"))) {
            const QJsonValue v = doc.object().value(QStringLiteral("action"));
            // A value that is not a string is converted, so a number 5 is shown as "5".
            action = v.isString() ? v.toString() : v.toVariant().toString();
        }
    }
    if (!action || action->isEmpty())
        return textOf(op.value(QStringLiteral("method"))) + QLatin1Char(' ') + path;
    QString words = action->replace(QLatin1Char('_'), QLatin1Char(' '));
    // Indexing is valid because the empty action has already returned above.
    words[0] = words[0].toUpper();
    return words;
}

// Turns milliseconds since 1970 into local day/month/year and time: "1700000000000" gives
// "14/11/2023 22:13" where local time is UTC. Text that is not a whole number gives an empty
// string.
QString FailedOpsDialog::when(const QVariant& createdAt) {
    bool ok = false;
    const qint64 ms = textOf(createdAt).trimmed().toLongLong(&ok);
    if (!ok)
        return {};
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
    if (!at.isValid())
        return {};
    const QDate d = at.date();
    const QTime t = at.time();
    const auto two = [](int n) {
        // Pads to two digits, so 7 becomes "07" and 12 stays "12".
        return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    };
    return two(d.day()) + QLatin1Char('/') + two(d.month()) + QLatin1Char('/') +
           QString::number(d.year()) + QLatin1Char(' ') + two(t.hour()) + QLatin1Char(':') +
           two(t.minute());
}

FailedOpsDialog::FailedOpsDialog(QWidget* parent, Source source)
    : QDialog(parent), m_source(std::move(source)) {
    setObjectName(QStringLiteral("FailedOpsDialog"));
    setWindowTitle(uiText("Sync issues"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 12);
    column->setSpacing(8);
    auto* title = new QLabel(uiText("Sync issues"), this);
    title->setTextFormat(Qt::PlainText);
    AppTheme::setTextStyle(title, AppTheme::TextStyle::DialogTitle);
    column->addWidget(title);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("failedOpsError"));
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(
        QStringLiteral("color: %1;").arg(QColor::fromRgba(AppTheme::kError).name()));
    m_errorLabel->hide();
    column->addWidget(m_errorLabel);

    // showState() selects these pages by number, so the order of the addWidget() calls must stay
    // loading, empty, list.
    m_pages = new QStackedWidget(this);
    m_pages->setFixedWidth(480);
    // 0: spinner in an 80 px box.
    auto* loading = new QWidget(m_pages);
    loading->setFixedHeight(80);
    auto* loadingRow = new QHBoxLayout(loading);
    auto* spinner = new SpinnerRing(32, 3, QColor::fromRgba(AppTheme::kAccent), loading);
    spinner->setSpinning(true);
    loadingRow->addWidget(spinner, 0, Qt::AlignCenter);
    m_pages->addWidget(loading);
    // 1: nothing left.
    auto* empty = new QWidget(m_pages);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(0, 16, 0, 16);
    auto* emptyLabel = new QLabel(uiText("Nothing to sync"), empty);
    emptyLabel->setObjectName(QStringLiteral("nothingToSync"));
    emptyColumn->addWidget(emptyLabel);
    m_pages->addWidget(empty);
    // 2: the list, at most 320 px high.
    auto* scroll = new QScrollArea(m_pages);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(320);
    m_listHolder = new QWidget(scroll);
    m_listColumn = new QVBoxLayout(m_listHolder);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(0);
    scroll->setWidget(m_listHolder);
    m_pages->addWidget(scroll);
    column->addWidget(m_pages);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(uiText("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    AppTheme::setButtonVariant(close, AppTheme::ButtonVariant::Text);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    column->addLayout(buttons);

    showState();
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
    // being awaited. load() catches a failing source itself, so the error ends up in the dialog.
    load();
}

// Brings the widgets in line with m_error, m_loading and m_ops. It has to be called after any of
// them changes, and after fillList(), since the list's height is measured from the rows.
void FailedOpsDialog::showState() {
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    if (m_loading)
        m_pages->setCurrentIndex(0);
    else
        m_pages->setCurrentIndex(m_ops.isEmpty() ? 1 : 2);
    // A stacked widget otherwise asks for the room of its largest page, which would leave the
    // spinner or the empty text in too tall a box.
    m_pages->setFixedHeight(m_pages->currentWidget()->sizeHint().height());
    // The scroll area's own hint need not match its content, so the rows are measured instead:
    // rows totalling 150 px give a height of 150, and 500 px are cut to 320 and scroll.
    if (!m_loading && !m_ops.isEmpty())
        m_pages->setFixedHeight(qMin(320, m_listHolder->sizeHint().height()));
    adjustSize();
}

// Rebuilds the rows from m_ops, from scratch each time.
void FailedOpsDialog::fillList() {
    while (QLayoutItem* item = m_listColumn->takeAt(0)) {
        // Deleted later rather than now, because a rebuild can happen inside the click of a button
        // in one of these rows. Being out of the layout already, the old rows no longer count
        // towards the holder's size hint.
        if (QWidget* w = item->widget())
            w->deleteLater();
        // takeAt() hands over the layout item, and deleting it does not delete the widget it
        // wraps.
        delete item;
    }
    const QColor muted = QColor::fromRgba(AppTheme::kMutedText);
    for (int i = 0; i < m_ops.size(); ++i) {
        const QVariantMap& op = m_ops[i];
        // Dividers go between rows, not above the first: three operations get two.
        if (i > 0) {
            auto* divider = new QFrame(m_listHolder);
            AppTheme::setSurfaceRole(divider, AppTheme::SurfaceRole::Divider);
            m_listColumn->addWidget(divider);
        }
        const QString id = textOf(op.value(QStringLiteral("id")));
        auto* row = new QWidget(m_listHolder);
        row->setObjectName(QStringLiteral("failedOpRow"));
        row->setProperty("opId", id);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(4, 6, 0, 6);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = new QLabel(describe(op), row);
        title->setObjectName(QStringLiteral("opTitle"));
        title->setTextFormat(Qt::PlainText);
        AppTheme::setFontSize(title, 13, QFont::DemiBold);
        texts->addWidget(title);
        const QString lastError = textOf(op.value(QStringLiteral("last_error")));
        const QString second =
            lastError.isEmpty()
                ? uiText("This change couldn't be saved and stopped retrying automatically.")
                : QStringLiteral("Server said: ") + lastError;
        auto* subtitle = new QLabel(QStringLiteral("Made offline ") +
                                        when(op.value(QStringLiteral("created_at"))) +
                                        QLatin1Char('\n') + second,
                                    row);
        subtitle->setObjectName(QStringLiteral("opSubtitle"));
        subtitle->setTextFormat(Qt::PlainText);  // the server's words, never markup
        subtitle->setWordWrap(true);
        subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(muted.name()));
        AppTheme::setFontSize(subtitle, 11);
        texts->addWidget(subtitle);
        layout->addLayout(texts, 1);
        auto* retryButton = new QPushButton(uiText("Retry"), row);
        retryButton->setObjectName(QStringLiteral("retryButton"));
        AppTheme::setButtonVariant(retryButton, AppTheme::ButtonVariant::Text);
        auto* discardButton = new QPushButton(uiText("Discard"), row);
        discardButton->setObjectName(QStringLiteral("discardButton"));
        AppTheme::setButtonVariant(discardButton, AppTheme::ButtonVariant::Text);
        layout->addWidget(retryButton);
        layout->addWidget(discardButton);
        // The id is captured by value, because the next load replaces m_ops and with it the
        // operation this row was built from.
        connect(retryButton, &QPushButton::clicked, this, [this, id] { runRetry(id); });
        connect(discardButton, &QPushButton::clicked, this, [this, id] { runDiscard(id); });
        m_listColumn->addWidget(row);
    }
}

// Fetches the operations and shows the result. On failure m_ops keeps the previous list and the
// error appears above it. On success m_error is left alone, which is why retry() and discard()
// clear it beforehand.
QCoro::Task<> FailedOpsDialog::load() {
    QPointer<FailedOpsDialog> self(this);
    QList<QVariantMap> ops;
    QString error;
    bool failed = false;
    try {
        // The result goes into a local first; members may be written only after the check that the
        // dialog still exists.
        ops = co_await m_source.load();
    } catch (...) {
        failed = true;
        error = friendlyError(std::current_exception());
    }
    if (!self)
        co_return;
    if (failed)
        m_error = error;
    else
        m_ops = ops;
    m_loading = false;
    fillList();
    showState();
}

// Shows the spinner while the source retries the operation, then reloads whether or not that
// worked, because a failed attempt may also have changed what is stored.
QCoro::Task<> FailedOpsDialog::retry(QString id) {
    QPointer<FailedOpsDialog> self(this);
    m_loading = true;
    m_error.clear();
    showState();
    QString error;
    try {
        co_await m_source.retry(id);
    } catch (...) {
        error = friendlyError(std::current_exception());
    }
    if (!self)
        co_return;
    co_await load();
    // A retry that fails stops the spinner and says why, over the list as it now stands.
    if (self && !error.isEmpty()) {
        // Set after load(), so the reason for the failed retry replaces any error from the reload;
        // the second showState() makes it visible and adjusts the height.
        m_error = error;
        showState();
    }
}

QCoro::Task<> FailedOpsDialog::discard(QString id) {
    QPointer<FailedOpsDialog> self(this);
    const auto title = uiText("Discard this change?");
    const auto question = uiText("It will not be saved to the server. This cannot be undone.");
    const auto cancel = uiText("Cancel");
    const auto confirm = uiText("Discard");
    const bool yes = co_await askToConfirm(this, title, question, cancel, confirm, true);
    // The dialog can disappear while the question is open, so self is tested along with the
    // answer. Up to here nothing has changed, and declining leaves the list and any shown error as
    // they are.
    if (!self || !yes)
        co_return;
    m_error.clear();
    QString error;
    try {
        co_await m_source.discard(id);
    } catch (...) {
        error = friendlyError(std::current_exception());
    }
    // From here on it follows the same order as retry(): reload first, then put the discard's own
    // error over the fresh list.
    if (!self)
        co_return;
    co_await load();
    if (self && !error.isEmpty()) {
        m_error = error;
        showState();
    }
}

// Entry point for the row button, which drops the task, so no caller could handle an exception;
// failures of the source are already shown by retry(). The id is taken by value because the lambda
// holding it goes away with its button when the rows are rebuilt.
QCoro::Task<> FailedOpsDialog::runRetry(QString id) {
    try {
        co_await retry(id);
    } catch (...) {
    }
}

// The counterpart for Discard, with the same reasons for the by-value id and the catch-all.
QCoro::Task<> FailedOpsDialog::runDiscard(QString id) {
    try {
        co_await discard(id);
    } catch (...) {
    }
}

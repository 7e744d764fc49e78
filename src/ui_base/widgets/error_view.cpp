/*
 * Shows a load failure with an optional Retry button, and can run the same retry by itself. The
 * constructor does all the wiring: the button calls onRetry on every click, while connection
 * failures also subscribe to ConnectivityService. Two flags guard that second path, so that it
 * waits for a change from offline to online and fires at most once.
 */
#include "ui_base/widgets/error_view.h"

#include "ui_base/theme/app_theme.h"
#include "core/transport/connectivity_service.h"
#include "ui_base/widgets/glyphs.h"
#include "l10n/ui_text.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ErrorView::ErrorView(const QString& message, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ErrorView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 32);
    outer->setSpacing(0);
    outer->addStretch(1);

    auto* icon = new QLabel(this);
    icon->setPixmap(glyphs::pixmap(Glyph::ErrorOutline, QColor::fromRgba(AppTheme::kError), 48));
    icon->setFixedSize(48, 48);
    outer->addWidget(icon, 0, Qt::AlignHCenter);
    outer->addSpacing(16);

    m_message = new QLabel(message, this);
    m_message->setObjectName(QStringLiteral("errorMessage"));
    m_message->setTextFormat(Qt::PlainText);  // server texts are never markup
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->setStyleSheet(
        QStringLiteral("color: %1;").arg(QColor::fromRgba(AppTheme::kMutedText).name()));
    AppTheme::setFontSize(m_message, 14);
    outer->addWidget(m_message);

    if (onRetry) {
        outer->addSpacing(16);
        m_retry = new QPushButton(this);
        m_retry->setObjectName(QStringLiteral("retryButton"));
        m_retry->setIcon(glyphs::icon(Glyph::Refresh, Qt::white, 18));
        m_retry->setCursor(Qt::PointingHandCursor);
        connect(m_retry, &QPushButton::clicked, this, [onRetry] { onRetry(); });
        // A page that could not reach the server loads again by itself when
        // the connection comes back, once per view.
        if (isConnectionFailure(message)) {
            auto* online = &ConnectivityService::instance();
            // If the service already reports offline, the next online report triggers the reload.
            // If it still reports online although the load failed, an offline report has to come
            // first; otherwise an unrelated change signal would reload the page.
            m_sawOffline = !online->isOnline();
            connect(online, &ConnectivityService::changed, this, [this, online, onRetry] {
                if (!online->isOnline()) {
                    m_sawOffline = true;
                    return;
                }
                if (!m_sawOffline || m_reloaded)
                    return;
                // Set before the call, so a further change signal during onRetry cannot start a
                // second reload. Clicks on the button do not touch this flag.
                m_reloaded = true;
                onRetry();
            });
        }
        outer->addWidget(m_retry, 0, Qt::AlignHCenter);
        bindUiTexts(this, [this] { m_retry->setText(translateUiText(QStringLiteral("Retry"))); });
    }
    outer->addStretch(1);
}

// Matches the start of the text, case-sensitively: "Cannot connect to server. Try again" counts,
// but the same sentence later in a message does not. The wording must stay in step with the code
// that produces the message, or the automatic reload stops working.
bool ErrorView::isConnectionFailure(const QString& message) {
    return message.startsWith(QLatin1String("Cannot connect to server."));
}

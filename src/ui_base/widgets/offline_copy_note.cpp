/*
 * Label over a list that works through two callbacks, asking m_fromCache afresh at each follow and
 * each replayed signal and keeping no answer of its own.
 */
#include "ui_base/widgets/offline_copy_note.h"

#include "core/transport/connectivity_service.h"
#include "ui_base/theme/app_theme.h"

OfflineCopyNote::OfflineCopyNote(std::function<bool()> fromCache, std::function<void()> reload,
                                 QWidget* parent)
    : QLabel(parent), m_fromCache(std::move(fromCache)), m_reload(std::move(reload)) {
    setObjectName(QStringLiteral("offlineCopyNote"));
    setTextFormat(Qt::PlainText);
    setText(
        QStringLiteral("Offline copy: these rows were kept on this computer and may be out of "
                       "date. They load again as soon as the server answers."));
    setWordWrap(true);
    setContentsMargins(16, 6, 16, 6);
    AppTheme::setTextStyle(this, AppTheme::TextStyle::BodySmall);
    AppTheme::setTextTone(this, AppTheme::Tone::Warning);
    // Stays hidden until follow is told that rows are shown and m_fromCache says they are the
    // copy.
    hide();
    // As the context object, `this` ends the connection with the note, so the lambda cannot run on
    // a destroyed one.
    connect(&ConnectivityService::instance(), &ConnectivityService::replayed, this, [this] {
        if (showsOfflineCopy() && m_reload)
            m_reload();
    });
}

void OfflineCopyNote::follow(bool rowsShown) {
    setVisible(rowsShown && showsOfflineCopy());
}

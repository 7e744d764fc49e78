/*
 * Builds the update dialog once in the constructor and afterwards changes it only through
 * refresh(), which derives what is shown from m_downloading, m_progress and m_error. Clicking the
 * install button starts the coroutine runUpdate(), which downloads the file, checks its digest and
 * launches it, calling refresh() after each change to those fields. The dialog may be destroyed
 * while that coroutine is suspended, so a QPointer is tested after each wait before a member is
 * touched. A file that arrives after the dialog is gone, or that does not pass the digest check,
 * is discarded.
 */
#include "ui_base/widgets/update_dialog.h"

#include "l10n/ui_text.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/glyphs.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kContentWidth = 360;
// Gives the bar finer steps than whole percents: a progress of 0.4567 sets it to 457 of 1000 while
// the text says 46%.
constexpr int kBarSteps = 1000;
constexpr int kChangelogMaxHeight = 220;

QLabel* textLabel(const QString& text, QWidget* parent, const QString& name) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);  // the endpoint's texts are data, never markup
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

}  // namespace

// The widgets that change later are kept in members, the rest belong to their parents alone. All
// of them must exist before the refresh() at the end, which dereferences each one except m_later
// without a test.
UpdateDialog::UpdateDialog(UpdateInfo info, QWidget* parent)
    : QDialog(parent), m_info(std::move(info)) {
    setObjectName(QStringLiteral("updateDialog"));
    const QString title = m_info.mandatory ? translateUiText(QStringLiteral("Update Required"))
                                           : translateUiText(QStringLiteral("Update Available"));
    setWindowTitle(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setPixmap(glyphs::pixmap(Glyph::Sync, AppTheme::tone(AppTheme::Tone::Brand), 24));
    heading->addWidget(icon);
    auto* titleLabel = textLabel(title, this, QStringLiteral("updateTitle"));
    titleLabel->setWordWrap(false);
    AppTheme::setTextStyle(titleLabel, AppTheme::TextStyle::DialogTitle);
    heading->addWidget(titleLabel, 1);
    column->addLayout(heading);

    auto* content = new QWidget(this);
    // The fixed width makes the wrapped labels break at a known place, which the height of the
    // changelog further down relies on. With the side margins of 24 the dialog is at least 408
    // wide.
    content->setFixedWidth(kContentWidth);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(8);
    auto* version = textLabel(QStringLiteral("Version %1 is available.").arg(m_info.latestVersion),
                              content, QStringLiteral("updateVersion"));
    AppTheme::setFontSize(version, 15, QFont::Bold);
    body->addWidget(version);
    auto* released = textLabel(QStringLiteral("Released: ") + m_info.releasedAt, content,
                               QStringLiteral("updateReleased"));
    AppTheme::setFontSize(released, 12);
    AppTheme::setTextTone(released, AppTheme::Tone::Muted);
    body->addWidget(released);
    if (m_info.mandatory) {
        auto* box = new QFrame(content);
        box->setObjectName(QStringLiteral("updateMandatoryBox"));
        AppTheme::setTint(box, AppTheme::Tone::Danger, AppTheme::TintShape::Notice);
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(10, 8, 10, 8);
        auto* note = textLabel(
            translateUiText(QStringLiteral("Mandatory update — app will not work on old version")),
            box, QStringLiteral("updateMandatoryNote"));
        AppTheme::setFontSize(note, 12);
        AppTheme::setTextTone(note, AppTheme::Tone::Danger);
        boxLayout->addWidget(note);
        body->addWidget(box);
    }
    auto* whatsNew = textLabel(translateUiText(QStringLiteral("What's new:")), content,
                               QStringLiteral("updateWhatsNewTitle"));
    AppTheme::setFontSize(whatsNew, 13, QFont::Bold);
    body->addWidget(whatsNew);
    // A long list of changes scrolls, so the dialog fits a small screen.
    auto* notes = textLabel(m_info.changelog, nullptr, QStringLiteral("updateChangelog"));
    // The font has to be set before heightForWidth() is asked below, or the height would be
    // measured for another text size.
    AppTheme::setFontSize(notes, 13);
    AppTheme::setTextTone(notes, AppTheme::Tone::Muted);
    notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* scroll = new QScrollArea(content);
    scroll->setObjectName(QStringLiteral("updateChangelogScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Takes ownership of the label, which was created without a parent for this.
    scroll->setWidget(notes);
    // Text 100 high gives a minimum of 104, so it shows without scrolling; text 400 high gives
    // 220, equal to the maximum, and scrolls.
    scroll->setMaximumHeight(kChangelogMaxHeight);
    // As tall as the text up to that height, whatever else the dialog shows.
    scroll->setMinimumHeight(
        std::min(notes->heightForWidth(kContentWidth) + 4, kChangelogMaxHeight));
    scroll->setFocusPolicy(Qt::StrongFocus);  // arrow keys scroll a long list
    body->addWidget(scroll);

    m_progressBox = new QFrame(content);
    auto* progressLayout = new QVBoxLayout(m_progressBox);
    progressLayout->setContentsMargins(0, 4, 0, 0);
    progressLayout->setSpacing(4);
    m_bar = new QProgressBar(m_progressBox);
    m_bar->setObjectName(QStringLiteral("updateProgressBar"));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    progressLayout->addWidget(m_bar);
    // Starts empty, like the error label; refresh() fills in both.
    m_progressText = textLabel({}, m_progressBox, QStringLiteral("updateProgressText"));
    AppTheme::setFontSize(m_progressText, 12);
    progressLayout->addWidget(m_progressText);
    body->addWidget(m_progressBox);

    m_errorLabel = textLabel({}, content, QStringLiteral("updateError"));
    AppTheme::setFontSize(m_errorLabel, 13);
    AppTheme::setTextTone(m_errorLabel, AppTheme::Tone::Danger);
    body->addWidget(m_errorLabel);
    column->addWidget(content);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_wait = textLabel(translateUiText(QStringLiteral("Please wait…")), this,
                       QStringLiteral("updateWait"));
    m_wait->setWordWrap(false);
    AppTheme::setTextTone(m_wait, AppTheme::Tone::Muted);
    actions->addWidget(m_wait);
    // m_later stays null for a mandatory update, so refresh() tests it before use.
    if (!m_info.mandatory) {
        m_later = new QPushButton(translateUiText(QStringLiteral("Later")), this);
        m_later->setObjectName(QStringLiteral("updateLater"));
        AppTheme::setButtonVariant(m_later, AppTheme::ButtonVariant::Text);
        connect(m_later, &QPushButton::clicked, this, &QDialog::reject);
        actions->addWidget(m_later);
    }
    m_install = new QPushButton(this);
    m_install->setObjectName(QStringLiteral("updateInstall"));
    m_install->setIcon(glyphs::icon(Glyph::ArrowDown, Qt::white, 18));
    m_install->setDefault(true);
    // The returned task is dropped on purpose: the coroutine runs on by itself, and its own catch
    // block handles what it meets.
    connect(m_install, &QPushButton::clicked, this, [this] { runUpdate(); });
    actions->addWidget(m_install);
    column->addLayout(actions);

    // Hides the progress and error parts for the first showing and gives the install button its
    // text, which is set nowhere else.
    refresh();
    m_install->setFocus();
}

// Escape and "Later" arrive here, and so does the window's close button, since QDialog's close
// handling calls reject() and ignores the event if the dialog is still visible afterwards.
void UpdateDialog::reject() {
    // A mandatory update stays until it is installed.
    if (m_info.mandatory)
        return;
    QDialog::reject();
}

// Sets the same three fields as a real download and starts nothing. The progress is not clamped
// here, so callers pass 0 to 1. After a call with downloading true, runUpdate() returns at once.
void UpdateDialog::showStateForTesting(bool downloading, double progress, const QString& error) {
    m_downloading = downloading;
    m_progress = progress;
    m_error = error;
    refresh();
}

// Safe to repeat, as it reads the fields and changes none of them. Whoever changes one of the
// three calls this afterwards, or the widgets keep showing the old state.
void UpdateDialog::refresh() {
    m_progressBox->setVisible(m_downloading);
    // Zero means that no usable size has been reported yet. A minimum and maximum of 0 turn the
    // bar into a busy indicator, so the real range must be set again once a fraction is known.
    if (m_progress > 0) {
        m_bar->setRange(0, kBarSteps);
        m_bar->setValue(qRound(m_progress * kBarSteps));
        m_progressText->setText(QStringLiteral("Downloading… %1%").arg(qRound(m_progress * 100)));
    } else {
        m_bar->setRange(0, 0);  // running without a fraction
        m_progressText->setText(translateUiText(QStringLiteral("Connecting…")));
    }
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    m_wait->setVisible(m_downloading);
    if (m_later)
        m_later->setVisible(!m_downloading);
    m_install->setVisible(!m_downloading);
    // The doubled ampersand shows as one; a single one would be taken as a shortcut mark.
    m_install->setText(m_error.isEmpty() ? translateUiText(QStringLiteral("Download && Install"))
                                         : translateUiText(QStringLiteral("Try again")));
    // Parts shown or hidden above change the height needed, so the window is fitted again each
    // time.
    adjustSize();
}

QCoro::Task<> UpdateDialog::runUpdate() {
    // Allows one download at a time; the flag is set before the first wait, so a second call
    // during it ends here.
    if (m_downloading)
        co_return;
    // Lives in the coroutine's frame, so it can still be read after the dialog is destroyed.
    QPointer<UpdateDialog> self(this);
    m_downloading = true;
    m_progress = 0;
    m_error.clear();
    refresh();
    try {
        // Reports without a size change nothing: such a download shows
        // "Connecting…" to its end.
        UpdateService::Progress onProgress = [self](qint64 received, qint64 total) {
            // The service may report after the dialog is gone, and a total of 0 would divide by
            // zero.
            if (!self || total <= 0)
                return;
            // 30 of 120 bytes gives 0.25; 130 of 120 is held at 1.0.
            self->m_progress = std::clamp(double(received) / double(total), 0.0, 1.0);
            self->refresh();
        };
        QCoro::Task<std::optional<QString>> downloading =
            UpdateService::downloadInstaller(m_info.downloadUrl, std::move(onProgress));
        const std::optional<QString> path = co_await std::move(downloading);
        // The dialog went away during the download, so nobody is left to install for and the file
        // is removed.
        if (!self) {
            if (path)
                UpdateService::discardInstaller(*path);
            co_return;
        }
        if (!path) {
            m_downloading = false;
            m_error = translateUiText(QStringLiteral("Download failed. Please try again."));
            refresh();
            co_return;
        }
        // Nothing is started without a digest that matches.
        bool verified = false;
        // An empty digest skips the comparison and leaves verified false, so the file takes the
        // same way out as a damaged one.
        if (!m_info.sha256.isEmpty()) {
            QCoro::Task<bool> verifying = UpdateService::verifySha256(*path, m_info.sha256);
            verified = co_await std::move(verifying);
        }
        if (!verified) {
            // Never started, and not left lying around to be started by hand.
            UpdateService::discardInstaller(*path);
            if (!self)
                co_return;
            m_downloading = false;
            m_error = translateUiText(
                QStringLiteral("The downloaded update is damaged. Please try again."));
            refresh();
            co_return;
        }
        // The check was another wait, so the dialog is tested again before the installer may
        // start.
        if (!self) {
            UpdateService::discardInstaller(*path);
            co_return;
        }
        // On success nothing is reset, and the dialog keeps saying "Please wait…". On failure
        // m_error stays empty, so the button reads "Download & Install" and not "Try again".
        if (!UpdateService::launchInstaller(*path) && self) {
            // Not started: the dialog offers the download again.
            m_downloading = false;
            refresh();
        }
    } catch (...) {
        if (self) {
            m_downloading = false;
            m_error = translateUiText(QStringLiteral("Download failed. Please try again."));
            refresh();
        }
    }
}

/*
 * Shows a spinner until the secure store has been read, then a form whose title, hint and Remove
 * button depend on whether a PIN was found. The constructor starts that read through check();
 * setPin() and removePin() later write or delete the same key and close the dialog on success. On
 * failure the dialog stays open with the reason in its error line. Each coroutine holds a QPointer
 * to the dialog and stops silently if it was destroyed during a wait.
 */
#include "features/settings/passcode_dialog.h"

#include "core/config/preference_keys.h"
#include "core/models/settings_hub.h"
#include "core/platform/secure_store.h"
#include "core/utils/error_utils.h"
#include "features/settings/settings_ui.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/dialog_keys.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/spinner_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

PasscodeSettingsDialog::PasscodeSettingsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("passcodeDialog"));
    setMinimumWidth(380);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);

    // The order in which the pages are added counts: showState() picks them by index, 0 for this
    // spinner and 1 for the form.
    auto* loading = new QWidget(m_pages);
    auto* spin = new QVBoxLayout(loading);
    auto* ring = new SpinnerRing(32, 3, AppTheme::tone(AppTheme::Tone::Brand), loading);
    ring->setObjectName(QStringLiteral("loadingSpinner"));
    ring->setSpinning(true);
    spin->addWidget(ring, 0, Qt::AlignCenter);
    m_pages->addWidget(loading);

    auto* form = new QWidget(m_pages);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(10);
    m_heading = settings_ui::heading(QString(), form);
    column->addWidget(m_heading);
    m_hint = settings_ui::mutedLine(QStringLiteral("Set a 4-digit PIN to lock the app on startup."),
                                    form);
    m_hint->setObjectName(QStringLiteral("pinHint"));
    column->addWidget(m_hint);
    m_error = settings_ui::errorLine(form);
    column->addWidget(m_error);
    const auto field = [form, column](const QString& label, const char* name) {
        auto* edit = new QLineEdit(form);
        edit->setObjectName(QLatin1String(name));
        edit->setEchoMode(QLineEdit::Password);
        // Room for blanks around the four digits, which are trimmed.
        edit->setMaxLength(8);
        // These are hints for on-screen keyboards and do not filter what a real keyboard types, so
        // the text is still checked by pinProblem() in setPin().
        edit->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhHiddenText);
        edit->addAction(glyphs::icon(Glyph::Hash, AppTheme::tone(AppTheme::Tone::Muted), 18),
                        QLineEdit::LeadingPosition);
        column->addLayout(FormLabels::labelled(label, edit, form));
        return edit;
    };
    m_pin = field(QStringLiteral("New PIN (4 digits)"), "newPinField");
    m_confirm = field(QStringLiteral("Confirm PIN"), "confirmPinField");
    QHBoxLayout* actions = settings_ui::actionRow();
    m_remove = settings_ui::button(actions, this, QStringLiteral("Remove PIN"), "removePinButton");
    AppTheme::setButtonTone(m_remove, AppTheme::Tone::Danger);
    connect(m_remove, &QPushButton::clicked, this, [this] { removePin(); });
    QPushButton* cancel =
        settings_ui::button(actions, this, QStringLiteral("Cancel"), "cancelButton");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_save = settings_ui::button(actions, this, QStringLiteral("Save PIN"), "savePinButton", true);
    connect(m_save, &QPushButton::clicked, this, [this] { setPin(); });
    column->addLayout(actions);
    m_pages->addWidget(form);
    FormKeys::chain({m_pin, m_confirm}, [this] { DialogKeys::save(this); });
    DialogKeys::install(this, m_save);

    // Shown before the read starts, so that the dialog is already in its loading state if check()
    // suspends at once.
    showState();
    check();
}

QString PasscodeSettingsDialog::title() const {
    // While the store is being read m_hasPin is still false, so the title for setting a passcode
    // stands until check() knows better.
    return m_hasPin ? QStringLiteral("Change / Remove Passcode")
                    : QStringLiteral("Set App Passcode");
}

// Brings every widget in line with m_loading and m_hasPin; call it after changing either.
void PasscodeSettingsDialog::showState() {
    m_pages->setCurrentIndex(m_loading ? 0 : 1);
    setWindowTitle(title());
    m_heading->setText(title());
    m_hint->setVisible(!m_hasPin);
    m_remove->setVisible(m_hasPin);
    // Focus waits for the form page, as the field is hidden behind the spinner before that.
    if (!m_loading)
        m_pin->setFocus();
}

// Learns only whether a PIN is stored; the value itself is dropped when the try block ends.
QCoro::Task<> PasscodeSettingsDialog::check() {
    QPointer<PasscodeSettingsDialog> self(this);
    bool stored = false;
    try {
        // A named local lives in the coroutine's frame, so the key stays valid while the read is
        // suspended. The write and the removal below keep theirs the same way.
        const auto key = QString(PreferenceKeys::appPasscode);
        const std::optional<QString> pin = co_await SecureStore::instance().read(key);
        // An empty stored text counts as no PIN, so the dialog then offers to set one.
        stored = pin.has_value() && !pin->isEmpty();
    } catch (...) {
        // An unreadable store offers to set a PIN; saving then says why it fails.
    }
    if (!self)
        co_return;
    // Both flags are set before showState(), and the signal comes last, so a listener finds the
    // form ready to use.
    m_hasPin = stored;
    m_loading = false;
    showState();
    emit settled();
}

// Checks the two entries, stores the PIN and closes the dialog. Blanks around the new PIN are
// dropped first, so " 1234 " is checked and stored as "1234".
QCoro::Task<> PasscodeSettingsDialog::setPin() {
    QPointer<PasscodeSettingsDialog> self(this);
    const QString pin = m_pin->text().trimmed();
    if (const auto problem = settings_hub::pinProblem(pin, m_confirm->text())) {
        settings_ui::setError(m_error, *problem);
        // A refused entry ends the attempt too, so whoever waits for settled() is not left
        // waiting.
        emit settled();
        co_return;
    }
    settings_ui::setError(m_error, QString());
    // Keeps a second click from starting another write while this one runs.
    m_save->setEnabled(false);
    // Collects the outcome so that the dialog is touched only after the test of self below; a text
    // left empty means the write succeeded.
    QString failure;
    try {
        const auto key = QString(PreferenceKeys::appPasscode);
        co_await SecureStore::instance().write(key, pin);
    } catch (...) {
        failure = friendlyError(std::current_exception());
    }
    if (!self)
        co_return;
    // Enabled again whatever the outcome, so that a failed write can be tried once more.
    m_save->setEnabled(true);
    if (failure.isEmpty()) {
        // Sent before accept(), while the dialog is still open for its listeners.
        emit settled();
        accept();
        co_return;
    }
    settings_ui::setError(m_error, QStringLiteral("Could not save the PIN: ") + failure);
    emit settled();
}

// Deletes the stored PIN after a confirmation. Answering no leaves the store and the form as they
// were, but still sends settled(), as every ending does except the dialog's own destruction.
QCoro::Task<> PasscodeSettingsDialog::removePin() {
    QPointer<PasscodeSettingsDialog> self(this);
    const bool yes = co_await askToConfirm(
        this, QStringLiteral("Remove Passcode"), QStringLiteral("Disable app lock?"),
        QStringLiteral("Cancel"), QStringLiteral("Remove"), true);
    if (!self)
        co_return;
    if (!yes) {
        emit settled();
        co_return;
    }
    QString failure;
    try {
        const auto key = QString(PreferenceKeys::appPasscode);
        co_await SecureStore::instance().remove(key);
    } catch (...) {
        failure = friendlyError(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure.isEmpty()) {
        emit settled();
        accept();
        co_return;
    }
    settings_ui::setError(m_error, QStringLiteral("Could not save the PIN: ") + failure);
    emit settled();
}

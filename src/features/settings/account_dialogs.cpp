/*
 * Holds two dialogs, one that changes the password and one that picks another business. The
 * password dialog makes its request itself: update() checks the input, locks the button through
 * setBusy, awaits the repository and reports in a message bar on the hub widget, which can outlive
 * the dialog. The business dialog makes no request; a click on a row stores the choice in m_chosen
 * and accepts, and acting on it is left to the caller.
 */
#include "features/settings/account_dialogs.h"

#include "core/models/settings_hub.h"
#include "core/repositories/settings_repository.h"
#include "core/utils/error_utils.h"
#include "features/settings/settings_ui.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/clickable_card.h"
#include "ui_base/widgets/dialog_keys.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/spinner_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

ChangePasswordDialog::ChangePasswordDialog(QWidget* hub) : QDialog(hub), m_hub(hub) {
    setObjectName(QStringLiteral("changePasswordDialog"));
    QVBoxLayout* column = settings_ui::dialogColumn(this, QStringLiteral("Change Password"));
    // Shared set-up for the three fields: hidden input, an object name and a label. The order of
    // the calls is the order on the form.
    const auto field = [this, column](const QString& label, const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setEchoMode(QLineEdit::Password);
        column->addLayout(FormLabels::labelled(label, edit, this));
        return edit;
    };
    m_current = field(QStringLiteral("Current Password"), "currentPasswordField");
    m_new = field(QStringLiteral("New Password"), "newPasswordField");
    m_confirm = field(QStringLiteral("Confirm New Password"), "confirmPasswordField");

    QHBoxLayout* actions = settings_ui::actionRow();
    QPushButton* cancel =
        settings_ui::button(actions, this, QStringLiteral("Cancel"), "cancelButton");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_update = settings_ui::button(actions, this, QStringLiteral("Update"), "updateButton", true);
    // The ring is a child of the button and in no layout, so setBusy has to place it by hand.
    m_spinner = new SpinnerRing(16, 2, QColor(), m_update);
    m_spinner->setSpinning(false);
    connect(m_update, &QPushButton::clicked, this, [this] { update(); });
    column->addLayout(actions);

    FormKeys::chain({m_current, m_new, m_confirm}, [this] { DialogKeys::save(this); });
    DialogKeys::install(this, m_update);
}

// While busy, the button is disabled and its text removed, so the ring stands alone in it. The
// ring is centred anew on each call, as the button has no final size in the constructor: a button
// 96 wide and a ring 16 wide give x = 40.
void ChangePasswordDialog::setBusy(bool busy) {
    m_busy = busy;
    m_update->setEnabled(!busy);
    m_update->setText(busy ? QString() : QStringLiteral("Update"));
    m_spinner->move((m_update->width() - m_spinner->width()) / 2,
                    (m_update->height() - m_spinner->height()) / 2);
    m_spinner->setSpinning(busy);
}

// Emits updateFinished once on each path that ends while the dialog still exists, except when a
// request is already running: that call returns silently.
QCoro::Task<> ChangePasswordDialog::update() {
    QPointer<ChangePasswordDialog> self(this);
    // A local copy, because m_hub can't be read once the dialog is gone.
    QPointer<QWidget> hub = m_hub;
    if (m_busy)
        co_return;
    const QString current = m_current->text();
    const QString next = m_new->text();
    // Checked before setBusy, so a rejected entry sends no request and leaves the form usable.
    if (const auto problem = settings_hub::passwordProblem(next, m_confirm->text())) {
        MessageBar::show(hub, *problem, QColor::fromRgba(MessageBar::kRed));
        emit updateFinished();
        co_return;
    }
    setBusy(true);
    // Stays empty only when the call threw. A refusal by the server is a filled result with
    // success false, and that closes the dialog as a success does.
    std::optional<PasswordChangeResult> result;
    QString failure;
    try {
        result = co_await SettingsRepository::instance().changePassword(current, next);
    } catch (...) {
        failure = friendlyError(std::current_exception());
    }
    if (!result) {
        // The request never got an answer: the dialog and what was typed stay
        // for another try.
        if (self)
            setBusy(false);
        if (hub)
            MessageBar::show(hub, failure, QColor::fromRgba(MessageBar::kRed));
        if (self)
            emit updateFinished();
        co_return;
    }
    if (self) {
        // Emitted before accept(), so a listener still finds the dialog open.
        emit updateFinished();
        accept();
    }
    // Checked apart from the dialog: the outcome is still reported if the dialog went away during
    // the request.
    if (hub) {
        MessageBar::show(
            hub,
            result->success ? QStringLiteral("Password changed successfully") : result->message,
            QColor::fromRgba(result->success ? MessageBar::kGreen : MessageBar::kRed));
    }
}

SwitchBusinessDialog::SwitchBusinessDialog(const QList<BusinessProfile>& businesses,
                                           qint64 currentId, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("switchBusinessDialog"));
    QVBoxLayout* column = settings_ui::dialogColumn(this, QStringLiteral("Switch Business"), 420);

    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    for (const BusinessProfile& b : businesses) {
        // A profile without an id is treated as id 0 in the comparison, the object name and the
        // choice.
        const qint64 id = b.id.value_or(0);
        const QString& name = b.name;
        const QString& type = b.type;
        const bool current = id == currentId;

        // The current business gets a plain frame, so it can't be chosen again. The lambda
        // captures name by copy, since the reference points into the caller's list.
        QFrame* row = current ? new QFrame : new ClickableCard([this, id, name] {
            m_chosen = Choice{id, name};
            accept();
        });
        row->setObjectName(QStringLiteral("businessRow:%1").arg(id));
        row->setProperty("current", current);
        // The focus policy also serves as the mark by which the loop at the end finds the rows
        // that can be chosen.
        row->setFocusPolicy(current ? Qt::NoFocus : Qt::StrongFocus);
        if (!current)
            row->setCursor(Qt::PointingHandCursor);
        AppTheme::setSurfaceRole(row, AppTheme::SurfaceRole::Card);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(10, 8, 10, 8);
        line->setSpacing(10);
        // The first letter in capitals, so "acme" gives "A"; an empty name gives "B".
        auto* avatar =
            new QLabel(name.isEmpty() ? QStringLiteral("B") : name.left(1).toUpper(), row);
        avatar->setObjectName(QStringLiteral("avatar"));
        avatar->setAlignment(Qt::AlignCenter);
        avatar->setFixedSize(36, 36);
        AppTheme::setFontSize(avatar, 16, QFont::Bold);
        AppTheme::setBadge(avatar, current ? AppTheme::Tone::Brand : AppTheme::Tone::Muted);
        line->addWidget(avatar);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = new QLabel(name, row);
        title->setObjectName(QStringLiteral("title"));
        // Plain text, so a name containing markup characters is shown as it was entered.
        title->setTextFormat(Qt::PlainText);
        AppTheme::setFontSize(title, 14, QFont::DemiBold);
        texts->addWidget(title);
        texts->addWidget(settings_ui::mutedLine(type, row, 12));
        line->addLayout(texts, 1);
        if (current) {
            auto* check = new QLabel(row);
            check->setObjectName(QStringLiteral("currentMark"));
            check->setPixmap(
                glyphs::pixmap(Glyph::Verified, AppTheme::tone(AppTheme::Tone::Brand), 20));
            line->addWidget(check);
        }
        rows->addWidget(row);
        m_rows << row;
    }
    rows->addStretch();
    auto* scroll = new QScrollArea(this);
    // The scroll area takes ownership of the list, which was made without a parent.
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(420);
    column->addWidget(scroll);

    QHBoxLayout* actions = settings_ui::actionRow();
    QPushButton* cancel =
        settings_ui::button(actions, this, QStringLiteral("Cancel"), "cancelButton");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    column->addLayout(actions);
    // Focus goes to the first row that can be chosen: with the current business first of three,
    // that is the second. If the current one is the only row, none is focused here.
    for (QWidget* row : std::as_const(m_rows))
        if (row->focusPolicy() != Qt::NoFocus) {
            row->setFocus();
            break;
        }
    // No button is passed, as this dialog has none for confirming; picking a row does that.
    DialogKeys::install(this, nullptr);
}

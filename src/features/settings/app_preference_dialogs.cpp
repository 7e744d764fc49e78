/*
 * Builds the dialogs of the App section: server address, language, display scale and three pages
 * of information. The language and scale dialogs change nothing themselves: they close with a
 * result and the caller reads chosen() or value(). The server dialog does its own work in a
 * coroutine that checks, tests and applies the address, and it reports over the hub, which can
 * outlive it. The information builders return a dialog that is not yet shown; its parent owns it,
 * or the caller when there is no parent.
 */
#include "features/settings/app_preference_dialogs.h"

#include "core/models/settings_hub.h"
#include "core/platform/app_capabilities.h"
#include "core/transport/server_address.h"
#include "core/utils/error_utils.h"
#include "core/utils/server_url_utils.h"
#include "features/settings/settings_ui.h"
#include "l10n/ui_text.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/clickable_card.h"
#include "ui_base/widgets/dialog_keys.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// One slider position in units of scale: 13 positions from 0 to 12 span 0.7 to 0.7 + 12 * 0.05 =
// 1.3. The constructor and value() both convert with it, so the slider's range has to change along
// with it.
constexpr double kScaleStep = 0.05;

// Call it last: the button row goes in at the bottom of the column as it stands, and the button
// takes the focus so that the keyboard can close the dialog at once.
QPushButton* closeOnly(QDialog* dialog, QVBoxLayout* column) {
    QHBoxLayout* actions = settings_ui::actionRow();
    QPushButton* close =
        settings_ui::button(actions, dialog, QStringLiteral("Close"), "closeButton", true);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    column->addLayout(actions);
    close->setFocus();
    return close;
}

QLabel* line(const QString& text, QWidget* parent, double size = 13,
             QFont::Weight weight = QFont::Normal) {
    auto* label = new QLabel(text, parent);
    // QLabel guesses the format by default and would render text that looks like HTML as markup;
    // this shows it letter for letter.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    AppTheme::setFontSize(label, size, weight);
    return label;
}

}  // namespace

// The hub is both the Qt parent and the place for messages. It is also held in a QPointer, which
// turns null if the hub goes away while a request runs.
ServerUrlDialog::ServerUrlDialog(const QString& savedUrl, QWidget* hub) : QDialog(hub), m_hub(hub) {
    setObjectName(QStringLiteral("serverUrlDialog"));
    QVBoxLayout* column = settings_ui::dialogColumn(this, QStringLiteral("Server URL"), 460);
    column->addWidget(settings_ui::mutedLine(
        QStringLiteral("Enter the full API base URL including path."), this));
    m_url = new QLineEdit(savedUrl, this);
    m_url->setObjectName(QStringLiteral("apiBaseUrlField"));
    m_url->setPlaceholderText(QStringLiteral("https://erp.yourdomain.in/erp/api"));
    // This guides input methods and rejects nothing; the real check is the validate call in save.
    m_url->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    m_url->addAction(glyphs::icon(Glyph::Layers, AppTheme::tone(AppTheme::Tone::Muted), 18),
                     QLineEdit::LeadingPosition);
    column->addLayout(FormLabels::labelled(QStringLiteral("API Base URL"), m_url, this));
    column->addWidget(settings_ui::mutedLine(
        QStringLiteral("Public servers must use https://. http:// is for localhost or private LAN "
                       "only."),
        this, 12));
    QHBoxLayout* actions = settings_ui::actionRow();
    QPushButton* cancel =
        settings_ui::button(actions, this, QStringLiteral("Cancel"), "cancelButton");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_save = settings_ui::button(actions, this, QStringLiteral("Save"), "saveButton", true);
    // The returned task is dropped on purpose: a QCoro task starts running when called and goes on
    // without its handle. Nobody awaits it here, so save has to turn failures into messages
    // itself.
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    column->addLayout(actions);
    FormKeys::chain({m_url}, [this] { DialogKeys::save(this); });
    DialogKeys::install(this, m_save);
}

// Runs in three stages: a local check of the text, a connection test, then the switch to the new
// address. Each stage is reached only if the one before it passed, so a mistyped or unreachable
// address leaves the one in use alone.
QCoro::Task<> ServerUrlDialog::save() {
    // Both pointers are locals of the coroutine, so they stay valid across co_await even if the
    // dialog is destroyed meanwhile. After the first co_await, members may be touched only behind
    // a check of self.
    QPointer<ServerUrlDialog> self(this);
    QPointer<QWidget> hub = m_hub;
    const QColor red = QColor::fromRgba(MessageBar::kRed);
    const QString text = m_url->text().trimmed();
    // The validator gives back the message to show, or nothing when the text is fine. This path
    // never suspends, so the dialog is still there and saveFinished needs no check.
    if (const auto problem = ServerUrlUtils::validate(text)) {
        MessageBar::show(hub, *problem, red);
        emit saveFinished();
        co_return;
    }
    // The test and the switch both get this normalized form, so the address that passed is exactly
    // the one put to use.
    const QString url = ServerUrlUtils::normalize(text);
    // This text alone decides the outcome below: empty means the address was applied. A new
    // failing branch has to fill it, or the dialog would close with the green message.
    QString failure;
    // The block covers the switch as well as the test, so an exception from applyBaseUrl is also
    // reported as a failure and keeps the dialog open.
    try {
        const ServerAddress::TestResult result = co_await ServerAddress::testConnection(url);
        if (result.passed)
            co_await ServerAddress::applyBaseUrl(url);
        else if (result.failure == ServerAddress::TestResult::Failure::NoReply)
            failure = QStringLiteral("Cannot reach server.");
        else
            failure = result.reason;
    } catch (...) {
        // std::current_exception gives the exception only while it is being handled, so it is
        // turned into text here and shown later.
        failure = friendlyError(std::current_exception());
    }
    if (self)
        emit saveFinished();
    if (!failure.isEmpty()) {
        MessageBar::show(hub, failure, red);
        co_return;
    }
    // Checked again because a slot on saveFinished may have deleted the dialog in the meantime.
    if (self)
        accept();
    // Shown on the hub, since a bar on the dialog would vanish with it. It appears even if the
    // dialog was destroyed while the request ran, as the address has changed all the same.
    MessageBar::show(hub, QStringLiteral("Server URL updated"),
                     QColor::fromRgba(MessageBar::kGreen));
}

LanguageDialog::LanguageDialog(const QString& currentCode, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("languageDialog"));
    // Kept in a member because the same text serves the window and title(); it depends on the
    // language in use, as does the Cancel label below.
    m_title = settings_hub::languageDialogTitle(currentCode);
    QVBoxLayout* column = settings_ui::dialogColumn(this, m_title, 320);
    for (const char* code : {"en", "hi", "mr"}) {
        const QString c = QLatin1String(code);
        // The code is captured by value, since the tap comes long after the loop and its variables
        // are gone. The card gets no parent here; adding it to the dialog's layout gives it one.
        // After Cancel no row has run, so chosen() stays empty.
        auto* row = new ClickableCard([this, c] {
            m_chosen = c;
            accept();
        });
        row->setObjectName(QStringLiteral("language:") + c);
        row->setFocusPolicy(Qt::StrongFocus);
        row->setCursor(Qt::PointingHandCursor);
        AppTheme::setSurfaceRole(row, AppTheme::SurfaceRole::Card);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(12, 10, 12, 10);
        auto* name = line(settings_hub::localeName(c), row, 14);
        name->setObjectName(QStringLiteral("title"));
        h->addWidget(name, 1);
        // A code other than these three marks no row and leaves the initial focus to Qt. The
        // property lets others tell the current row without looking for the check mark.
        const bool current = c == currentCode;
        row->setProperty("current", current);
        if (current) {
            auto* check = new QLabel(row);
            check->setObjectName(QStringLiteral("currentMark"));
            check->setPixmap(
                glyphs::pixmap(Glyph::Verified, AppTheme::tone(AppTheme::Tone::Brand), 20));
            h->addWidget(check);
        }
        column->addWidget(row);
        m_rows << row;
        if (current)
            row->setFocus();
    }
    QHBoxLayout* actions = settings_ui::actionRow();
    m_cancel = settings_ui::button(actions, this, settings_hub::languageDialogCancel(currentCode),
                                   "cancelButton");
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    column->addLayout(actions);
    // There is no confirm button to pass: each row closes the dialog itself.
    DialogKeys::install(this, nullptr);
}

QString LanguageDialog::title() const {
    return m_title;
}

ScaleDialog::ScaleDialog(double scale, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("scaleDialog"));
    QVBoxLayout* column = settings_ui::dialogColumn(this, QStringLiteral("Display Scale"), 360);
    m_percent = line(QString(), this, 32, QFont::Bold);
    m_percent->setObjectName(QStringLiteral("scalePercent"));
    m_percent->setAlignment(Qt::AlignCenter);
    column->addWidget(m_percent);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("scaleSlider"));
    m_slider->setRange(0, 12);
    m_slider->setSingleStep(1);
    // The default page step of 10 would jump by 50 % of scale on Page Up or a click beside the
    // handle.
    m_slider->setPageStep(1);
    // Turns the scale into the nearest position: 1.0 gives 0.3 / 0.05, about 6; 1.12 gives 8.4, so
    // 8, which reads back as 110 %. Rounding matters because the division can land just under a
    // whole number and a plain cast would drop a step. QSlider clamps the rest: 1.5 gives 16 and
    // ends at 12, or 130 %.
    m_slider->setValue(static_cast<int>(std::lround((scale - 0.7) / kScaleStep)));
    column->addWidget(m_slider);
    auto* marks = new QHBoxLayout;
    for (const char* mark : {"70%", "100%", "130%"}) {
        QLabel* label = settings_ui::mutedLine(QLatin1String(mark), this, 11);
        label->setWordWrap(false);
        // A stretch before each mark but the first pushes them to the left end, the middle and the
        // right end, under positions 0, 6 and 12.
        if (marks->count() > 0)
            marks->addStretch();
        marks->addWidget(label);
    }
    column->addLayout(marks);
    // Keeps the big figure, the tooltip and the accessible name on the same text. It is run once
    // by hand because valueChanged fires only on later changes.
    const auto show = [this] {
        const QString text =
            QString::number(settings_hub::scalePercent(value())) + QLatin1Char('%');
        m_percent->setText(text);
        m_slider->setToolTip(text);
        m_slider->setAccessibleName(text);
    };
    show();
    connect(m_slider, &QSlider::valueChanged, this, show);
    QHBoxLayout* actions = settings_ui::actionRow();
    QPushButton* cancel =
        settings_ui::button(actions, this, QStringLiteral("Cancel"), "cancelButton");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    QPushButton* apply =
        settings_ui::button(actions, this, QStringLiteral("Apply"), "applyButton", true);
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
    column->addLayout(actions);
    m_slider->setFocus();
    DialogKeys::install(this, apply);
}

// Follows the slider whether or not Apply was pressed, so callers have to look at the dialog's
// result before using it. Position 9 gives 0.7 + 0.45 = 1.15.
double ScaleDialog::value() const {
    return 0.7 + m_slider->value() * kScaleStep;
}

namespace info_dialogs {

QDialog* help(QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("helpDialog"));
    QVBoxLayout* column = settings_ui::dialogColumn(dialog, QStringLiteral("Help & Support"), 440);
    struct Item {
        Glyph glyph;
        const char* title;
        const char* description;
    };
    // The arrows in these texts are multi-byte UTF-8, hence fromUtf8 below; reading them as
    // Latin-1 would garble them. The translation is looked up by the whole English text, so an
    // edit here has to be matched there.
    const Item items[] = {
        {Glyph::Receipt, "Creating Invoices", "Go to Sales → Invoices → + button"},
        {Glyph::People, "Adding Customers", "Go to Parties → Customers → + button"},
        {Glyph::Box, "Managing Stock", "Go to Inventory → Products to add items"},
        {Glyph::Chart, "GST Reports", "Go to Reports → GST Reports (GSTR-1/3B)"},
        {Glyph::Document, "Print / Share Invoice",
         "Open any invoice and tap the print or share icon"},
    };
    for (const Item& item : items) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* icon = new QLabel(dialog);
        icon->setPixmap(glyphs::pixmap(item.glyph, AppTheme::tone(AppTheme::Tone::Brand), 20));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(
            line(translateUiText(QString::fromUtf8(item.title)), dialog, 14, QFont::Medium));
        texts->addWidget(settings_ui::mutedLine(
            translateUiText(QString::fromUtf8(item.description)), dialog, 12));
        row->addLayout(texts, 1);
        column->addLayout(row);
    }
    auto* divider = new QFrame(dialog);
    divider->setFrameShape(QFrame::HLine);
    AppTheme::setSurfaceRole(divider, AppTheme::SurfaceRole::Divider);
    column->addWidget(divider);
    column->addWidget(line(QStringLiteral("Contact Support"), dialog, 14, QFont::Bold));
    QLabel* mail = line(QStringLiteral("✉ support@veltrona.in"), dialog);
    AppTheme::setTextTone(mail, AppTheme::Tone::Brand);
    // Lets the user mark and copy the address; a QLabel isn't selectable by default.
    mail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(mail);
    column->addWidget(settings_ui::mutedLine(QStringLiteral("☎ +91 20 4000 1100"), dialog));
    closeOnly(dialog, column);
    return dialog;
}

// Lays out its column by hand, unlike its neighbours, because the heading shares a row with the
// badge.
QDialog* about(QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("aboutDialog"));
    dialog->setWindowTitle(QStringLiteral("Veltrona ERP"));
    dialog->setMinimumWidth(420);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(8);
    auto* titleRow = new QHBoxLayout;
    auto* badge = new QLabel(dialog);
    badge->setPixmap(glyphs::appBadge().pixmap(32, 32));
    titleRow->addWidget(badge);
    titleRow->addWidget(settings_ui::heading(QStringLiteral("Veltrona ERP"), dialog), 1);
    column->addLayout(titleRow);
    column->addWidget(settings_ui::mutedLine(QStringLiteral("Version 1.1.0"), dialog));
    column->addWidget(line(QStringLiteral("Full-featured ERP for Indian small & medium businesses. "
                                          "GST compliant, offline-capable, built for simplicity."),
                           dialog));
    column->addWidget(
        settings_ui::mutedLine(QStringLiteral("Module: ") + AppCapabilities::label(), dialog, 12));
    column->addWidget(
        settings_ui::mutedLine(QStringLiteral("Local data + sync when online"), dialog, 12));
    column->addWidget(line(QStringLiteral("Features:"), dialog, 13, QFont::Bold));
    // One label holds the whole list; the line breaks in the text separate its entries.
    column->addWidget(settings_ui::mutedLine(
        QStringLiteral("• GST Invoicing (CGST/SGST/IGST)\n• Purchase & Inventory Management\n"
                       "• Accounting & Reports\n• PDF Invoice Generation\n• Multi-user Support"),
        dialog));
    closeOnly(dialog, column);
    return dialog;
}

QDialog* desktopModule(QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("moduleInfoDialog"));
    QVBoxLayout* column = settings_ui::dialogColumn(dialog, QStringLiteral("Desktop Module"), 400);
    // Fixed text: no setting or sync state is asked for when the dialog opens.
    for (const char* text : {"Online + offline mode with sync when connectivity returns.",
                             "Connection mode: Online + offline", "Offline data: Supported",
                             "Sync engine: Supported", "File sync: Supported"})
        column->addWidget(line(QString::fromUtf8(text), dialog));
    closeOnly(dialog, column);
    return dialog;
}

}  // namespace info_dialogs

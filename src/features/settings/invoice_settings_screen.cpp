/*
 * Lets the user edit how invoices are numbered, worded and printed, and keeps those choices in two
 * places: the server, through SettingsRepository, and this computer's Preferences. The constructor
 * builds the form and starts two independent coroutines, load() for the settings and
 * loadLogoFile() for the picture. Handlers copy the template and printer choices into members,
 * while text stays in its widgets until edited() gathers it. refresh() then derives buttons,
 * labels and spinners from those members, so it has to follow a change to the state it displays.
 * load() and save() also keep snapshots of what was last stored, and hasUnsavedChanges() compares
 * the form with them. Coroutines that touch the screen after a wait hold a QPointer to it, because
 * it may be destroyed meanwhile.
 */
#include "features/settings/invoice_settings_screen.h"

#include "core/config/preference_keys.h"
#include "core/pdf/document_output.h"
#include "core/pdf/pdf_service.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/preferences.h"
#include "core/repositories/settings_repository.h"
#include "core/services/auth_service.h"
#include "core/services/business_images.h"
#include "core/utils/app_error.h"
#include "core/utils/error_utils.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/leave_guard.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/detail_body.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/image_card.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/pdf_preview_page.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/toggle_switch.h"
#include "ui_base/widgets/ui_helpers.h"

#include <qcoro/qcorofuture.h>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace is = invoice_settings;
using Tone = AppTheme::Tone;

namespace {

// Filter handed to the open dialog in pickLogo(): a label, then the accepted name patterns in
// brackets, separated by spaces.
const QString kImageFilter = QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp)");

// Empty when there are no stores, no AuthService or no id for the business it holds. pickLogo()
// takes no picture in that case, since a logo is filed under its owner.
std::optional<qint64> currentBusinessId() {
    AppStores* all = AppStores::current();
    AuthService* auth = all ? all->find<AuthService>() : nullptr;
    return auth ? BusinessImages::businessId(auth->business()) : std::nullopt;
}

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    auto* label = ui::plainLabel(text, parent);
    label->setObjectName(QStringLiteral("sectionTitle"));
    AppTheme::setFontSize(label, 12, QFont::Bold);
    AppTheme::setTextTone(label, Tone::Muted);
    return label;
}

// Small muted helper text. It wraps, so a long hint grows downwards instead of forcing the form
// wider.
QLabel* hint(const QString& text, QWidget* parent) {
    auto* label = ui::plainLabel(text, parent);
    label->setWordWrap(true);
    AppTheme::setFontSize(label, 12);
    AppTheme::setTextTone(label, Tone::Muted);
    return label;
}

// A layout's entry in the drop-down: its name in bold, its description
// below in small muted letters (the description is the item's tool tip).
class TemplateEntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws in two passes: the style paints the row's background and selection from a copy of the
    // option without text, then the name and description are drawn over it by hand. The area is
    // inset by 12 px at the sides and 4 px at the top and bottom.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        // initStyleOption() has just filled in the display name. Left there, the style would draw
        // it as well, underneath the two lines painted below.
        plain.text.clear();
        QStyle* style = plain.widget ? plain.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
        const QRect area = option.rect.adjusted(12, 4, -12, -4);
        const bool selected = option.state & QStyle::State_Selected;
        // The view uses the same painter for other rows, so the font and pen changed here are put
        // back by restore() at the end.
        painter->save();
        QFont name = option.font;
        name.setBold(true);
        painter->setFont(name);
        painter->setPen(
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const int nameHeight = QFontMetrics(name).height();
        painter->drawText(area.left(), area.top(), area.width(), nameHeight,
                          Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
        QFont small = option.font;
        // The description is 85% of the item font, so a 10 pt font gives 8.5 pt.
        small.setPointSizeF(option.font.pointSizeF() * 0.85);
        painter->setFont(small);
        // A selected row keeps the highlighted text colour set above; the muted tone is chosen for
        // the normal background.
        if (!selected)
            painter->setPen(AppTheme::tone(Tone::Muted));
        painter->drawText(area.left(), area.top() + nameHeight, area.width(),
                          area.height() - nameHeight, Qt::AlignLeft | Qt::AlignTop,
                          index.data(Qt::ToolTipRole).toString());
        painter->restore();
    }

    // Makes room for what paint() draws: one bold line, one plain line and 10 px. With heights of
    // 16 and 15 px the row is 41 px high, of which paint() gives up 8 px as its top and bottom
    // inset. A change to the inset or fonts there needs the same change here.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        QFont name = option.font;
        name.setBold(true);
        size.setHeight(QFontMetrics(name).height() + QFontMetrics(option.font).height() + 10);
        return size;
    }
};

// Blocking read of the whole file. A file that cannot be opened throws an AppError with the
// system's reason, so an empty result is not used to signal that failure.
QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("The logo could not be read: %1").arg(file.errorString()));
    return file.readAll();
}

// Runs readFile() on a pool thread so that a slow disk does not freeze the window. An AppError is
// carried back as the second half of the pair and thrown again in the awaiting coroutine, where
// callers can catch it as usual. The path is taken by value because the caller's string could be
// gone before the worker reads it.
QCoro::Task<QByteArray> readFileOffThread(QString path) {
    auto future = QtConcurrent::run([path] {
        try {
            return std::make_pair(readFile(path), QString());
        } catch (const AppError& e) {
            return std::make_pair(QByteArray(), e.text());
        }
    });
    const std::pair<QByteArray, QString> read = co_await future;
    // Empty text stands for success; the bytes may be empty either way, so they cannot be used to
    // tell.
    if (!read.second.isEmpty())
        throw AppError(read.second);
    co_return read.first;
}

}  // namespace

// Widgets come first, then the connections, then the first refresh() and the two loads. That order
// matters: QCoro coroutines start running inside the call, and load() uses the form before its
// first wait.
InvoiceSettingsScreen::InvoiceSettingsScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("InvoiceSettingsScreen"));
    const QColor brand = AppTheme::tone(Tone::Brand);
    const QColor onBrand = AppTheme::named(AppTheme::Named::OnBrand);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_body = new DetailBody;
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_form = new QWidget;
    m_form->setObjectName(QStringLiteral("invoiceSettingsForm"));
    // The form stops growing at 760 px and its row centres it in what is left. A 1000 px viewport
    // therefore leaves 120 px on either side.
    m_form->setMaximumWidth(760);
    auto* column = new QVBoxLayout(m_form);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    auto* centre = new QWidget;
    auto* centreRow = new QHBoxLayout(centre);
    centreRow->setContentsMargins(0, 0, 0, 0);
    centreRow->addWidget(m_form, 1);
    scroll->setWidget(centre);
    m_body->setContent(scroll);

    const auto line = [&](const char* name) {
        auto* edit = new QLineEdit(m_form);
        edit->setObjectName(QLatin1String(name));
        edit->setMaxLength(100);
        return edit;
    };
    // Multi-line field with a fixed height of the given number of text lines plus 18 px for frame
    // and margins. With 16 px line spacing, three lines give 66 px.
    const auto block = [&](const char* name, int lines) {
        auto* edit = new QPlainTextEdit(m_form);
        edit->setObjectName(QLatin1String(name));
        // Tab moves on to the next field here, as it does in the single-line fields, instead of
        // being typed into the text.
        edit->setTabChangesFocus(true);
        edit->setFixedHeight(QFontMetrics(edit->font()).lineSpacing() * lines + 18);
        return edit;
    };

    // 1-2. Template, its preview and the strip.
    column->addWidget(sectionTitle(QStringLiteral("Invoice Template"), m_form));
    auto* templateRow = new QHBoxLayout;
    m_templateBox = new QComboBox(m_form);
    m_templateBox->setObjectName(QStringLiteral("templateBox"));
    // The combo box does not take ownership of a delegate, so the parent given here is what
    // deletes it.
    m_templateBox->setItemDelegate(new TemplateEntryDelegate(m_templateBox));
    // Rows are added in the order of templateChoices(), and both the change handler and load()
    // rely on row n being choice n. Sorting or filtering the box would break that. The tool tip
    // role carries the description that the delegate paints.
    for (const is::TemplateChoice& c : is::templateChoices()) {
        m_templateBox->addItem(c.displayName);
        m_templateBox->setItemData(m_templateBox->count() - 1, c.description, Qt::ToolTipRole);
    }
    templateRow->addLayout(
        FormLabels::labelled(QStringLiteral("Select Template"), m_templateBox, m_form), 1);
    m_preview =
        new QPushButton(glyphs::icon(Glyph::Eye, brand, 18), QStringLiteral("Preview"), m_form);
    m_preview->setObjectName(QStringLiteral("previewButton"));
    AppTheme::setButtonVariant(m_preview, AppTheme::ButtonVariant::Outlined);
    templateRow->addWidget(m_preview, 0, Qt::AlignBottom);
    column->addLayout(templateRow);
    auto* strip = new QFrame(m_form);
    strip->setObjectName(QStringLiteral("templateStripFrame"));
    AppTheme::setTint(strip, Tone::Brand, AppTheme::TintShape::Notice);
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(10, 8, 10, 8);
    auto* check = new QLabel(strip);
    check->setPixmap(glyphs::pixmap(Glyph::Verified, brand, 18));
    stripRow->addWidget(check);
    m_strip = ui::plainLabel(QString(), strip);
    m_strip->setObjectName(QStringLiteral("templateStrip"));
    m_strip->setWordWrap(true);
    stripRow->addWidget(m_strip, 1);
    column->addWidget(strip);

    // 3. Logo.
    column->addWidget(sectionTitle(QStringLiteral("Business Logo (shown on PDF)"), m_form));
    m_logoCard = new ImageCard(QStringLiteral("Company Logo"),
                               QStringLiteral("Shown in Tally & GST Pro PDF templates.\n"
                                              "Recommended: square image, min 200×200px."),
                               QSize(80, 80),
                               glyphs::pixmap(Glyph::Storefront, AppTheme::tone(Tone::Muted), 30),
                               QStringLiteral("logo"), m_form);
    column->addWidget(m_logoCard);

    // 4. Numbering.
    column->addWidget(sectionTitle(QStringLiteral("Invoice Numbering"), m_form));
    // Slots are indexed by Field, so the vector must be sized before the assignments below. A
    // further field needs a larger size here and its own line in edited(), showForm() and
    // hasUnsavedChanges(), or it would not be saved, loaded or noticed as changed.
    m_fields.resize(9);
    m_fields[InvoicePrefix] = line("invoicePrefix");
    m_fields[QuotationPrefix] = line("quotationPrefix");
    m_fields[ProformaPrefix] = line("proformaPrefix");
    m_fields[Terms] = block("invoiceTerms", 3);
    m_fields[Footer] = block("invoiceFooter", 2);
    m_fields[BankName] = line("bankName");
    m_fields[BankAccount] = line("bankAccount");
    m_fields[BankIfsc] = line("bankIfsc");
    m_fields[BankBranch] = line("bankBranch");
    // The cast holds because line() created this widget. The hint steers input methods such as
    // on-screen keyboards; it does not convert the text that is typed.
    static_cast<QLineEdit*>(m_fields[BankIfsc])->setInputMethodHints(Qt::ImhUppercaseOnly);
    column->addLayout(
        FormLabels::labelled(QStringLiteral("Invoice Number Prefix"), m_fields[InvoicePrefix],
                             m_form, hint(QStringLiteral("e.g. INV, 2024-25/, GST-"), m_form)));
    column->addLayout(FormLabels::labelled(
        QStringLiteral("Quotation Number Prefix"), m_fields[QuotationPrefix], m_form,
        hint(QStringLiteral("e.g. QUO, QT-2024/ — numbered separately from Proforma"), m_form)));
    column->addLayout(FormLabels::labelled(
        QStringLiteral("Proforma Invoice Number Prefix"), m_fields[ProformaPrefix], m_form,
        hint(QStringLiteral("e.g. PRO, PI-2024/ — numbered separately from Quotation"), m_form)));

    // 5. Content.
    column->addWidget(sectionTitle(QStringLiteral("Invoice Content"), m_form));
    column->addLayout(FormLabels::labelled(QStringLiteral("Payment Terms"), m_fields[Terms], m_form,
                                           hint(QStringLiteral("Shown on every invoice"), m_form)));
    column->addLayout(
        FormLabels::labelled(QStringLiteral("Invoice Footer Note"), m_fields[Footer], m_form,
                             hint(QStringLiteral("Thank you message or disclaimer"), m_form)));

    // 6. Bank.
    column->addWidget(sectionTitle(QStringLiteral("Bank Details (shown on invoice PDF)"), m_form));
    column->addLayout(
        FormLabels::labelled(QStringLiteral("Bank Name"), m_fields[BankName], m_form));
    column->addLayout(
        FormLabels::labelled(QStringLiteral("Account Number"), m_fields[BankAccount], m_form));
    auto* ifscRow = new QHBoxLayout;
    ifscRow->addLayout(
        FormLabels::labelled(QStringLiteral("IFSC Code"), m_fields[BankIfsc], m_form), 1);
    ifscRow->addLayout(FormLabels::labelled(QStringLiteral("Branch"), m_fields[BankBranch], m_form),
                       1);
    column->addLayout(ifscRow);

    // 7. Thermal printer.
    column->addWidget(sectionTitle(QStringLiteral("Thermal Printer"), m_form));
    QFrame* thermal = ui::card(m_form);
    thermal->setObjectName(QStringLiteral("thermalPanel"));
    auto* thermalColumn = new QVBoxLayout(thermal);
    thermalColumn->setContentsMargins(12, 12, 12, 12);
    m_paperBox = new QComboBox(thermal);
    m_paperBox->setObjectName(QStringLiteral("paperBox"));
    // The label is what the user sees, while the value travels as item data. The value is what
    // gets stored in Preferences, looked up again in load() and handed to the PDF service.
    for (const is::PaperSize& p : is::paperSizes()) m_paperBox->addItem(p.label, p.value);
    thermalColumn->addLayout(
        FormLabels::labelled(QStringLiteral("Paper Size"), m_paperBox, thermal));
    auto* copiesRow = new QHBoxLayout;
    copiesRow->addWidget(ui::plainLabel(QStringLiteral("Number of Copies"), thermal), 1);
    m_minus = new QPushButton(QStringLiteral("−"), thermal);
    m_minus->setObjectName(QStringLiteral("copiesMinus"));
    m_minus->setAccessibleName(QStringLiteral("Fewer copies"));
    AppTheme::setButtonVariant(m_minus, AppTheme::ButtonVariant::Outlined);
    m_copiesLabel = ui::plainLabel(QStringLiteral("1"), thermal);
    m_copiesLabel->setObjectName(QStringLiteral("copiesValue"));
    m_copiesLabel->setAlignment(Qt::AlignCenter);
    m_copiesLabel->setMinimumWidth(28);
    AppTheme::setFontSize(m_copiesLabel, 15, QFont::Bold);
    m_plus = new QPushButton(QStringLiteral("+"), thermal);
    m_plus->setObjectName(QStringLiteral("copiesPlus"));
    m_plus->setAccessibleName(QStringLiteral("More copies"));
    AppTheme::setButtonVariant(m_plus, AppTheme::ButtonVariant::Outlined);
    copiesRow->addWidget(m_minus);
    copiesRow->addWidget(m_copiesLabel);
    copiesRow->addWidget(m_plus);
    thermalColumn->addLayout(copiesRow);
    auto* cutRow = new QHBoxLayout;
    auto* cutTexts = new QVBoxLayout;
    cutTexts->setSpacing(2);
    cutTexts->addWidget(ui::plainLabel(QStringLiteral("Auto-cut after print"), thermal));
    cutTexts->addWidget(hint(QStringLiteral("Send cut command to printer"), thermal));
    cutRow->addLayout(cutTexts, 1);
    m_autoCutSwitch = new ToggleSwitch(thermal);
    m_autoCutSwitch->setObjectName(QStringLiteral("autoCutSwitch"));
    m_autoCutSwitch->setAccessibleName(QStringLiteral("Auto-cut after print"));
    cutRow->addWidget(m_autoCutSwitch);
    thermalColumn->addLayout(cutRow);
    m_testPrint = new QPushButton(glyphs::icon(Glyph::Printer, brand, 18),
                                  QStringLiteral("Test Thermal Print"), thermal);
    m_testPrint->setObjectName(QStringLiteral("testThermalPrint"));
    AppTheme::setButtonVariant(m_testPrint, AppTheme::ButtonVariant::Outlined);
    thermalColumn->addWidget(m_testPrint);
    column->addWidget(thermal);

    // 8. Save.
    m_saveButton = new QPushButton(QStringLiteral("Save Settings"), m_form);
    m_saveButton->setObjectName(QStringLiteral("saveSettings"));
    m_saveButton->setMinimumHeight(44);
    AppTheme::setButtonVariant(m_saveButton, AppTheme::ButtonVariant::Filled);
    // The ring is a child of the button but sits in no layout, so refresh() has to position it.
    m_saveRing = new SpinnerRing(18, 2.2, onBrand, m_saveButton);
    column->addWidget(m_saveButton);
    column->addStretch(1);

    m_saveAction = new QPushButton(QStringLiteral("SAVE"));
    m_saveAction->setObjectName(QStringLiteral("saveAction"));
    m_saveAction->setToolTip(QStringLiteral("Save (Ctrl+S)"));
    AppTheme::setButtonVariant(m_saveAction, AppTheme::ButtonVariant::Text);
    m_saveActionRing = new SpinnerRing(16, 2, brand, m_saveAction);
    outer->addWidget(new AppScaffold(QStringLiteral("Invoice Settings"), m_body, {m_saveAction}));

    // Reactions.
    connect(m_templateBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < is::templateChoices().size())
            m_template = is::templateChoices().at(index).value;
        refresh();
    });
    // No refresh() here, as nothing else on the form depends on the paper size.
    connect(m_paperBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            m_paperSize = m_paperBox->itemData(index).toString();
    });
    // The count is held at the limit here as well as by the button being disabled in refresh(), so
    // m_copies stays in range however the click arrives.
    connect(m_minus, &QPushButton::clicked, this, [this] {
        m_copies = std::max(is::kMinCopies, m_copies - 1);
        refresh();
    });
    connect(m_plus, &QPushButton::clicked, this, [this] {
        m_copies = std::min(is::kMaxCopies, m_copies + 1);
        refresh();
    });
    connect(m_autoCutSwitch, &QAbstractButton::toggled, this, [this](bool on) { m_autoCut = on; });
    // Dropping the returned Task does not cancel the work. A QCoro coroutine starts at once and
    // keeps its own frame until it ends, possibly after this screen has gone.
    connect(m_logoCard->upload, &QPushButton::clicked, this,
            [this] { QCoro::Task<> t = pickLogo(); });
    connect(m_logoCard->remove, &QPushButton::clicked, this, [this] { removeLogo(); });
    connect(m_preview, &QPushButton::clicked, this,
            [this] { QCoro::Task<> t = previewTemplate(); });
    connect(m_testPrint, &QPushButton::clicked, this,
            [this] { QCoro::Task<> t = testThermalPrint(); });
    connect(m_saveButton, &QPushButton::clicked, this, [this] { QCoro::Task<> t = save(); });
    connect(m_saveAction, &QPushButton::clicked, this, [this] { QCoro::Task<> t = save(); });
    auto* saveKey = new QShortcut(QKeySequence::Save, this);
    // Ctrl+S reacts when the focus is on this screen or one of its children, so it does not fire
    // for another part of the same window.
    saveKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveKey, &QShortcut::activated, this, [this] {
        // A shortcut does not know whether the save buttons are enabled, so the condition
        // refresh() uses for them is repeated. Without the error check, a form that never loaded
        // could be saved over the stored settings.
        if (!m_loading && !m_saving && m_error.isEmpty())
            QCoro::Task<> t = save();
    });
    // Enter steps to the next field instead of saving. The two multi-line fields are left out
    // because Enter starts a new line there.
    for (const Field f : {InvoicePrefix, QuotationPrefix, ProformaPrefix, BankName, BankAccount,
                          BankIfsc, BankBranch}) {
        connect(static_cast<QLineEdit*>(m_fields[f]), &QLineEdit::returnPressed, this,
                [this] { focusNextChild(); });
    }

    // The guard receives a function, not a value, so the answer reflects the form at the moment it
    // is asked.
    LeaveGuard::install(this, [this] { return hasUnsavedChanges(); });
    refresh();
    QCoro::Task<> loading = load();
    QCoro::Task<> logo = loadLogoFile();
}

// Hides whether a field is single-line or multi-line. An index without a widget gives an empty
// string, as value() returns null for it.
QString InvoiceSettingsScreen::fieldText(Field field) const {
    QWidget* w = m_fields.value(field);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* block = qobject_cast<QPlainTextEdit*>(w))
        return block->toPlainText();
    return {};
}

void InvoiceSettingsScreen::setFieldText(Field field, const QString& text) {
    QWidget* w = m_fields.value(field);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(text);
    else if (auto* block = qobject_cast<QPlainTextEdit*>(w))
        block->setPlainText(text);
}

QWidget* InvoiceSettingsScreen::fieldWidget(Field field) const {
    return m_fields.value(field);
}

// Null unless the body is in its failed state, so callers can use the result to tell whether an
// error is on display.
QWidget* InvoiceSettingsScreen::errorView() const {
    return m_body->state() == DetailBody::State::Failed ? m_body->errorView() : nullptr;
}

// Takes the texts exactly as typed, without trimming. Paper size, auto-cut and copies are not part
// of the result: they belong to this computer, and save() stores them separately.
InvoiceSettings InvoiceSettingsScreen::edited() const {
    InvoiceSettings s;
    s.invoicePrefix = fieldText(InvoicePrefix);
    s.quotationPrefix = fieldText(QuotationPrefix);
    s.proformaPrefix = fieldText(ProformaPrefix);
    s.terms = fieldText(Terms);
    s.footer = fieldText(Footer);
    s.bankName = fieldText(BankName);
    s.bankAccount = fieldText(BankAccount);
    s.bankIfsc = fieldText(BankIfsc);
    s.bankBranch = fieldText(BankBranch);
    s.templateName = InvoiceTemplates::name(m_template);
    return s;
}

// False while loading or after a failed load, because the form then holds nothing that can be
// compared. Templates are compared as parsed values and not as names, so two spellings that parse
// to the same layout do not count as a change. A new logo or its removal is not counted either, as
// both take effect at once.
bool InvoiceSettingsScreen::hasUnsavedChanges() const {
    if (m_loading || !m_error.isEmpty())
        return false;
    const InvoiceSettings now = edited();
    const InvoiceSettings& was = m_saved;
    return now.invoicePrefix != was.invoicePrefix || now.quotationPrefix != was.quotationPrefix ||
           now.proformaPrefix != was.proformaPrefix || now.terms != was.terms ||
           now.footer != was.footer || now.bankName != was.bankName ||
           now.bankAccount != was.bankAccount || now.bankIfsc != was.bankIfsc ||
           now.bankBranch != was.bankBranch ||
           m_template != is::templateFromName(was.templateName) || m_paperSize != m_savedPaper ||
           m_autoCut != m_savedAutoCut || m_copies != m_savedCopies;
}

// Brings the widgets in line with the members and changes no settings itself, so it can be called
// repeatedly.
void InvoiceSettingsScreen::refresh() {
    // Loading is tested first, so a retry shows the loading state and not the previous error. The
    // callback passed to showError() is that retry.
    if (m_loading)
        m_body->showLoading();
    else if (!m_error.isEmpty())
        m_body->showError(m_error, [this] { QCoro::Task<> t = load(); });
    else
        m_body->showContent();
    const is::TemplateChoice& choice = is::choiceOf(m_template);
    m_strip->setText(choice.displayName + QStringLiteral(" — ") + choice.description);
    m_copiesLabel->setText(QString::number(m_copies));
    m_minus->setEnabled(m_copies > is::kMinCopies);
    m_plus->setEnabled(m_copies < is::kMaxCopies);
    const bool hasLogo = m_logoFile.has_value();
    // m_logoFile decides whether there is a logo; the card's pixmap is merely its picture. Code
    // that sets or clears one must do the same to the other.
    m_logoCard->display(hasLogo ? m_logoCard->image : QPixmap(), m_logoBusy);
    m_logoCard->upload->setText(m_logoBusy ? QString()
                                : hasLogo  ? QStringLiteral("Change Logo")
                                           : QStringLiteral("Upload Logo"));
    const bool formUp = !m_loading && m_error.isEmpty();
    m_saveButton->setEnabled(formUp && !m_saving);
    m_saveAction->setEnabled(formUp && !m_saving);
    m_saveButton->setText(m_saving ? QString() : QStringLiteral("Save Settings"));
    m_saveAction->setText(m_saving ? QString() : QStringLiteral("SAVE"));
    m_saveRing->setVisible(m_saving);
    m_saveActionRing->setVisible(m_saving);
    // Centres each ring in its button, whose text was emptied above to make room. A 200 px button
    // with an 18 px ring puts it at x = 91.
    if (m_saving) {
        m_saveRing->move((m_saveButton->width() - m_saveRing->width()) / 2,
                         (m_saveButton->height() - m_saveRing->height()) / 2);
        m_saveActionRing->move((m_saveAction->width() - m_saveActionRing->width()) / 2,
                               (m_saveAction->height() - m_saveActionRing->height()) / 2);
    }
}

void InvoiceSettingsScreen::showForm(const InvoiceSettings& s) {
    setFieldText(InvoicePrefix, s.invoicePrefix);
    setFieldText(QuotationPrefix, s.quotationPrefix);
    setFieldText(ProformaPrefix, s.proformaPrefix);
    setFieldText(Terms, s.terms);
    setFieldText(Footer, s.footer);
    setFieldText(BankName, s.bankName);
    setFieldText(BankAccount, s.bankAccount);
    setFieldText(BankIfsc, s.bankIfsc);
    setFieldText(BankBranch, s.bankBranch);
}

// Used for the first load and for retries. Server settings are awaited first, then printer choices
// are read from Preferences, then the snapshots are taken and the boxes set. Either outcome ends
// in refresh() and loadFinished, unless the screen has been destroyed.
QCoro::Task<> InvoiceSettingsScreen::load() {
    QPointer<InvoiceSettingsScreen> self(this);
    m_loading = true;
    m_error.clear();
    refresh();
    try {
        const InvoiceSettings settings = co_await SettingsRepository::instance().invoiceSettings();
        // Members must not be touched after a wait until this check has passed.
        if (!self)
            co_return;
        showForm(settings);
        Preferences& prefs = Preferences::instance();
        // The server's choice replaces whatever this computer held.
        prefs.setValue(QString(PreferenceKeys::invoiceTemplate), settings.templateName);
        m_template = is::templateFromName(settings.templateName);
        const QVariant paper = prefs.value(QString(PreferenceKeys::thermalPaperSize));
        // An invalid variant means the key was never stored on this computer. The defaults are
        // then 80mm paper, auto-cut on and the smallest number of copies.
        m_paperSize = paper.isValid() ? paper.toString() : QStringLiteral("80mm");
        const QVariant cut = prefs.value(QString(PreferenceKeys::thermalAutoCut));
        m_autoCut = cut.isValid() ? cut.toBool() : true;
        const QVariant copies = prefs.value(QString(PreferenceKeys::thermalCopies));
        // A stored number outside the limits is pulled back to the nearest one. Text that is not a
        // number converts to 0 and is clamped in the same way.
        m_copies = copies.isValid() ? std::clamp(copies.toInt(), is::kMinCopies, is::kMaxCopies)
                                    : is::kMinCopies;
        m_saved = settings;
        // Rewrites the name in the form edited() produces, so the snapshot and a later untouched
        // edit agree even if the server spelled it differently.
        m_saved.templateName = InvoiceTemplates::name(m_template);
        m_savedPaper = m_paperSize;
        m_savedAutoCut = m_autoCut;
        m_savedCopies = m_copies;
        {
            // The members already hold the loaded values. Without the blockers, setting the boxes
            // would run the change handlers, and the template one would call refresh() in the
            // middle of loading.
            const QSignalBlocker a(m_templateBox), b(m_paperBox), c(m_autoCutSwitch);
            m_templateBox->setCurrentIndex(int(std::distance(
                is::templateChoices().begin(),
                std::find_if(
                    is::templateChoices().begin(), is::templateChoices().end(),
                    [this](const is::TemplateChoice& t) { return t.value == m_template; }))));
            // A stored size that is not on the list gives -1, which leaves the box without a
            // selection while m_paperSize keeps the stored text.
            const int paperIndex = m_paperBox->findData(m_paperSize);
            m_paperBox->setCurrentIndex(paperIndex);
            m_autoCutSwitch->setChecked(m_autoCut);
        }
        // Cleared after the snapshots and boxes are in place, since hasUnsavedChanges() begins
        // comparing from here on.
        m_loading = false;
    } catch (...) {
        if (!self)
            co_return;
        m_loading = false;
        m_error = friendlyError(std::current_exception());
    }
    refresh();
    // Focus goes to the first field once refresh() has brought the form up; after a failure the
    // error view is left alone.
    if (!m_loading && m_error.isEmpty())
        m_fields[InvoicePrefix]->setFocus();
    emit loadFinished();
}

// Runs apart from load(), so a missing or unreadable picture does not hold up the settings. In
// either case m_logoFile stays empty and the card offers an upload.
QCoro::Task<> InvoiceSettingsScreen::loadLogoFile() {
    QPointer<InvoiceSettingsScreen> self(this);
    const std::optional<QString> path =
        BusinessImages::currentPath(BusinessImages::Kind::Logo, currentBusinessId());
    if (!path)
        co_return;
    const QString file = *path;
    const QImage image = co_await BusinessImages::read(file);
    if (!self || image.isNull())
        co_return;
    m_logoFile = file;
    m_logoCard->image = QPixmap::fromImage(image);
    refresh();
}

// Asks for a picture, has it copied for the current business and shows the copy. The choice
// applies immediately on this computer, and the next save() sends the picture to the server.
// Cancelling the dialog passes through to the same clean-up as success and failure.
QCoro::Task<> InvoiceSettingsScreen::pickLogo() {
    QPointer<InvoiceSettingsScreen> self(this);
    if (m_logoBusy)
        co_return;
    m_logoBusy = true;
    refresh();
    try {
        const QString title = QStringLiteral("Choose a logo");
        const QString filter = kImageFilter;
        const std::optional<QString> chosen =
            co_await FileDialogs::instance().openFile(this, title, filter);
        // Looked up after the dialog closes, so the picture goes to the business that is current
        // then and not to the one from before a long wait.
        const std::optional<qint64> owner = currentBusinessId();
        if (self && chosen && !chosen->isEmpty() && owner) {
            const QString dest = BusinessImages::pickDestination(BusinessImages::Kind::Logo, owner);
            const QString source = *chosen;
            const QImage copy =
                co_await BusinessImages::take(BusinessImages::Kind::Logo, source, owner);
            // Reached after the copy has succeeded; a copy that throws skips it. It needs no
            // member of the screen, so it also runs when the screen was closed during the copy.
            BusinessImages::setInUse(BusinessImages::Kind::Logo, dest);
            if (self) {
                m_logoCard->image = QPixmap::fromImage(copy);
                m_logoFile = dest;
            }
        }
    } catch (...) {
        // A pick that fails leaves the logo shown before.
        qWarning("Logo not taken: %s", qPrintable(friendlyError(std::current_exception())));
    }
    // Common to all outcomes: if the busy flag stayed set, the check at the top would turn away
    // further picks.
    if (self) {
        m_logoBusy = false;
        refresh();
        emit logoFinished();
    }
}

// Takes effect at once, not on save. The next save() then sends an empty logo text.
void InvoiceSettingsScreen::removeLogo() {
    // Without m_logoFile a path may still be stored, for example when loadLogoFile() could not
    // read the picture. Removing the preference clears that path too.
    if (m_logoFile)
        BusinessImages::discard(BusinessImages::Kind::Logo, *m_logoFile);
    else
        Preferences::instance().remove(QString(PreferenceKeys::businessLogoPath));
    m_logoFile.reset();
    m_logoCard->image = QPixmap();
    refresh();
}

// Reads the logo, sends everything to the server and, once an answer arrives, stores this
// computer's choices. The check at the top keeps a second press or Ctrl+S from starting another
// save while one is running.
QCoro::Task<> InvoiceSettingsScreen::save() {
    QPointer<InvoiceSettingsScreen> self(this);
    if (m_saving || m_loading)
        co_return;
    m_saving = true;
    refresh();
    // Values are copied before the first wait, because the user can go on editing during the
    // request. If copies was 2 when saving began and is 3 when the answer comes, 2 is recorded as
    // saved and the change to 3 still counts as unsaved.
    const InvoiceSettings settings = edited();
    const QString paper = m_paperSize;
    const bool autoCut = m_autoCut;
    const int copies = m_copies;
    try {
        QString logo;
        // Stays empty without a logo. Otherwise the file goes as Base64 text, four characters for
        // each three bytes. A file that cannot be read throws here, before anything is sent or
        // stored.
        if (m_logoFile) {
            const QString file = *m_logoFile;
            const QByteArray bytes = co_await readFileOffThread(file);
            logo = QString::fromLatin1(bytes.toBase64());
        }
        const SettingsWriteResult result =
            co_await SettingsRepository::instance().saveInvoiceSettings(settings, logo);
        // The answer came: this computer follows the choices whatever it said.
        Preferences& prefs = Preferences::instance();
        // Written before the screen is checked, so the choices are kept even if the user has left
        // in the meantime.
        prefs.setValue(QString(PreferenceKeys::invoiceTemplate), settings.templateName);
        prefs.setValue(QString(PreferenceKeys::thermalPaperSize), paper);
        prefs.setValue(QString(PreferenceKeys::thermalAutoCut), autoCut);
        prefs.setValue(QString(PreferenceKeys::thermalCopies), copies);
        if (self) {
            // The printer choices have just been stored here, so they count as saved even when the
            // server refuses. m_saved moves on success alone, which keeps refused texts marked as
            // unsaved.
            m_savedPaper = paper;
            m_savedAutoCut = autoCut;
            m_savedCopies = copies;
            if (result.success) {
                m_saved = settings;
                MessageBar::show(this, QStringLiteral("Settings saved!"),
                                 QColor::fromRgba(MessageBar::kGreen));
            } else {
                MessageBar::show(
                    this, result.message.isEmpty() ? QStringLiteral("Failed") : result.message,
                    QColor::fromRgba(MessageBar::kRed));
            }
        }
    } catch (...) {
        // A failed logo read or request ends here with Preferences and snapshots unchanged, so the
        // user can simply save again.
        if (self)
            MessageBar::show(this, friendlyError(std::current_exception()),
                             QColor::fromRgba(MessageBar::kRed));
    }
    if (self) {
        m_saving = false;
        refresh();
        emit saveFinished();
    }
}

// Sample business for both test outputs, made from the bank fields as they stand on the form,
// saved or not, and the current logo. After the wait it works with locals alone, so it does not
// depend on the screen still existing. An unreadable logo throws to the caller.
QCoro::Task<QVariantMap> InvoiceSettingsScreen::buildSampleBusiness() {
    const is::BankTexts bank{fieldText(BankName), fieldText(BankAccount), fieldText(BankIfsc),
                             fieldText(BankBranch)};
    std::optional<QByteArray> logo;
    if (m_logoFile) {
        const QString file = *m_logoFile;
        logo = co_await readFileOffThread(file);
    }
    co_return is::sampleBusiness(bank, logo);
}

// Renders sample data in the selected layout and opens the result as a page. The layout is copied
// first, so title and PDF match even if another template is picked during rendering.
QCoro::Task<> InvoiceSettingsScreen::previewTemplate() {
    QPointer<InvoiceSettingsScreen> self(this);
    const InvoiceTemplate layout = m_template;
    const QString title = is::choiceOf(layout).displayName + QStringLiteral(" Template Preview");
    try {
        const QVariantMap business = co_await buildSampleBusiness();
        const QVariantMap invoice = is::sampleInvoice();
        const QVariantList items = is::sampleItems();
        auto rendering = PdfService::generateSalesInvoice(business, invoice, items, layout);
        const QByteArray pdf = co_await std::move(rendering);
        if (self) {
            if (Navigator* nav = Navigator::of(this)) {
                auto* page = new PdfPreviewPage(title, pdf, PdfPreviewPage::Actions::None);
                // The page's result is not awaited, so previewFinished is emitted without waiting
                // for the user to close the preview.
                QCoro::Task<QVariant> shown = nav->pushPage(page);
            }
        }
    } catch (...) {
        // A sample that cannot be drawn opens nothing.
        qWarning("Template preview failed: %s",
                 qPrintable(friendlyError(std::current_exception())));
    }
    if (self)
        emit previewFinished();
}

// Prints sample data with the paper size and copies now on the form, without saving them first.
// Both are copied before the waits, and the roll format comes from the same paper text as the PDF,
// so page and printer settings agree.
QCoro::Task<> InvoiceSettingsScreen::testThermalPrint() {
    QPointer<InvoiceSettingsScreen> self(this);
    const QString paper = m_paperSize;
    const int copies = m_copies;
    const is::RollFormat roll = is::rollFormat(paper);
    try {
        const QVariantMap business = co_await buildSampleBusiness();
        const QVariantMap invoice = is::sampleInvoice();
        const QVariantList items = is::sampleItems();
        auto rendering =
            PdfService::generateThermalInvoice(business, copies, invoice, items, paper);
        const QByteArray pdf = co_await std::move(rendering);
        // Nothing is sent to the printer if the screen was closed while the PDF was being made.
        if (self) {
            const QString job = QStringLiteral("Thermal Test Print");
            co_await DocumentOutput::current().printRoll(pdf, job, roll.widthMm, roll.marginMm);
        }
    } catch (...) {
        // Shown to the user, unlike a failed preview, which is merely logged.
        if (self)
            MessageBar::show(
                this, QStringLiteral("Print error: ") + friendlyError(std::current_exception()),
                QColor::fromRgba(MessageBar::kRed));
    }
    if (self)
        emit printFinished();
}

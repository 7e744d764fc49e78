/*
 * Fits the shared document entry base to quotations, proforma invoices and sales orders. The
 * constructor creates the controller, hands it the document to edit or the values to carry over,
 * and only then lets the base build the widgets. From there the controller's entry is the shared
 * state: the overrides build the form and footer once, and syncKindFields and refreshTotals write
 * the current labels, dates and amounts into them.
 */
#include "features/quotations/add_quotation_screen.h"

#include "core/models/invoice_entry_display.h"
#include "core/platform/clock.h"
#include "core/services/business_settings_service.h"
#include "ui_base/routes/route_arguments.h"
#include "ui_base/widgets/ui_helpers.h"

#include "ui_base/widgets/gst_type_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The settings are passed to the base constructor, before any member of the screen exists, so they
// can depend on the kind alone. The object names are the same for all kinds; code that looks
// widgets up by name cannot tell the kind from them.
DocumentEntryKind entryKind(SalesDocKind kind) {
    DocumentEntryKind k;
    k.namePrefix = QStringLiteral("quotation");
    k.formName = QStringLiteral("quotationForm");
    k.saveName = QStringLiteral("saveDocument");
    k.formSpacing = 8;
    k.headingPx = 14;
    k.headingSpacing = 0.5;
    k.lastDay = [] {
        return QDate(2030, 1, 1);
    };
    // An order needs both lists; a quotation shows its form once either is in.
    k.loadingRule = kind == SalesDocKind::Order ? DocumentFormState::Rule::EitherList
                                                : DocumentFormState::Rule::BothLists;
    k.reloadProductsAfterAdd = true;
    return k;
}

}  // namespace

AddQuotationScreen::AddQuotationScreen(SalesDocKind kind, QVariant argument,
                                       std::optional<QuotationEntryController::Deps> deps,
                                       QWidget* parent)
    : DocumentEntryScreen(entryKind(kind), parent) {
    // Only orders get a name of their own; the other kinds share the quotation name.
    setObjectName(kind == SalesDocKind::Order ? QStringLiteral("AddOrderScreen")
                                              : QStringLiteral("AddQuotationScreen"));
    QuotationEntryController::Deps d;
    // Supplied dependencies replace the application's as a whole: neither the session nor the
    // repository source is consulted to fill gaps in them.
    if (deps) {
        d = std::move(*deps);
    } else {
        fillFromSession(d);
        d.source = QuotationEntrySource::fromRepository();
    }
    // The round-off setting and the current time are read once here, so a setting changed while
    // the form is open is not picked up through this call. The screen is the controller's parent
    // and so deletes it.
    m_controller = new QuotationEntryController(
        std::move(d), kind, BusinessSettingsService::instance().roundOffEnabled(), Clock::now(),
        this);
    // Stays empty unless the argument carries a document id, so an argument without one does not
    // start an edit.
    std::optional<SalesDoc> edit;
    if (route_args::documentId(argument))
        edit = route_args::salesDoc(argument, kind == SalesDocKind::Order);
    m_controller->setArgument(edit, CarryOver::from(argument));
    // Must come last: the overrides read entry(), which dereferences m_controller. As this runs
    // inside the constructor, virtual calls stop at this class, and an override added in a derived
    // class would not be used while building.
    build(m_controller);
}

// Chooses the columns of the line grid; unit and GST are shown, description and discount are left
// out.
DocItemsSection::Columns AddQuotationScreen::gridColumns() const {
    DocItemsSection::Columns columns;
    columns.showDescription = false;
    columns.showUnit = true;
    columns.showDiscount = false;
    columns.showGst = true;
    columns.priceLabel = QStringLiteral("Price");
    columns.accent = AppTheme::tone(AppTheme::Tone::Brand);
    return columns;
}

// Creates the footer labels empty. syncKindFields later fills the caption and refreshTotals the
// amount, so both depend on this having run.
QWidget* AddQuotationScreen::buildFigures(QWidget* bar) {
    auto* figures = new QWidget(bar);
    auto* totals = new QVBoxLayout(figures);
    totals->setContentsMargins(0, 0, 0, 0);
    totals->setSpacing(0);
    m_footerLabel = ui::plainLabel(QString(), figures);
    AppTheme::setFontSize(m_footerLabel, 11);
    m_footerLabel->setObjectName(QStringLiteral("footerLabel"));
    totals->addWidget(m_footerLabel);
    m_footerTotal = ui::plainLabel(QString(), figures);
    m_footerTotal->setObjectName(QStringLiteral("footerTotal"));
    AppTheme::setFontSize(m_footerTotal, 20, QFont::Bold);
    AppTheme::setTextTone(m_footerTotal, AppTheme::Tone::Brand);
    totals->addWidget(m_footerTotal);
    return figures;
}

// Adds the sections from top to bottom in the order they appear. The layout must already be set on
// a widget, since that widget becomes the parent of the parts made here.
void AddQuotationScreen::buildForm(QVBoxLayout* v) {
    QWidget* form = v->parentWidget();
    v->addWidget(heading(QStringLiteral("Customer Details"), form));
    v->addWidget(buildCustomerSelector(form));

    // The second date is wired through two functions, one reading and one writing the controller's
    // entry, so the tile keeps no copy of the date. It is held in a member because its text
    // depends on the kind.
    m_extraTile = addDatesRow(
        v, [this] { return entry().extraDate; },
        [this](QDate d) { m_controller->entry().extraDate = d; });
    m_extraTile->setObjectName(QStringLiteral("extraDate"));
    v->addWidget(buildGstTile(form));

    v->addSpacing(8);
    v->addWidget(heading(QStringLiteral("Items"), form));
    v->addWidget(buildGrid(form));

    v->addSpacing(8);
    v->addWidget(heading(QStringLiteral("Summary"), form));
    v->addWidget(buildTotalsCard(form, QStringLiteral("totalsCard")));
    // The row captions double as keys: refreshTotals passes the same strings to fill the rows, so
    // a caption has to be changed in both places.
    addTotalRow(QStringLiteral("Subtotal (Taxable)"));
    addTotalRow(QStringLiteral("IGST"));
    addTotalRow(QStringLiteral("CGST"));
    addTotalRow(QStringLiteral("SGST"));
    addRoundOffRow();
    addTotalsDivider();
    addTotalRow(QStringLiteral("Grand Total"), AppTheme::Tone::Brand, true);

    v->addSpacing(8);
    QLabel* notesCaption = ui::plainLabel(QStringLiteral("Notes (optional)"), form);
    AppTheme::setFontSize(notesCaption, 11);
    v->addWidget(notesCaption);
    v->addWidget(buildNotes(form));
}

// Rewrites the texts that depend on the kind or the second date. The tile is a plain button, so
// its caption and date are one text with a line break between them.
void AddQuotationScreen::syncKindFields() {
    const QuotationEntry& e = entry();
    m_footerLabel->setText(e.totalLabel());
    m_extraTile->setText(e.extraDateLabel() + QLatin1Char('\n') +
                         invoice_display::dateTileText(e.extraDate));
}

void AddQuotationScreen::refreshTotals(const InvoiceTotals& t) {
    // GST is charged either as IGST between states or as CGST plus SGST within one, so the flag
    // selects which rows apply. For 1000 taxable at 18 %, that is IGST 180, or CGST 90 and SGST
    // 90; before rounding, both give 1180.
    const bool inter = entry().isInterState;
    setTotalRow(QStringLiteral("Subtotal (Taxable)"), money2(t.subtotal), true);
    setTotalRow(QStringLiteral("IGST"), money2(t.igst), inter);
    setTotalRow(QStringLiteral("CGST"), money2(t.cgst), !inter);
    setTotalRow(QStringLiteral("SGST"), money2(t.sgst), !inter);
    setTotalRow(QStringLiteral("Grand Total"), money2(t.grandTotal), true);
    // The footer repeats the grand total from the same value and format as the row above, so the
    // two cannot differ.
    m_footerTotal->setText(money2(t.grandTotal));
}

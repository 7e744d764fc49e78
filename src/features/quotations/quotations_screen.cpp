/*
 * Supplies the list for quotations or proforma invoices. The one proforma flag picks both the
 * document kind given to the base and the repository query, so texts and rows stay in step.
 */
#include "features/quotations/quotations_screen.h"

#include "core/repositories/sales_repository.h"

namespace {

SalesDocListScreen::PageSource quotationPages(bool proforma) {
    return [proforma](int page, QString query) {
        return SalesRepository::instance().getQuotationsPage(proforma, page, query);
    };
}

}  // namespace

QuotationsScreen::QuotationsScreen(bool proforma, PageSource source, QWidget* parent)
    : SalesDocListScreen(proforma ? SalesDocKind::Proforma : SalesDocKind::Quotation,
                         source ? std::move(source) : quotationPages(proforma), parent),
      m_proforma(proforma) {
    setObjectName(QStringLiteral("QuotationsScreen"));
}

#pragma once

#include "core/pdf/document_input.h"

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// Turns documents into PDF files and hands them to the user. It prints what
// it is given and asks nobody else: the maps follow the rendering contract
// (business, document and item maps, read leniently through DocumentText),
// the logo and signature come inside the business map, the UPI id as an
// argument (InvoiceDocuments gathers them). None of the maps is changed:
// where keys are added the service works on a copy.
class PdfService {
public:
    // ---- Invoice-like documents --------------------------------------------
    // Titled "TAX INVOICE"; item names carry their printable extras; with a
    // UPI id an invoice with something due carries the payment code.
    static QCoro::Task<QByteArray> generateSalesInvoice(QVariantMap business, QVariantMap document,
                                                        QVariantList items, InvoiceTemplate layout,
                                                        QString upiId = {});
    static QCoro::Task<QByteArray> generatePurchaseInvoice(QVariantMap business,
                                                           QVariantMap document, QVariantList items,
                                                           InvoiceTemplate layout);
    // "PROFORMA INVOICE" when `is_proforma` is on, else "QUOTATION"; no stamp.
    static QCoro::Task<QByteArray> generateQuotation(QVariantMap business, QVariantList items,
                                                     QVariantMap document, InvoiceTemplate layout);
    static QCoro::Task<QByteArray> generateSalesOrder(QVariantMap business, QVariantList items,
                                                      QVariantMap document, InvoiceTemplate layout);
    // ---- Documents without items and statements -----------------------------
    // A titled document without an item table in the Violet look (delivery
    // challans, credit and debit notes): number and date, the business and
    // the party (`party_name`, `party_address`, `party_gstin`,
    // `party_phone`) and label/value rows in the given order.
    static QCoro::Task<QByteArray> generateSimpleDocument(QVariantMap business, QString date,
                                                          QString number,
                                                          QList<QPair<QString, QString>> rows,
                                                          QVariantMap party, QString title);
    // The account statement of a party ("customer", anything else a
    // vendor): the entries as given, with the summary's figures.
    static QCoro::Task<QByteArray> generateStatement(QVariantMap business, QVariantList entries,
                                                     QString partyName, QString partyType,
                                                     QVariantMap summary);

    // A roll-printer receipt (ThermalReceipt): one page of the paper's width
    // holding the receipt `copies` times; an unknown paper size is 80 mm.
    static QCoro::Task<QByteArray> generateThermalInvoice(QVariantMap business, int copies,
                                                          QVariantMap document, QVariantList items,
                                                          QString paperSize);
    // Lays out one document: loads the fonts and the QR module when a code
    // is printed, and renders off the UI thread.
    static QCoro::Task<QByteArray> render(DocumentInput input);

    // ---- Item extras ---------------------------------------------------------
    // Names of the custom item fields printed under item names.
    static QSet<QString> printableItemFields();
    static void setPrintableItemFields(QSet<QString> names);
    // Each item map's `product_name` followed by a line of its description,
    // printable custom fields and serial numbers ("Blue | Colour: Red |
    // S/N: A1, A2"); items without any stay as they are.
    static QVariantList withItemExtras(const QVariantList& items);

    // ---- Output ------------------------------------------------------------------
    // The print dialog for the document named `name` (its number): a print
    // to file proposes that name. The text to tell the user where a file
    // went ("Saved to …"), else empty.
    static QCoro::Task<QString> printPdf(QByteArray pdf, QString name = QStringLiteral("Document"));
    // Share: saveAndOpen. The text to tell the user when the document was
    // saved but no program here opens PDFs ("The PDF was saved to …"), else
    // empty.
    static QCoro::Task<QString> sharePdf(QByteArray pdf, QString name);
    static QCoro::Task<QString> shareOnWhatsApp(QByteArray pdf, QString name);
    // Saves the document as "<name>.pdf" in Downloads (else documents) and
    // opens it. The path written, or none when it could not be written (the
    // document then goes to the share operation instead). `opened` tells
    // whether a program opened it.
    static QCoro::Task<std::optional<QString>> saveAndOpen(QByteArray pdf, QString name,
                                                           bool* opened = nullptr);

    // A file name stem safe on Windows and Linux: reserved and control
    // characters become "_", trailing dots and blanks go, reserved device
    // names get a leading "_"; never empty and never a path.
    static QString safeFileStem(const QString& name);
    // "<stem>.pdf" in `folder`, or "<stem> (2).pdf" and so on when taken.
    static QString freeFilePath(const QString& folder, const QString& stem);
};

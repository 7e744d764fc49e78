/*
 * Builds a document's input from loose maps, renders it to PDF bytes and passes those bytes on to
 * printing, saving or sharing. The invoice, quotation and order entry points differ only in title,
 * stamp, number key and permitted layouts; they meet in one helper, which awaits the renderer.
 * Rendering prepares fonts and any QR encoder first, then runs the chosen template as a background
 * job. The output half works on finished bytes and needs no state from rendering. The one state
 * kept here is a mutex-guarded set of custom field names, consulted when item names are extended
 * for sales invoices.
 */
#include "core/pdf/pdf_service.h"

#include "core/pdf/classic_template.h"
#include "core/pdf/document_output.h"
#include "core/pdf/document_text.h"
#include "core/pdf/gst_pro_template.h"
#include "core/pdf/qr_encoder.h"
#include "core/pdf/tally_template.h"
#include "core/pdf/violet_template.h"
#include "core/platform/app_folders.h"
#include "core/platform/app_modules.h"
#include "core/utils/app_error.h"
#include "core/utils/app_fonts.h"
#include "core/utils/in_background.h"

#include <qcoro/qcorofuture.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>

namespace {

// Function-local statics are built on first use and thread-safely, so neither the mutex nor the
// set depends on the initialisation order of other globals.
QMutex& fieldsMutex() {
    static QMutex m;
    return m;
}
// Hands out a bare reference: hold fieldsMutex() for as long as it is used, and copy the set if it
// is needed after unlocking.
QSet<QString>& fields() {
    static QSet<QString> f;
    return f;
}

// Parameters are taken by value because a coroutine can outlive its caller's arguments; a
// reference could dangle after the first suspension. Callers that leave out `upiId` get an input
// with an empty one.
QCoro::Task<QByteArray> generate(QVariantMap business, QVariantMap document, QVariantList items,
                                 InvoiceTemplate layout, QString title, bool stamp,
                                 QString upiId = {}) {
    DocumentInput in;
    in.business = std::move(business);
    in.document = std::move(document);
    in.items = std::move(items);
    in.layout = layout;
    in.title = std::move(title);
    in.showStatusStamp = stamp;
    in.upiId = upiId.trimmed();
    co_return co_await PdfService::render(std::move(in));
}

// Puts the document's own number under `invoice_number`, replacing any value already there, so the
// templates can read one key for every kind of document. The map is a by-value copy, so the
// caller's stays as it was.
QVariantMap numberedAs(QVariantMap document, const char* key) {
    document.insert(QStringLiteral("invoice_number"),
                    DocumentText::textOf(document.value(QLatin1String(key))));
    return document;
}

// The same mapping as fromNameForQuotes, applied again here because a caller may pass a layout
// that never went through that function. Change the two together.
InvoiceTemplate forQuotesAndOrders(InvoiceTemplate t) {
    return t == InvoiceTemplate::tally || t == InvoiceTemplate::gstPro ? InvoiceTemplate::classic
                                                                       : t;
}

}  // namespace

// ---- Template names -----------------------------------------------------------

namespace InvoiceTemplates {

// These strings are what fromName compares with stored values, so renaming one makes values
// already stored under the old name fall back to classic. The return after the switch covers a
// value outside the enumeration.
QString name(InvoiceTemplate t) {
    switch (t) {
        case InvoiceTemplate::classic:
            return QStringLiteral("classic");
        case InvoiceTemplate::modern:
            return QStringLiteral("modern");
        case InvoiceTemplate::minimal:
            return QStringLiteral("minimal");
        case InvoiceTemplate::executive:
            return QStringLiteral("executive");
        case InvoiceTemplate::compact:
            return QStringLiteral("compact");
        case InvoiceTemplate::tally:
            return QStringLiteral("tally");
        case InvoiceTemplate::gstPro:
            return QStringLiteral("gstPro");
        case InvoiceTemplate::violet:
            return QStringLiteral("violet");
    }
    return QStringLiteral("classic");
}

// fromName searches this list, so a template left out here cannot be found by name even if name()
// knows it.
QList<InvoiceTemplate> all() {
    return {InvoiceTemplate::classic,   InvoiceTemplate::modern,  InvoiceTemplate::minimal,
            InvoiceTemplate::executive, InvoiceTemplate::compact, InvoiceTemplate::tally,
            InvoiceTemplate::gstPro,    InvoiceTemplate::violet};
}

// The comparison is exact and case-sensitive: "gstPro" is found, while "gstpro", an empty string
// or an unknown name gives classic.
InvoiceTemplate fromName(const QString& stored) {
    for (InvoiceTemplate t : all()) {
        if (name(t) == stored)
            return t;
    }
    return InvoiceTemplate::classic;
}

InvoiceTemplate fromNameForQuotes(const QString& stored) {
    const InvoiceTemplate t = fromName(stored);
    return t == InvoiceTemplate::tally || t == InvoiceTemplate::gstPro ? InvoiceTemplate::classic
                                                                       : t;
}

// The prefixed form does not round-trip: fromName expects the bare name and would turn
// "InvoiceTemplate.tally" into classic.
QString text(InvoiceTemplate t) {
    return QStringLiteral("InvoiceTemplate.") + name(t);
}

}  // namespace InvoiceTemplates

// ---- Entry points ----------------------------------------------------------------

QCoro::Task<QByteArray> PdfService::generateSalesInvoice(QVariantMap business, QVariantMap document,
                                                         QVariantList items, InvoiceTemplate layout,
                                                         QString upiId) {
    // This is a plain function that returns the helper's task, so the item extras are added during
    // the call itself, before any awaiting.
    return generate(std::move(business), std::move(document), withItemExtras(items), layout,
                    QStringLiteral("TAX INVOICE"), true, std::move(upiId));
}

QCoro::Task<QByteArray> PdfService::generatePurchaseInvoice(QVariantMap business,
                                                            QVariantMap document,
                                                            QVariantList items,
                                                            InvoiceTemplate layout) {
    return generate(std::move(business), std::move(document), std::move(items), layout,
                    QStringLiteral("PURCHASE INVOICE"), true);
}

QCoro::Task<QByteArray> PdfService::generateQuotation(QVariantMap business, QVariantList items,
                                                      QVariantMap document,
                                                      InvoiceTemplate layout) {
    // The flag has to be read before `document` is moved into numberedAs below.
    const QString title = DocumentText::flag(document.value(QStringLiteral("is_proforma")))
                              ? QStringLiteral("PROFORMA INVOICE")
                              : QStringLiteral("QUOTATION");
    return generate(std::move(business), numberedAs(std::move(document), "quotation_number"),
                    std::move(items), forQuotesAndOrders(layout), title, false);
}

QCoro::Task<QByteArray> PdfService::generateSalesOrder(QVariantMap business, QVariantList items,
                                                       QVariantMap document,
                                                       InvoiceTemplate layout) {
    return generate(std::move(business), numberedAs(std::move(document), "order_number"),
                    std::move(items), forQuotesAndOrders(layout), QStringLiteral("SALES ORDER"),
                    false);
}

QCoro::Task<QByteArray> PdfService::render(DocumentInput input) {
    // Being inside a coroutine, the throw reaches whoever awaits the task rather than the code
    // that merely calls render.
    if (!AppFonts::load())
        throw AppError(
            QStringLiteral("The document fonts could not be loaded. Reinstall "
                           "Veltrona ERP."));
    // The Tally-style and Violet layouts print no QR code.
    const bool withQr =
        input.layout != InvoiceTemplate::tally && input.layout != InvoiceTemplate::violet;
    // An encoder the caller already set is kept. Otherwise the module is loaded only when the
    // layout can print a code and this input needs one, so other documents do not depend on that
    // module.
    if (!input.qr && withQr && ClassicTemplate::needsQr(input)) {
        input.qr = co_await AppModules::load<QrEncoder>(QString::fromLatin1(QrEncoder::kModule));
    }
    // The job captures its own copy of the input, so it must be created after `qr` is set; an
    // encoder assigned later would not reach the template.
    const auto job = [input] {
        switch (input.layout) {
            case InvoiceTemplate::tally:
                return TallyTemplate::render(input);
            case InvoiceTemplate::gstPro:
                return GstProTemplate::render(input);
            case InvoiceTemplate::violet:
                return VioletTemplate::render(input);
            // Classic, modern, minimal, executive and compact all land here; ClassicTemplate
            // receives the layout inside the input. A new template with its own renderer needs its
            // own case, or it is drawn by this one.
            default:
                return ClassicTemplate::render(input);
        }
    };
    co_return co_await inBackground(job);
}

// ---- Item extras ---------------------------------------------------------------------

QSet<QString> PdfService::printableItemFields() {
    // The returned copy is made while the lock is held, so callers can go through it without
    // locking.
    QMutexLocker lock(&fieldsMutex());
    return fields();
}

// Replaces the whole set instead of adding to it; an empty set turns custom fields off.
void PdfService::setPrintableItemFields(QSet<QString> names) {
    QMutexLocker lock(&fieldsMutex());
    fields() = std::move(names);
}

QVariantList PdfService::withItemExtras(const QVariantList& items) {
    // One snapshot serves the whole list, so a change made meanwhile on another thread cannot give
    // items of one document different fields.
    const QSet<QString> printable = printableItemFields();
    QVariantList out;
    out.reserve(items.size());
    for (const QVariant& v : items) {
        // An entry that is not a map passes through unchanged, which keeps the number and order of
        // items.
        if (v.typeId() != QMetaType::QVariantMap) {
            out.append(v);
            continue;
        }
        QVariantMap item = v.toMap();
        QStringList parts;
        if (const QString d =
                DocumentText::textOf(item.value(QStringLiteral("description"))).trimmed();
            !d.isEmpty())
            parts << d;
        const QVariant custom = item.value(QStringLiteral("custom_fields"));
        if (custom.typeId() == QMetaType::QVariantMap) {
            const QVariantMap map = custom.toMap();
            // QVariantMap iterates in key order, so fields print sorted by name, not in the order
            // they were entered. Blank values are skipped, but a value that is printed keeps its
            // own surrounding spaces.
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                if (!printable.contains(it.key()))
                    continue;
                const QString value = DocumentText::textOf(it.value());
                if (!value.trimmed().isEmpty())
                    parts << it.key() + QStringLiteral(": ") + value;
            }
        }
        if (const QString s =
                DocumentText::textOf(item.value(QStringLiteral("serial_nos"))).trimmed();
            !s.isEmpty())
            parts << QStringLiteral("S/N: ") + s;
        // "Shirt" with description "Blue" and a printable Colour of "Red" becomes "Shirt", a line
        // break, then "Blue | Colour: Red". The source keys stay in the map, so running the result
        // through this function again would append the extras a second time.
        if (!parts.isEmpty()) {
            item.insert(QStringLiteral("product_name"),
                        DocumentText::textOf(item.value(QStringLiteral("product_name"))) +
                            QLatin1Char('\n') + parts.join(QStringLiteral(" | ")));
        }
        out.append(item);
    }
    return out;
}

// ---- Output ------------------------------------------------------------------------

QCoro::Task<QString> PdfService::printPdf(QByteArray pdf, QString name) {
    DocumentOutput& output = DocumentOutput::current();
    co_await output.print(std::move(pdf), safeFileStem(name));
    // Asked only after the print has been awaited, since the answer belongs to the print that just
    // ended.
    const QString file = output.printedFile();
    co_return file.isEmpty() ? QString()
                             : QStringLiteral("Saved to %1").arg(QDir::toNativeSeparators(file));
}

QCoro::Task<QString> PdfService::sharePdf(QByteArray pdf, QString name) {
    // Lives in the coroutine frame, so the pointer given to saveAndOpen stays valid while this
    // coroutine is suspended.
    bool opened = false;
    const std::optional<QString> path =
        co_await saveAndOpen(std::move(pdf), std::move(name), &opened);
    // Saved where the user can find it: that is said plainly, not as an error.
    if (path && !opened)
        co_return QStringLiteral("The PDF was saved to %1 (no program here opens PDFs).")
            .arg(QDir::toNativeSeparators(*path));
    // Reached both when a program opened the file and when nothing was saved and the share
    // operation took over.
    co_return QString();
}

QCoro::Task<QString> PdfService::shareOnWhatsApp(QByteArray pdf, QString name) {
    co_return co_await sharePdf(std::move(pdf), std::move(name));
}

QString PdfService::safeFileStem(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool reserved = u < 0x20 || u == 0x7F || QStringView(u"<>:\"/\\|?*").contains(c);
        // Replaces one character with one, so "INV/24:7" becomes "INV_24_7" and path separators
        // cannot survive.
        out += reserved ? QLatin1Char('_') : c;
    }
    out = out.trimmed();
    while (out.endsWith(QLatin1Char('.')) || out.endsWith(QLatin1Char(' '))) out.chop(1);
    if (out.size() > 120)
        out.truncate(120);
    // Names made only of blanks and dots, such as "..", have been stripped to nothing by now.
    if (out.isEmpty())
        return QStringLiteral("Document");
    static const QStringList devices{QStringLiteral("CON"), QStringLiteral("PRN"),
                                     QStringLiteral("AUX"), QStringLiteral("NUL")};
    // Windows reserves device names even with an extension, so only the part before the first dot
    // is compared, ignoring case: "nul.2024" becomes "_nul.2024". "com1" gets the prefix too,
    // while "COM10" has five characters and is left alone.
    const QString base = out.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    const bool numbered =
        base.size() == 4 &&
        (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT"))) &&
        base.at(3) >= QLatin1Char('0') && base.at(3) <= QLatin1Char('9');
    if (devices.contains(base) || numbered)
        out.prepend(QLatin1Char('_'));
    return out;
}

// Numbering starts at 2 because the plain name counts as the first. The answer holds only for the
// moment of the check and reserves nothing, so a writer must still open the file in a way that
// refuses an existing one.
QString PdfService::freeFilePath(const QString& folder, const QString& stem) {
    const QDir dir(folder);
    QString path = dir.filePath(stem + QStringLiteral(".pdf"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1 (%2).pdf").arg(stem).arg(n));
    return path;
}

QCoro::Task<std::optional<QString>> PdfService::saveAndOpen(QByteArray pdf, QString name,
                                                            bool* opened) {
    const QString stem = safeFileStem(name);
    std::optional<QString> saved;
    // Set before anything can fail, so the caller reads a definite value on every path.
    if (opened)
        *opened = false;
    try {
        QString folder = AppFolders::downloads();
        if (folder.isEmpty())
            folder = AppFolders::documents();
        if (!folder.isEmpty()) {
            // Captures copies because it runs in the background; `pdf` itself stays intact for the
            // share fallback at the end. An empty result stands for any failure, whether of the
            // folder, the opening or the writing.
            const auto writing = [folder, stem, pdf]() -> QString {
                if (!QDir().mkpath(folder))
                    return {};
                const QString path = freeFilePath(folder, stem);
                QFile file(path);
                // NewOnly: a file that appeared meanwhile is never replaced.
                if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                    return {};
                // A short write or failed flush removes the partial file, so no truncated PDF
                // stays behind under a valid name.
                if (file.write(pdf) != pdf.size() || !file.flush()) {
                    file.remove();
                    return {};
                }
                return path;
            };
            const QString path = co_await inBackground(writing);
            if (!path.isEmpty()) {
                // Recorded before opening: a file that no program opens still counts as saved, and
                // `opened` alone tells the difference.
                saved = path;
                const bool shown = DocumentOutput::current().open(path);
                if (opened)
                    *opened = shown;
            }
        }
    } catch (...) {
        // An exception from any step above counts as not saved and leads to the share call. That
        // call stands after the handler because C++ does not allow co_await inside a catch block.
        saved.reset();
    }
    if (saved)
        co_return saved;
    co_await DocumentOutput::current().share(std::move(pdf), stem + QStringLiteral(".pdf"));
    co_return std::nullopt;
}

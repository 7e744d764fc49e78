#include "core/services/tally_xml.h"

#include "core/utils/app_error.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QStringConverter>
#include <QXmlStreamReader>

#include <cmath>
#include <optional>
#include <vector>

namespace tally_xml {

namespace {

// ---- a record's element tree ------------------------------------------------

// An element of a record being read (name set) or a run of text (name
// empty). Only the elements of the record at hand are ever held, so memory
// follows the largest record, not the file.
struct Node {
    QString name;
    QString text;  // a text node's text; an element's own text before its first child
    std::optional<QString> nameAttr;  // the NAME attribute, when present
    std::vector<Node> kids;
    int slot = -1;  // where the record stands in its lists
};

// The node's own text, then its children's in order (a text node holds
// only its own).
void appendText(const Node& node, QString& out) {
    out += node.text;
    for (const Node& k : node.kids) appendText(k, out);
}

// All the text beneath, joined, trimmed.
QString allText(const Node& node) {
    QString out;
    appendText(node, out);
    return out.trimmed();
}

const Node* firstChild(const Node& node, QLatin1String tag) {
    for (const Node& k : node.kids)
        if (!k.name.isEmpty() && k.name == tag)
            return &k;
    return nullptr;
}

// The value of the first direct child named tag; "" without one.
QString child(const Node& node, QLatin1String tag) {
    const Node* k = firstChild(node, tag);
    return k ? allText(*k) : QString();
}

QString child(const Node* node, QLatin1String tag) {
    return node ? child(*node, tag) : QString();
}

template <typename Fn>
void forChildren(const Node& node, QLatin1String tag, Fn&& fn) {
    for (const Node& k : node.kids)
        if (!k.name.isEmpty() && k.name == tag)
            fn(k);
}

// The record's name: its NAME attribute, else its NAME child.
QString recordName(const Node& node) {
    return node.nameAttr ? *node.nameAttr : child(node, QLatin1String("NAME"));
}

// ---- cleaning -------------------------------------------------------------

double readNumber(const QString& text, double fallback) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v) ? v : fallback;
}

double cleaned(const QString& text, double fallback, bool keepMinus) {
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
            (keepMinus && c == QLatin1Char('-')))
            kept.append(c);
    }
    return readNumber(kept, fallback);
}

double plain(const QString& text, double fallback) {
    return readNumber(text.trimmed(), fallback);
}

double positive(double v) {
    return v < 0 ? -v : (v == 0 ? 0.0 : v);
}

// The text before the first "/" (all of it without one).
QString beforeSlash(const QString& text) {
    const qsizetype at = text.indexOf(QLatin1Char('/'));
    return at < 0 ? text : text.left(at);
}

// ---- the readings of one record -------------------------------------------

std::optional<QJsonObject> ledgerRecord(const Node& n) {
    const QString name = recordName(n);
    if (name.isEmpty())
        return std::nullopt;
    const QString parent = child(n, QLatin1String("PARENT"));
    const QString p = parent.toLower();
    QString type = p.contains(QLatin1String("debtor")) || p.contains(QLatin1String("receivable"))
                       ? QStringLiteral("customer")
                       : QStringLiteral("other");
    if (p.contains(QLatin1String("creditor")) || p.contains(QLatin1String("payable")))
        type = QStringLiteral("vendor");
    return QJsonObject{
        {QStringLiteral("name"), name},
        {QStringLiteral("type"), type},
        {QStringLiteral("parent"), parent},
        {QStringLiteral("gstin"), child(n, QLatin1String("PARTYGSTIN"))},
        {QStringLiteral("phone"), child(n, QLatin1String("LEDGERPHONE"))},
        {QStringLiteral("email"), child(n, QLatin1String("EMAIL"))},
        {QStringLiteral("address"), child(n, QLatin1String("ADDRESS"))},
        {QStringLiteral("opening_balance"),
         cleaned(child(n, QLatin1String("OPENINGBALANCE")), 0, true)},
    };
}

// Assigns v to the tax head that t (lower case) names.
void assignTax(const QString& t, double v, double& central, double& state, double& integrated) {
    if (t.contains(QLatin1String("central")))
        central = v;
    if (t.contains(QLatin1String("state")))
        state = v;
    if (t.contains(QLatin1String("integrated")))
        integrated = v;
}

std::optional<QJsonObject> stockItemRecord(const Node& n) {
    const QString name = recordName(n);
    if (name.isEmpty())
        return std::nullopt;
    const Node* gst = firstChild(n, QLatin1String("GSTDETAILS.LIST"));
    const QString hsn = child(gst, QLatin1String("HSNCODE"));
    double rate = 0;
    if (gst) {
        double central = 0, state = 0, integrated = 0;
        forChildren(*gst, QLatin1String("GSTTAXDETAILS.LIST"), [&](const Node& d) {
            assignTax(child(d, QLatin1String("TAXTYPE")).toLower(),
                      plain(child(d, QLatin1String("TAXVALUE")), 0), central, state, integrated);
        });
        if (central == 0 && state == 0 && integrated == 0) {
            forChildren(*gst, QLatin1String("STATEWISEDETAILS.LIST"), [&](const Node& s) {
                forChildren(s, QLatin1String("RATEDETAILS.LIST"), [&](const Node& d) {
                    assignTax(child(d, QLatin1String("GSTRATEDUTYHEAD")).toLower(),
                              plain(child(d, QLatin1String("GSTRATE")), 0), central, state,
                              integrated);
                });
            });
        }
        rate = integrated > 0 ? integrated : central + state;
    }
    const double opening = cleaned(child(n, QLatin1String("OPENINGBALANCE")), 0, false);
    const double price = cleaned(beforeSlash(child(n, QLatin1String("OPENINGRATE"))), 0, true);
    QString unit = child(n, QLatin1String("BASEUNITS"));
    if (unit.isEmpty())
        unit = QStringLiteral("Pcs");
    return QJsonObject{
        {QStringLiteral("name"), name},
        {QStringLiteral("category"), child(n, QLatin1String("PARENT"))},
        {QStringLiteral("unit"), unit},
        {QStringLiteral("hsn_code"), hsn},
        {QStringLiteral("gst_rate"), rate},
        {QStringLiteral("opening_stock"), opening},
        {QStringLiteral("purchase_price"), price},
        {QStringLiteral("sale_price"), price},
    };
}

struct Item {
    QString name;
    double qty = 1, rate = 0, amount = 0;
    QJsonObject json() const {
        return {{QStringLiteral("name"), name},
                {QStringLiteral("qty"), qty},
                {QStringLiteral("rate"), rate},
                {QStringLiteral("amount"), amount}};
    }
};

Item inventoryItem(const Node& e) {
    Item i;
    i.name = child(e, QLatin1String("STOCKITEMNAME"));
    i.qty = cleaned(child(e, QLatin1String("ACTUALQTY")), 1, false);
    i.rate = cleaned(beforeSlash(child(e, QLatin1String("RATE"))), 0, true);
    i.amount = positive(cleaned(child(e, QLatin1String("AMOUNT")), 0, true));
    return i;
}

QJsonObject fileVoucherRecord(const Node& n) {
    double total = 0;
    QJsonArray items;
    forChildren(n, QLatin1String("INVENTORYENTRIES.LIST"), [&](const Node& e) {
        const Item i = inventoryItem(e);
        items.append(i.json());
        total += i.amount;
    });
    if (total == 0) {
        forChildren(n, QLatin1String("ALLLEDGERENTRIES.LIST"), [&](const Node& e) {
            const double a = cleaned(child(e, QLatin1String("AMOUNT")), 0, true);
            if (a > 0)
                total += a;
        });
    }
    return QJsonObject{
        {QStringLiteral("type"), child(n, QLatin1String("VOUCHERTYPENAME"))},
        {QStringLiteral("party"), child(n, QLatin1String("PARTYLEDGERNAME"))},
        {QStringLiteral("date"), dateForm(child(n, QLatin1String("DATE")))},
        {QStringLiteral("voucher_no"), child(n, QLatin1String("VOUCHERNUMBER"))},
        {QStringLiteral("narration"), child(n, QLatin1String("NARRATION"))},
        {QStringLiteral("items"), items},
        {QStringLiteral("total"), total},
    };
}

QString ledgerMode(const QString& l) {
    const auto any = [&](std::initializer_list<const char*> words) {
        for (const char* w : words)
            if (l.contains(QLatin1String(w)))
                return true;
        return false;
    };
    if (l == QLatin1String("cash") || l.contains(QLatin1String("petty cash")))
        return QStringLiteral("Cash");
    if (any({"upi", "paytm", "gpay", "phonepe", "bhim"}))
        return QStringLiteral("UPI");
    if (any({"bank", "hdfc", "icici", "sbi", "axis", "kotak", "yes bank", "pnb", "canara"}))
        return QStringLiteral("Bank");
    return {};
}

std::optional<QJsonObject> paymentRecord(const Node& n) {
    const QString vt = child(n, QLatin1String("VOUCHERTYPENAME")).toLower();
    const bool receipt = vt.contains(QLatin1String("receipt"));
    if (!receipt && !vt.contains(QLatin1String("payment")))
        return std::nullopt;
    const QString party = child(n, QLatin1String("PARTYLEDGERNAME"));
    if (party.isEmpty())
        return std::nullopt;
    QString mode = QStringLiteral("Cash");
    double amount = 0;
    forChildren(n, QLatin1String("ALLLEDGERENTRIES.LIST"), [&](const Node& e) {
        const QString ledger = child(e, QLatin1String("LEDGERNAME"));
        const double a = positive(cleaned(child(e, QLatin1String("AMOUNT")), 0, true));
        if (a == 0)
            return;
        const QString entryMode = ledgerMode(ledger.toLower());
        if (!entryMode.isEmpty()) {
            if (a > amount) {
                mode = entryMode;
                amount = a;
            }
        } else if (ledger != party && a > amount) {
            amount = a;
        }
    });
    if (amount == 0)
        return std::nullopt;
    return QJsonObject{
        {QStringLiteral("type"), receipt ? QStringLiteral("receipt") : QStringLiteral("payment")},
        {QStringLiteral("party_name"), party},
        {QStringLiteral("amount"), amount},
        {QStringLiteral("payment_mode"), mode},
        {QStringLiteral("date"), dateForm(child(n, QLatin1String("DATE")))},
        {QStringLiteral("reference"), child(n, QLatin1String("VOUCHERNUMBER"))},
        {QStringLiteral("narration"), child(n, QLatin1String("NARRATION"))},
    };
}

std::optional<QJsonObject> liveVoucherRecord(const Node& n, const QString& typeName) {
    const QString vt = child(n, QLatin1String("VOUCHERTYPENAME"));
    if (!vt.isEmpty() && !vt.toLower().contains(typeName.toLower()))
        return std::nullopt;
    QJsonArray items;
    double itemsTotal = 0;
    for (const char* tag : {"ALLINVENTORYENTRIES.LIST", "INVENTORYENTRIES.LIST"}) {
        forChildren(n, QLatin1String(tag), [&](const Node& e) {
            const Item i = inventoryItem(e);
            if (!i.name.isEmpty())
                items.append(i.json());
            itemsTotal += i.amount;
        });
    }
    double cgst = 0, sgst = 0, igst = 0, best = 0;
    for (const char* tag : {"ALLLEDGERENTRIES.LIST", "LEDGERENTRIES.LIST"}) {
        forChildren(n, QLatin1String(tag), [&](const Node& e) {
            const QString name = child(e, QLatin1String("LEDGERNAME")).toLower();
            const double raw = cleaned(child(e, QLatin1String("AMOUNT")), 0, true);
            const double a = positive(raw);
            const QString d = child(e, QLatin1String("ISDEEMEDPOSITIVE")).toLower();
            if (name.contains(QLatin1String("cgst")) || name.contains(QLatin1String("central tax")))
                cgst += a;
            else if (name.contains(QLatin1String("sgst")) ||
                     name.contains(QLatin1String("state tax")))
                sgst += a;
            else if (name.contains(QLatin1String("igst")) ||
                     name.contains(QLatin1String("integrated tax")))
                igst += a;
            else if (a > best && ((d == QLatin1String("yes") && raw < 0) ||
                                  (d == QLatin1String("no") && raw > 0)))
                best = a;
        });
    }
    const double total = best > 0 ? best : itemsTotal + cgst + sgst + igst;
    double subtotal = itemsTotal;
    if (itemsTotal == 0 && total > 0) {
        const double rest = total - cgst - sgst - igst;
        subtotal = rest < 0 ? total : rest;
    }
    return QJsonObject{
        {QStringLiteral("type"), typeName},
        {QStringLiteral("party"), child(n, QLatin1String("PARTYLEDGERNAME"))},
        {QStringLiteral("date"), dateForm(child(n, QLatin1String("DATE")))},
        {QStringLiteral("voucher_no"), child(n, QLatin1String("VOUCHERNUMBER"))},
        {QStringLiteral("narration"), child(n, QLatin1String("NARRATION"))},
        {QStringLiteral("items"), items},
        {QStringLiteral("subtotal"), subtotal},
        {QStringLiteral("cgst"), cgst},
        {QStringLiteral("sgst"), sgst},
        {QStringLiteral("igst"), igst},
        {QStringLiteral("total"), total},
    };
}

// ---- the pass ---------------------------------------------------------------

[[noreturn]] void fail(const QXmlStreamReader& r, const QString& why) {
    throw AppError(QStringLiteral("The file is not valid XML (line %1, column %2): %3")
                       .arg(r.lineNumber())
                       .arg(r.columnNumber())
                       .arg(why));
}

bool forbiddenCodePoint(char32_t c) {
    if (c == 0x9 || c == 0xA || c == 0xD)
        return false;
    return c < 0x20 || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF || c > 0x10FFFF;
}

// Removes, in place, every "&#N;" or "&#xH;" naming a character XML 1.0
// forbids. The pattern is ASCII, so UTF-8 text is scanned as bytes.
void removeForbiddenReferences(QByteArray& text) {
    const qsizetype first = text.indexOf("&#");
    if (first < 0)
        return;
    char* d = text.data();  // detaches once, when shared
    const qsizetype n = text.size();
    qsizetype out = first;
    qsizetype i = first;
    while (i < n) {
        if (d[i] != '&' || i + 1 >= n || d[i + 1] != '#') {
            d[out++] = d[i++];
            continue;
        }
        qsizetype j = i + 2;
        const bool hex = j < n && d[j] == 'x';
        if (hex)
            ++j;
        const qsizetype digits = j;
        char32_t value = 0;
        while (j < n) {
            const char c = d[j];
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0)
                break;
            value = std::min<char32_t>(value * (hex ? 16 : 10) + char32_t(digit), 0x110000);
            ++j;
        }
        if (j > digits && j < n && d[j] == ';' && forbiddenCodePoint(value)) {
            i = j + 1;  // the reference is dropped
            continue;
        }
        d[out++] = d[i++];
    }
    text.truncate(out);
}

// The XML declaration loses its encoding: the bytes handed to the parser are
// UTF-8 whatever the file says. Blanked in place with spaces.
void dropDeclaredEncoding(QByteArray& utf8) {
    const qsizetype start = utf8.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (utf8.mid(start, 5) != "<?xml")
        return;
    const qsizetype end = utf8.indexOf("?>", start);
    if (end < 0 || end - start > 512)
        return;
    const qsizetype at = utf8.indexOf("encoding", start);
    if (at < 0 || at > end)
        return;
    qsizetype i = at + 8;
    while (i < end && utf8[i] != '"' && utf8[i] != '\'') ++i;
    if (i >= end)
        return;
    const qsizetype close = utf8.indexOf(utf8[i], i + 1);
    if (close < 0 || close > end)
        return;
    for (qsizetype k = at; k <= close; ++k) utf8[k] = ' ';
}

// The file's bytes as UTF-8, by the rules of decode().
QByteArray utf8Of(QByteArray bytes) {
    QByteArray utf8;
    const auto at = [&](qsizetype i) {
        return uchar(bytes[i]);
    };
    if (bytes.size() >= 2 && ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF)))
        utf8 = decode(bytes).toUtf8();
    else if (QByteArrayView(bytes).isValidUtf8())
        utf8 = std::move(bytes);
    else
        utf8 = QString::fromLatin1(bytes).toUtf8();
    dropDeclaredEncoding(utf8);
    return utf8;
}

// Reads `utf8` once. Every element for which `isRecord`(name, depth) holds
// is built as a tree and handed to `onStart` (when it opens: it answers the
// record's slot) and `onEnd` (when it closes, with the slot). Elements inside
// a record are kept with it; nothing else is kept.
template <typename IsRecord, typename OnStart, typename OnEnd>
void walk(QByteArray utf8, IsRecord&& isRecord, OnStart&& onStart, OnEnd&& onEnd,
          const std::function<void(double)>& progress) {
    removeForbiddenReferences(utf8);
    QXmlStreamReader r(utf8);
    r.setNamespaceProcessing(false);
    std::vector<Node> open;  // the record being read, outermost first
    // Element names, each held once: a file repeats a few dozen of them.
    std::vector<QString> names;
    const auto intern = [&names](QStringView name) {
        for (const QString& known : names)
            if (known == name)
                return known;
        names.push_back(name.toString());
        return names.back();
    };
    int depth = 0;
    qint64 tokens = 0;
    const double size = double(std::max<qsizetype>(utf8.size(), 1));
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType token = r.readNext();
        if (progress && (++tokens & 0x3fff) == 0)
            progress(std::min(1.0, double(r.characterOffset()) / size));
        switch (token) {
            case QXmlStreamReader::DTD:
                fail(r, QStringLiteral("a DOCTYPE is not accepted"));
            case QXmlStreamReader::EntityReference:
                fail(r, QStringLiteral("an undeclared entity"));
            case QXmlStreamReader::StartElement: {
                if (++depth > kMaxDepth)
                    fail(r, QStringLiteral("elements are nested too deeply"));
                const QStringView name = r.qualifiedName();
                const bool record = isRecord(name, depth - 1);
                if (!open.empty() || record) {
                    Node node;
                    node.name = intern(name);
                    // Only a record is known by its NAME attribute.
                    if (record) {
                        const QXmlStreamAttributes attrs = r.attributes();
                        if (attrs.hasAttribute(QLatin1String("NAME")))
                            node.nameAttr = attrs.value(QLatin1String("NAME")).toString();
                        node.slot = onStart(node.name);
                    }
                    open.push_back(std::move(node));
                }
                break;
            }
            case QXmlStreamReader::EndElement: {
                --depth;
                if (open.empty())
                    break;
                Node node = std::move(open.back());
                open.pop_back();
                if (node.slot >= 0)
                    onEnd(node);
                if (!open.empty())
                    open.back().kids.push_back(std::move(node));
                break;
            }
            case QXmlStreamReader::Characters:
                if (!open.empty()) {
                    std::vector<Node>& kids = open.back().kids;
                    if (kids.empty()) {
                        // Text before any child element is the element's own.
                        open.back().text += r.text();
                    } else if (kids.back().name.isEmpty()) {
                        kids.back().text += r.text();
                    } else {
                        Node t;
                        t.text = r.text().toString();
                        kids.push_back(std::move(t));
                    }
                }
                break;
            default:
                break;
        }
    }
    if (r.hasError())
        fail(r, r.errorString());
    if (progress)
        progress(1.0);
}

// A list whose entries are reserved in document order and filled, or left
// out, when their element closes.
struct SlotList {
    std::vector<std::optional<QJsonObject>> entries;
    int reserve() {
        entries.emplace_back();
        return int(entries.size() - 1);
    }
    QList<QJsonObject> take() {
        QList<QJsonObject> out;
        out.reserve(qsizetype(entries.size()));
        for (std::optional<QJsonObject>& s : entries)
            if (s)
                out.append(std::move(*s));
        entries.clear();
        return out;
    }
};

enum Which : unsigned { Ledgers = 1, StockItems = 2, Vouchers = 4, Payments = 8, All = 15 };

Records readSome(QByteArray utf8, unsigned which,
                 const std::function<void(double)>& progress = {}) {
    SlotList ledgerSlots, itemSlots, voucherSlots, paymentSlots;
    // A voucher reserves one slot in each of its two lists; the second is
    // the first's neighbour in paymentSlots, found by the same index.
    const auto isRecord = [which](QStringView name, int) {
        return ((which & Ledgers) && name == QLatin1String("LEDGER")) ||
               ((which & StockItems) && name == QLatin1String("STOCKITEM")) ||
               ((which & (Vouchers | Payments)) && name == QLatin1String("VOUCHER"));
    };
    const auto onStart = [&](const QString& name) {
        if (name == QLatin1String("LEDGER"))
            return ledgerSlots.reserve();
        if (name == QLatin1String("STOCKITEM"))
            return itemSlots.reserve();
        paymentSlots.reserve();
        return voucherSlots.reserve();
    };
    const auto onEnd = [&](const Node& n) {
        const auto at = std::size_t(n.slot);
        if (n.name == QLatin1String("LEDGER")) {
            ledgerSlots.entries[at] = ledgerRecord(n);
        } else if (n.name == QLatin1String("STOCKITEM")) {
            itemSlots.entries[at] = stockItemRecord(n);
        } else {
            if (which & Vouchers)
                voucherSlots.entries[at] = fileVoucherRecord(n);
            if (which & Payments)
                paymentSlots.entries[at] = paymentRecord(n);
        }
    };
    walk(std::move(utf8), isRecord, onStart, onEnd, progress);
    Records out;
    out.ledgers = ledgerSlots.take();
    out.stockItems = itemSlots.take();
    out.vouchers = voucherSlots.take();
    out.payments = paymentSlots.take();
    return out;
}

}  // namespace

QString decode(const QByteArray& bytes) {
    const auto at = [&](qsizetype i) {
        return uchar(bytes[i]);
    };
    if (bytes.size() >= 2 &&
        ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF))) {
        const bool little = at(0) == 0xFF;
        const qsizetype units = (bytes.size() - 2) / 2;
        QString out(units, Qt::Uninitialized);
        QChar* d = out.data();
        for (qsizetype i = 0; i < units; ++i) {
            const uchar a = at(2 + 2 * i), b = at(3 + 2 * i);
            d[i] = QChar(little ? char16_t(a | (b << 8)) : char16_t((a << 8) | b));
        }
        return out;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

QString withoutForbiddenReferences(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    removeForbiddenReferences(utf8);
    return QString::fromUtf8(utf8);
}

Records readAll(const QString& text, const std::function<void(double)>& progress) {
    return readSome(text.toUtf8(), All, progress);
}

Records readFile(QByteArray bytes, const std::function<void(double)>& progress) {
    if (bytes.size() > kMaxFileBytes)
        throw AppError(QStringLiteral("The file is larger than %1 MB; export a shorter period "
                                      "from Tally.")
                           .arg(kMaxFileBytes / (1024 * 1024)));
    return readSome(utf8Of(std::move(bytes)), All, progress);
}

QList<QJsonObject> ledgers(const QString& text) {
    return readSome(text.toUtf8(), Ledgers).ledgers;
}

QList<QJsonObject> stockItems(const QString& text) {
    return readSome(text.toUtf8(), StockItems).stockItems;
}

QList<QJsonObject> fileVouchers(const QString& text) {
    return readSome(text.toUtf8(), Vouchers).vouchers;
}

QList<QJsonObject> payments(const QString& text) {
    return readSome(text.toUtf8(), Payments).payments;
}

QList<QJsonObject> stockSummary(const QString& text) {
    QList<QJsonObject> out;
    const auto isRecord = [](QStringView name, int depth) {
        return depth == 0 && name == QLatin1String("ENVELOPE");
    };
    const auto onStart = [](const QString&) {
        return 0;
    };
    static const QRegularExpression unitPattern(QStringLiteral("\\d+\\s+(.+)"),
                                                QRegularExpression::DotMatchesEverythingOption);
    const auto onEnd = [&](const Node& root) {
        std::vector<const Node*> kids;
        for (const Node& k : root.kids)
            if (!k.name.isEmpty())
                kids.push_back(&k);
        for (std::size_t i = 0; i + 1 < kids.size(); ++i) {
            if (kids[i]->name != QLatin1String("DSPACCNAME") ||
                kids[i + 1]->name != QLatin1String("DSPSTKINFO"))
                continue;
            const Node* nameNode = firstChild(*kids[i], QLatin1String("DSPDISPNAME"));
            const QString name = nameNode ? allText(*nameNode) : QString();
            if (name.isEmpty())
                continue;
            const Node* qtyNode = firstChild(*kids[i + 1], QLatin1String("DSPCLQTY"));
            const QString qty = qtyNode ? allText(*qtyNode) : QString();
            if (qty.isEmpty())
                continue;
            const Node* rateNode = firstChild(*kids[i + 1], QLatin1String("DSPCLRATE"));
            const QString rateText = rateNode ? allText(*rateNode) : QString();
            const QRegularExpressionMatch m = unitPattern.match(qty);
            const QString unit = m.hasMatch() ? m.captured(1).trimmed() : QStringLiteral("Pcs");
            const double price = cleaned(rateText, 0, false);
            out.append(QJsonObject{
                {QStringLiteral("name"), name},
                {QStringLiteral("unit"), unit},
                {QStringLiteral("opening_stock"), cleaned(qty, 0, false)},
                {QStringLiteral("purchase_price"), price},
                {QStringLiteral("sale_price"), price},
                {QStringLiteral("category"), QString()},
                {QStringLiteral("hsn_code"), QString()},
                {QStringLiteral("gst_rate"), 0},
            });
        }
    };
    walk(text.toUtf8(), isRecord, onStart, onEnd, {});
    return out;
}

QList<QJsonObject> liveVouchers(const QString& text, const QString& typeName) {
    SlotList list;
    const auto isRecord = [](QStringView name, int) {
        return name == QLatin1String("VOUCHER");
    };
    const auto onStart = [&](const QString&) {
        return list.reserve();
    };
    const auto onEnd = [&](const Node& n) {
        list.entries[std::size_t(n.slot)] = liveVoucherRecord(n, typeName);
    };
    walk(text.toUtf8(), isRecord, onStart, onEnd, {});
    return list.take();
}

double amount(const QString& text, double fallback) {
    return cleaned(text, fallback, true);
}

double quantity(const QString& text, double fallback) {
    return cleaned(text, fallback, false);
}

QString dateForm(const QString& text) {
    if (text.size() != 8)
        return text;
    return text.left(4) + QLatin1Char('-') + text.mid(4, 2) + QLatin1Char('-') + text.right(2);
}

}  // namespace tally_xml

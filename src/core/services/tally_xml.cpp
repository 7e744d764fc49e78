#include "core/services/tally_xml.h"

#include "core/services/tally_xml_reader.h"
#include "core/utils/app_error.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringConverter>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace tally_xml {

namespace {

using namespace detail;

// ---- cleaning -------------------------------------------------------------

double readNumber(QByteArrayView digits, double fallback) {
    if (digits.isEmpty())
        return fallback;
    double v = 0;
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, v);
    return ec == std::errc() && ptr == end && std::isfinite(v) ? v : fallback;
}

// Every byte but digits, "." and (with keepMinus) "-" dropped, read as a
// number. Other characters of any script are dropped with their bytes.
double cleaned(QByteArrayView text, double fallback, bool keepMinus) {
    std::array<char, 64> small;
    std::string large;
    char* out = small.data();
    if (text.size() > qsizetype(small.size())) {
        large.resize(std::size_t(text.size()));
        out = large.data();
    }
    qsizetype n = 0;
    for (const char c : text)
        if ((c >= '0' && c <= '9') || c == '.' || (keepMinus && c == '-'))
            out[n++] = c;
    return readNumber(QByteArrayView(out, n), fallback);
}

double cleaned(const QString& text, double fallback, bool keepMinus) {
    return cleaned(QByteArrayView(text.toUtf8()), fallback, keepMinus);
}

// A ledger's opening balance, signed as Tally signs it: a debit below zero.
// Tally writes it signed ("-1250.00") or with its side ("1,250.00 Dr",
// "1250 Cr"); the side, when written, decides the sign.
double ledgerOpening(QByteArrayView text) {
    QByteArrayView t = text.trimmed();
    const QByteArrayView side = t.size() >= 2 ? t.last(2) : QByteArrayView();
    const bool debit = side.compare("dr", Qt::CaseInsensitive) == 0;
    const bool credit = side.compare("cr", Qt::CaseInsensitive) == 0;
    if (!debit && !credit)
        return cleaned(t, 0, true);
    const double amount = std::abs(cleaned(t.chopped(2), 0, false));
    return debit ? -amount : amount;
}

// The text, trimmed, as a number: tax rates are written plainly.
double plain(const QString& text, double fallback) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : fallback;
}

double positive(double v) {
    return v < 0 ? -v : (v == 0 ? 0.0 : v);
}

// The text before the first "/" (all of it without one).
QByteArrayView beforeSlash(QByteArrayView text) {
    const qsizetype at = text.indexOf('/');
    return at < 0 ? text : text.first(at);
}

// ---- the readings of one record -------------------------------------------

// A ledger's state: LEDSTATENAME (or STATENAME) of older exports, else the
// STATE of its first mailing details.
QString ledgerState(const Tree& t, int n) {
    for (const char* tag : {"LEDSTATENAME", "STATENAME"})
        if (QString state = child(t, n, tag); !state.isEmpty())
            return state;
    const int mailing = firstChild(t, n, "LEDMAILINGDETAILS.LIST");
    return mailing >= 0 ? child(t, mailing, "STATE") : QString();
}

std::optional<TallyPartyRecord> ledgerRecord(const Tree& t, int n) {
    TallyPartyRecord r;
    r.name = recordName(t, n);
    if (r.name.isEmpty())
        return std::nullopt;
    r.parent = sharedChild(t, n, "PARENT");
    const QString p = r.parent.toLower();
    r.type = p.contains(QLatin1String("debtor")) || p.contains(QLatin1String("receivable"))
                 ? QStringLiteral("customer")
                 : QStringLiteral("other");
    if (p.contains(QLatin1String("creditor")) || p.contains(QLatin1String("payable")))
        r.type = QStringLiteral("vendor");
    r.gstin = child(t, n, "PARTYGSTIN");
    r.phone = child(t, n, "LEDGERPHONE");
    r.email = child(t, n, "EMAIL");
    r.address = child(t, n, "ADDRESS");
    r.state = ledgerState(t, n);
    r.openingBalance = ledgerOpening(childBytes(t, n, "OPENINGBALANCE"));
    return r;
}

enum class Head { None, Central, State, Integrated };

// The tax head a rate's duty head names (lower case): older exports write
// "Central Tax", "State Tax", "Integrated Tax", newer ones "CGST",
// "SGST/UTGST", "IGST"; a cess is no GST head.
Head rateHead(const QString& t) {
    if (t.contains(QLatin1String("cess")))
        return Head::None;
    if (t.contains(QLatin1String("integrated")) || t.contains(QLatin1String("igst")))
        return Head::Integrated;
    if (t.contains(QLatin1String("central")) || t.contains(QLatin1String("cgst")))
        return Head::Central;
    if (t.contains(QLatin1String("state")) || t.contains(QLatin1String("sgst")) ||
        t.contains(QLatin1String("utgst")))
        return Head::State;
    return Head::None;
}

// The tax head a ledger's name (lower case) names: "CGST", "Output SGST 9%",
// "Central Tax"; a ledger named otherwise ("State Bank") is none.
Head ledgerHead(const QString& n) {
    if (n.contains(QLatin1String("cess")))
        return Head::None;
    if (n.contains(QLatin1String("cgst")) || n.contains(QLatin1String("central tax")))
        return Head::Central;
    if (n.contains(QLatin1String("sgst")) || n.contains(QLatin1String("utgst")) ||
        n.contains(QLatin1String("state tax")) || n.contains(QLatin1String("union territory tax")))
        return Head::State;
    if (n.contains(QLatin1String("igst")) || n.contains(QLatin1String("integrated tax")))
        return Head::Integrated;
    return Head::None;
}

// A GST rate from its heads' rates: integrated when above 0, else central
// and state together.
struct HeadRates {
    double central = 0, state = 0, integrated = 0;
    bool any = false;
    // Takes v for the head that t (lower case) names; a later one replaces.
    void take(const QString& t, double v) {
        switch (rateHead(t)) {
            case Head::Central:
                central = v;
                break;
            case Head::State:
                state = v;
                break;
            case Head::Integrated:
                integrated = v;
                break;
            case Head::None:
                return;
        }
        any = true;
    }
    bool zero() const { return central == 0 && state == 0 && integrated == 0; }
    double rate() const { return integrated > 0 ? integrated : central + state; }
};

std::optional<TallyProductRecord> stockItemRecord(const Tree& t, int n) {
    TallyProductRecord r;
    r.name = recordName(t, n);
    if (r.name.isEmpty())
        return std::nullopt;
    const int gst = firstChild(t, n, "GSTDETAILS.LIST");
    r.hsnCode = gst >= 0 ? sharedChild(t, gst, "HSNCODE") : QString();
    if (gst >= 0) {
        HeadRates rates;
        forChildren(t, gst, "GSTTAXDETAILS.LIST", [&](int d) {
            rates.take(child(t, d, "TAXTYPE").toLower(), plain(child(t, d, "TAXVALUE"), 0));
        });
        if (rates.zero()) {
            forChildren(t, gst, "STATEWISEDETAILS.LIST", [&](int s) {
                forChildren(t, s, "RATEDETAILS.LIST", [&](int d) {
                    rates.take(child(t, d, "GSTRATEDUTYHEAD").toLower(),
                               plain(child(t, d, "GSTRATE"), 0));
                });
            });
        }
        r.gstRate = rates.rate();
    }
    r.openingStock = cleaned(childBytes(t, n, "OPENINGBALANCE"), 0, false);
    r.purchasePrice = cleaned(beforeSlash(childBytes(t, n, "OPENINGRATE")), 0, true);
    r.salePrice = r.purchasePrice;
    r.category = sharedChild(t, n, "PARENT");
    r.unit = sharedChild(t, n, "BASEUNITS");
    if (r.unit.isEmpty())
        r.unit = QStringLiteral("Pcs");
    return r;
}

TallyItemLine inventoryItem(const Tree& t, int e) {
    TallyItemLine i;
    i.name = sharedChild(t, e, "STOCKITEMNAME");
    i.qty = cleaned(childBytes(t, e, "ACTUALQTY"), 1, false);
    i.rate = cleaned(beforeSlash(childBytes(t, e, "RATE")), 0, true);
    i.amount = positive(cleaned(childBytes(t, e, "AMOUNT"), 0, true));
    // The line's GST rate, where the entry carries its rate details.
    HeadRates rates;
    forChildren(t, e, "RATEDETAILS.LIST", [&](int d) {
        rates.take(child(t, d, "GSTRATEDUTYHEAD").toLower(), plain(child(t, d, "GSTRATE"), 0));
    });
    if (rates.any)
        i.gstRate = rates.rate();
    return i;
}

// The fields every voucher record has.
void voucherHead(const Tree& t, int n, TallyInvoiceRecord& r) {
    r.party = sharedChild(t, n, "PARTYLEDGERNAME");
    r.date = dateChild(t, n);
    r.voucherNo = child(t, n, "VOUCHERNUMBER");
    r.narration = sharedChild(t, n, "NARRATION");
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

std::optional<TallyPaymentRecord> paymentRecord(const Tree& t, int n) {
    const QString vt = child(t, n, "VOUCHERTYPENAME").toLower();
    TallyPaymentRecord r;
    r.receipt = vt.contains(QLatin1String("receipt"));
    if (!r.receipt && !vt.contains(QLatin1String("payment")))
        return std::nullopt;
    r.partyName = sharedChild(t, n, "PARTYLEDGERNAME");
    if (r.partyName.isEmpty())
        return std::nullopt;
    r.paymentMode = QStringLiteral("Cash");
    forChildren(t, n, "ALLLEDGERENTRIES.LIST", [&](int e) {
        const double a = positive(cleaned(childBytes(t, e, "AMOUNT"), 0, true));
        if (a == 0)
            return;
        const QString ledger = child(t, e, "LEDGERNAME");
        const QString entryMode = ledgerMode(ledger.toLower());
        if (!entryMode.isEmpty()) {
            if (a > r.amount) {
                r.paymentMode = entryMode;
                r.amount = a;
            }
        } else if (ledger != r.partyName && a > r.amount) {
            r.amount = a;
        }
    });
    if (r.amount == 0)
        return std::nullopt;
    r.date = dateChild(t, n);
    r.reference = child(t, n, "VOUCHERNUMBER");
    r.narration = sharedChild(t, n, "NARRATION");
    return r;
}

// The bill a ledger entry is allocated against ("Agst Ref"): the document
// a note settles when the voucher names no reference of its own.
QString allocatedAgainst(const Tree& t, int e) {
    QString found;
    forChildren(t, e, "BILLALLOCATIONS.LIST", [&](int b) {
        if (found.isEmpty() && child(t, b, "BILLTYPE").toLower() == QLatin1String("agst ref"))
            found = child(t, b, "NAME");
    });
    return found;
}

// A voucher as Tally books it: its goods lines (both inventory lists), its
// ledger entries (both lists) and, among them, the party's amount, the GST
// ledgers by head, a cess, a round-off and the other ledgers of sales or
// purchase. An entry whose sign disagrees with its flag (a debit, flagged
// Yes, is below zero; a credit, No, above) never counts: Tally writes none,
// so such an entry is no amount of the voucher's. The party's entry is the
// one of its ledger; without one, the largest flagged entry; without that
// either, the total is what the entries that count add up to. Amounts beside the party's are
// counted on the side opposite to it, so a sale (party debited) and a purchase (party credited)
// read alike; those on the party's side (a discount) lower the taxable value and are the voucher's
// discount.
TallyInvoiceRecord voucherRecord(const Tree& t, int n, const QString& type) {
    TallyInvoiceRecord r;
    r.type = type;
    voucherHead(t, n, r);
    r.partyGstin = child(t, n, "PARTYGSTIN");
    r.placeOfSupply = child(t, n, "PLACEOFSUPPLY");
    if (r.placeOfSupply.isEmpty())
        r.placeOfSupply = child(t, n, "STATENAME");
    r.reference = child(t, n, "REFERENCE");
    double itemsTotal = 0;
    for (const char* tag : {"ALLINVENTORYENTRIES.LIST", "INVENTORYENTRIES.LIST"}) {
        forChildren(t, n, tag, [&](int e) {
            TallyItemLine i = inventoryItem(t, e);
            itemsTotal += i.amount;
            if (!i.name.isEmpty())
                r.items.append(std::move(i));
        });
    }
    struct Entry {
        double raw;
        bool roundOff;
    };
    std::vector<Entry> others;
    double partyRaw = 0;
    bool partyFound = false;
    QString allocated;
    int best = -1;  // the largest flagged entry, without a party entry
    const QString partyName = r.party.toCaseFolded();
    for (const char* tag : {"ALLLEDGERENTRIES.LIST", "LEDGERENTRIES.LIST"}) {
        forChildren(t, n, tag, [&](int e) {
            const QString ledger = child(t, e, "LEDGERNAME");
            const double raw = cleaned(childBytes(t, e, "AMOUNT"), 0, true);
            const double a = positive(raw);
            const QString lower = ledger.toLower();
            const QString d = child(t, e, "ISDEEMEDPOSITIVE").toLower();
            const bool flagged = d == QLatin1String("yes") || d == QLatin1String("no");
            const bool disagrees =
                (d == QLatin1String("yes") && raw > 0) || (d == QLatin1String("no") && raw < 0);
            if (!partyName.isEmpty() && ledger.toCaseFolded() == partyName) {
                if (disagrees)
                    return;
                partyRaw += raw;
                partyFound = true;
                if (allocated.isEmpty())
                    allocated = allocatedAgainst(t, e);
                return;
            }
            switch (ledgerHead(lower)) {
                case Head::Central:
                    r.cgst += a;
                    return;
                case Head::State:
                    r.sgst += a;
                    return;
                case Head::Integrated:
                    r.igst += a;
                    return;
                case Head::None:
                    break;
            }
            // A cess is kept nowhere: it is read apart, never taken for
            // taxable value, so the voucher is refused in words naming it.
            if (lower.contains(QLatin1String("cess"))) {
                r.cess += a;
                return;
            }
            if (disagrees)
                return;
            const bool roundOff = lower.contains(QLatin1String("round"));
            if (!roundOff && flagged && raw != 0 &&
                (best < 0 || a > positive(others[std::size_t(best)].raw)))
                best = int(others.size());
            others.push_back({raw, roundOff});
        });
    }
    if (!partyFound && best >= 0) {
        partyRaw = others[std::size_t(best)].raw;
        partyFound = true;
        others.erase(others.begin() + best);
    }
    if (r.reference.isEmpty())
        r.reference = allocated;
    // The side of the sales or purchase amounts: opposite to the party's.
    const double side = partyFound && partyRaw > 0 ? -1 : 1;
    double otherAmounts = 0;
    for (const Entry& e : others) {
        const double v = e.raw * side;
        if (e.roundOff) {
            r.roundOff += v;
        } else {
            otherAmounts += v;
            if (v < 0)
                r.discount -= v;
        }
    }
    r.subtotal = itemsTotal + otherAmounts;
    const double taxes = r.cgst + r.sgst + r.igst + r.cess;
    r.total = partyFound ? positive(partyRaw) : r.subtotal + taxes + r.roundOff;
    return r;
}

std::optional<TallyInvoiceRecord> liveVoucherRecord(const Tree& t, int n, const QString& typeName) {
    const QString vt = child(t, n, "VOUCHERTYPENAME");
    if (!vt.isEmpty() && !vt.toLower().contains(typeName.toLower()))
        return std::nullopt;
    return voucherRecord(t, n, typeName);
}

// A list in document order: a record takes its place (slot) when its
// element opens and is added, or left out, when it closes. Only a record
// nested in another closes out of order; the list is put in order at the
// end in that case alone.
template <typename T>
struct SlotList {
    QList<T> records;
    std::vector<int> places;  // of each record
    int next = 0;
    bool ordered = true;

    int reserve() { return next++; }
    void put(int slot, std::optional<T> record) {
        if (!record)
            return;
        if (!places.empty() && slot < places.back())
            ordered = false;
        places.push_back(slot);
        records.append(std::move(*record));
    }
    QList<T> take() {
        if (!ordered) {
            std::vector<qsizetype> order(places.size());
            for (std::size_t i = 0; i < order.size(); ++i) order[i] = qsizetype(i);
            std::stable_sort(order.begin(), order.end(), [this](qsizetype a, qsizetype b) {
                return places[std::size_t(a)] < places[std::size_t(b)];
            });
            QList<T> sorted;
            sorted.reserve(records.size());
            for (const qsizetype i : order) sorted.append(std::move(records[i]));
            records = std::move(sorted);
        }
        places.clear();
        return std::move(records);
    }
};

enum Which : unsigned { Ledgers = 1, StockItems = 2, Vouchers = 4, Payments = 8, All = 15 };

Records readSome(QByteArrayView utf8, unsigned which,
                 const std::function<void(double)>& progress = {}) {
    SlotList<TallyPartyRecord> ledgerSlots;
    SlotList<TallyProductRecord> itemSlots;
    SlotList<TallyInvoiceRecord> voucherSlots;
    SlotList<TallyPaymentRecord> paymentSlots;
    if (which & Ledgers)
        ledgerSlots.records.reserve(countOpening(utf8, "LEDGER"));
    if (which & StockItems)
        itemSlots.records.reserve(countOpening(utf8, "STOCKITEM"));
    if (which & (Vouchers | Payments)) {
        const qsizetype vouchers = countOpening(utf8, "VOUCHER");
        if (which & Vouchers)
            voucherSlots.records.reserve(vouchers);
        if (which & Payments)
            paymentSlots.records.reserve(vouchers);
    }
    // A voucher reserves one slot in each of its two lists, at the same index.
    Handler h;
    h.onOpen = [&](QByteArrayView name, int) {
        if ((which & Ledgers) && name == "LEDGER")
            return ledgerSlots.reserve();
        if ((which & StockItems) && name == "STOCKITEM")
            return itemSlots.reserve();
        if ((which & (Vouchers | Payments)) && name == "VOUCHER") {
            paymentSlots.reserve();
            return voucherSlots.reserve();
        }
        return -1;
    };
    h.onRecord = [&](const Tree& t, int n) {
        const Elem& e = at(t, n);
        if (e.name == "LEDGER") {
            ledgerSlots.put(e.slot, ledgerRecord(t, n));
        } else if (e.name == "STOCKITEM") {
            itemSlots.put(e.slot, stockItemRecord(t, n));
        } else {
            if (which & Vouchers)
                voucherSlots.put(e.slot, voucherRecord(t, n, sharedChild(t, n, "VOUCHERTYPENAME")));
            if (which & Payments)
                paymentSlots.put(e.slot, paymentRecord(t, n));
        }
    };
    walk(utf8, h, progress);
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
    const auto at = [&](qsizetype i) {
        return uchar(bytes[i]);
    };
    // Valid UTF-8, the usual case, is read where it lies; anything else is
    // made UTF-8 first.
    if (bytes.size() >= 2 && ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF)))
        return readSome(decode(bytes).toUtf8(), All, progress);
    if (!QByteArrayView(bytes).isValidUtf8())
        return readSome(QString::fromLatin1(bytes).toUtf8(), All, progress);
    return readSome(bytes, All, progress);
}

QList<TallyPartyRecord> ledgers(const QString& text) {
    return readSome(text.toUtf8(), Ledgers).ledgers;
}

QList<TallyProductRecord> stockItems(const QString& text) {
    return readSome(text.toUtf8(), StockItems).stockItems;
}

QList<TallyInvoiceRecord> fileVouchers(const QString& text) {
    return readSome(text.toUtf8(), Vouchers).vouchers;
}

QList<TallyPaymentRecord> payments(const QString& text) {
    return readSome(text.toUtf8(), Payments).payments;
}

QList<TallyProductRecord> stockSummary(const QString& text) {
    QList<TallyProductRecord> out;
    static const QRegularExpression unitPattern(QStringLiteral("\\d+\\s+(.+)"),
                                                QRegularExpression::DotMatchesEverythingOption);
    Handler h;
    h.onOpen = [](QByteArrayView name, int depth) {
        return depth == 0 && name == "ENVELOPE" ? 0 : -1;
    };
    h.onRecord = [&](const Tree& t, int root) {
        std::vector<int> kids;
        for (int k = at(t, root).firstKid; k >= 0; k = at(t, k).next) kids.push_back(k);
        for (std::size_t i = 0; i + 1 < kids.size(); ++i) {
            if (at(t, kids[i]).name != "DSPACCNAME" || at(t, kids[i + 1]).name != "DSPSTKINFO")
                continue;
            TallyProductRecord r;
            r.name = child(t, kids[i], "DSPDISPNAME");
            if (r.name.isEmpty())
                continue;
            const QString qty = child(t, kids[i + 1], "DSPCLQTY");
            if (qty.isEmpty())
                continue;
            const QRegularExpressionMatch m = unitPattern.match(qty);
            r.unit = m.hasMatch() ? m.captured(1).trimmed() : QStringLiteral("Pcs");
            r.openingStock = cleaned(qty, 0, false);
            r.purchasePrice = cleaned(childBytes(t, kids[i + 1], "DSPCLRATE"), 0, false);
            r.salePrice = r.purchasePrice;
            out.append(std::move(r));
        }
    };
    walk(text.toUtf8(), h, {});
    return out;
}

QList<TallyInvoiceRecord> liveVouchers(const QString& text, const QString& typeName) {
    SlotList<TallyInvoiceRecord> list;
    Handler h;
    h.onOpen = [&](QByteArrayView name, int) {
        return name == "VOUCHER" ? list.reserve() : -1;
    };
    h.onRecord = [&](const Tree& t, int n) {
        list.put(at(t, n).slot, liveVoucherRecord(t, n, typeName));
    };
    walk(text.toUtf8(), h, {});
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

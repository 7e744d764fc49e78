#include "core/services/tally_xml.h"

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

// ---- a record's element tree ------------------------------------------------

// An element of the record being read. Its name is a view into the source
// bytes; its text is a range of the record's text buffer, into which every
// piece of character data of the record is appended in document order, so
// the range of an element is all the text beneath it, joined.
struct Elem {
    QByteArrayView name;
    std::size_t textBegin = 0;
    std::size_t textEnd = 0;
    int firstKid = -1;
    int lastKid = -1;
    int next = -1;      // the next sibling
    int nameAttr = -1;  // a record's NAME attribute: index into Tree::nameAttrs
    int slot = -1;      // a record's place in its list
};

// Texts that recur from record to record (a group, a unit, a date, a party)
// are made once and shared by the records that hold them. Bounded, so a file
// of texts that never recur costs a few thousand entries at most.
class TextCache {
public:
    template <typename Make>
    QString get(QByteArrayView raw, Make&& make) {
        const auto it = m_map.constFind(QByteArray::fromRawData(raw.data(), raw.size()));
        if (it != m_map.cend())
            return *it;
        QString value = make();
        if (m_map.size() >= 4096)
            m_map.clear();
        m_map.insert(raw.toByteArray(), value);
        return value;
    }

private:
    QHash<QByteArray, QString> m_map;
};

// The elements of the record at hand (records nested in it included). The
// storage is reused from record to record.
struct Tree {
    std::vector<Elem> elems;
    std::string text;
    std::vector<QString> nameAttrs;
    mutable TextCache texts;
    mutable TextCache dates;

    void clear() {
        elems.clear();
        text.clear();
        nameAttrs.clear();
    }
    QByteArrayView textOf(int i) const {
        const Elem& e = elems[std::size_t(i)];
        return QByteArrayView(text.data() + e.textBegin, qsizetype(e.textEnd - e.textBegin));
    }
};

const Elem& at(const Tree& t, int i) {
    return t.elems[std::size_t(i)];
}

int firstChild(const Tree& t, int node, QByteArrayView tag) {
    if (node < 0)
        return -1;
    for (int k = at(t, node).firstKid; k >= 0; k = at(t, k).next)
        if (at(t, k).name == tag)
            return k;
    return -1;
}

// All the text beneath, joined, trimmed.
QString allText(const Tree& t, int node) {
    return QString::fromUtf8(t.textOf(node)).trimmed();
}

// The value of the first direct child named tag; "" without one.
QString child(const Tree& t, int node, QByteArrayView tag) {
    const int k = firstChild(t, node, tag);
    return k >= 0 ? allText(t, k) : QString();
}

// The value of that child, shared with the records that hold the same text.
QString sharedChild(const Tree& t, int node, QByteArrayView tag) {
    const int k = firstChild(t, node, tag);
    if (k < 0)
        return QString();
    const QByteArrayView raw = t.textOf(k);
    return t.texts.get(raw, [&] { return QString::fromUtf8(raw).trimmed(); });
}

// The date child in year-month-day form, shared likewise.
QString dateChild(const Tree& t, int node) {
    const int k = firstChild(t, node, "DATE");
    if (k < 0)
        return QString();
    const QByteArrayView raw = t.textOf(k);
    return t.dates.get(raw, [&] { return dateForm(QString::fromUtf8(raw).trimmed()); });
}

// The raw text of that child; numbers are read from it without a QString.
QByteArrayView childBytes(const Tree& t, int node, QByteArrayView tag) {
    const int k = firstChild(t, node, tag);
    return k >= 0 ? t.textOf(k) : QByteArrayView();
}

template <typename Fn>
void forChildren(const Tree& t, int node, QByteArrayView tag, Fn&& fn) {
    for (int k = at(t, node).firstKid; k >= 0; k = at(t, k).next)
        if (at(t, k).name == tag)
            fn(k);
}

// The record's name: its NAME attribute, else its NAME child.
QString recordName(const Tree& t, int node) {
    const int a = at(t, node).nameAttr;
    return a >= 0 ? t.nameAttrs[std::size_t(a)] : child(t, node, "NAME");
}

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
    r.openingBalance = ledgerOpening(childBytes(t, n, "OPENINGBALANCE"));
    return r;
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

std::optional<TallyProductRecord> stockItemRecord(const Tree& t, int n) {
    TallyProductRecord r;
    r.name = recordName(t, n);
    if (r.name.isEmpty())
        return std::nullopt;
    const int gst = firstChild(t, n, "GSTDETAILS.LIST");
    r.hsnCode = gst >= 0 ? sharedChild(t, gst, "HSNCODE") : QString();
    if (gst >= 0) {
        double central = 0, state = 0, integrated = 0;
        forChildren(t, gst, "GSTTAXDETAILS.LIST", [&](int d) {
            assignTax(child(t, d, "TAXTYPE").toLower(), plain(child(t, d, "TAXVALUE"), 0), central,
                      state, integrated);
        });
        if (central == 0 && state == 0 && integrated == 0) {
            forChildren(t, gst, "STATEWISEDETAILS.LIST", [&](int s) {
                forChildren(t, s, "RATEDETAILS.LIST", [&](int d) {
                    assignTax(child(t, d, "GSTRATEDUTYHEAD").toLower(),
                              plain(child(t, d, "GSTRATE"), 0), central, state, integrated);
                });
            });
        }
        r.gstRate = integrated > 0 ? integrated : central + state;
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
    return i;
}

// The fields every voucher record has.
void voucherHead(const Tree& t, int n, TallyInvoiceRecord& r) {
    r.party = sharedChild(t, n, "PARTYLEDGERNAME");
    r.date = dateChild(t, n);
    r.voucherNo = child(t, n, "VOUCHERNUMBER");
    r.narration = sharedChild(t, n, "NARRATION");
}

TallyInvoiceRecord fileVoucherRecord(const Tree& t, int n) {
    TallyInvoiceRecord r;
    r.type = sharedChild(t, n, "VOUCHERTYPENAME");
    voucherHead(t, n, r);
    forChildren(t, n, "INVENTORYENTRIES.LIST", [&](int e) {
        r.items.append(inventoryItem(t, e));
        r.total += r.items.constLast().amount;
    });
    if (r.total == 0) {
        forChildren(t, n, "ALLLEDGERENTRIES.LIST", [&](int e) {
            const double a = cleaned(childBytes(t, e, "AMOUNT"), 0, true);
            if (a > 0)
                r.total += a;
        });
    }
    return r;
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

std::optional<TallyInvoiceRecord> liveVoucherRecord(const Tree& t, int n, const QString& typeName) {
    const QString vt = child(t, n, "VOUCHERTYPENAME");
    if (!vt.isEmpty() && !vt.toLower().contains(typeName.toLower()))
        return std::nullopt;
    TallyInvoiceRecord r;
    r.type = typeName;
    voucherHead(t, n, r);
    double itemsTotal = 0;
    for (const char* tag : {"ALLINVENTORYENTRIES.LIST", "INVENTORYENTRIES.LIST"}) {
        forChildren(t, n, tag, [&](int e) {
            TallyItemLine i = inventoryItem(t, e);
            itemsTotal += i.amount;
            if (!i.name.isEmpty())
                r.items.append(std::move(i));
        });
    }
    TallyInvoiceRecord::Taxes taxes;
    double best = 0;
    for (const char* tag : {"ALLLEDGERENTRIES.LIST", "LEDGERENTRIES.LIST"}) {
        forChildren(t, n, tag, [&](int e) {
            const QString name = child(t, e, "LEDGERNAME").toLower();
            const double raw = cleaned(childBytes(t, e, "AMOUNT"), 0, true);
            const double a = positive(raw);
            const QString d = child(t, e, "ISDEEMEDPOSITIVE").toLower();
            if (name.contains(QLatin1String("cgst")) || name.contains(QLatin1String("central tax")))
                taxes.cgst += a;
            else if (name.contains(QLatin1String("sgst")) ||
                     name.contains(QLatin1String("state tax")))
                taxes.sgst += a;
            else if (name.contains(QLatin1String("igst")) ||
                     name.contains(QLatin1String("integrated tax")))
                taxes.igst += a;
            else if (a > best && ((d == QLatin1String("yes") && raw < 0) ||
                                  (d == QLatin1String("no") && raw > 0)))
                best = a;
        });
    }
    const double allTax = taxes.cgst + taxes.sgst + taxes.igst;
    r.total = best > 0 ? best : itemsTotal + allTax;
    taxes.subtotal = itemsTotal;
    if (itemsTotal == 0 && r.total > 0) {
        const double rest = r.total - allTax;
        taxes.subtotal = rest < 0 ? r.total : rest;
    }
    r.taxes = taxes;
    return r;
}

// ---- the pass ---------------------------------------------------------------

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

// Byte classes of the reader.
enum : unsigned char {
    NameStart = 1,  // may begin a name
    NameChar = 2,   // may continue one
    Space = 4,      // white space between markup
    TextPlain = 8,  // needs no work in character data
};

struct ByteClasses {
    unsigned char of[256];
};

constexpr ByteClasses byteClasses() {
    ByteClasses c{};
    for (int b = 0; b < 256; ++b) {
        const bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
        const bool start = letter || b == '_' || b == ':' || b >= 0x80;
        if (start)
            c.of[b] |= NameStart | NameChar;
        if ((b >= '0' && b <= '9') || b == '.' || b == '-')
            c.of[b] |= NameChar;
        if (b == ' ' || b == '\t' || b == '\n' || b == '\r')
            c.of[b] |= Space;
        // Plain: not markup, not a reference, not a line end to normalise,
        // not a control character, not the lead byte of U+FFFE or U+FFFF.
        if ((b >= 0x20 || b == '\t' || b == '\n') && b != '<' && b != '&' && b != 0xEF)
            c.of[b] |= TextPlain;
    }
    return c;
}

constexpr ByteClasses kClass = byteClasses();

// Called for every byte: kept inline whatever the optimisation level.
[[gnu::always_inline]] inline bool is(char c, unsigned char cls) {
    return kClass.of[uchar(c)] & cls;
}

// Appends the UTF-8 form of code point c.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// One pass over well-formed UTF-8 XML. The handler is told when an element
// opens (`onOpen`(name, depth) answers its slot when it is a record, else -1)
// and when a record closes (`onRecord`(tree, node)). Records are built as a
// Tree with everything inside them; nothing outside a record is kept.
template <typename Handler>
class Reader {
public:
    Reader(QByteArrayView bytes, const Handler& handler,
           const std::function<void(double)>& progress)
        : m_begin(bytes.data()),
          m_p(bytes.data()),
          m_end(bytes.data() + bytes.size()),
          m_handler(handler),
          m_progress(progress),
          m_lastProgress(bytes.data()) {}

    void run() {
        if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0)
            m_p += 3;
        // The XML declaration, when there is one, is a processing
        // instruction at the very start; the bytes are UTF-8 whatever it says.
        if (startsWith("<?xml") && m_end - m_p > 5 && is(m_p[5], Space))
            skipPast("?>", "an unfinished XML declaration");
        misc(false);
        if (m_p >= m_end)
            fail("Premature end of document.");
        if (*m_p != '<')
            fail("Start tag expected.");
        element();
        misc(true);
        if (m_p < m_end)
            fail("Extra content at end of document.");
        if (m_progress)
            m_progress(1.0);
    }

private:
    [[noreturn]] void fail(const char* why) const {
        const char* at = std::min(m_p, m_end);
        qsizetype line = 1;
        qsizetype column = 1;
        for (const char* q = m_begin; q < at; ++q) {
            if (*q == '\n') {
                ++line;
                column = 1;
            } else if ((uchar(*q) & 0xC0) != 0x80) {
                ++column;  // a character starts
            }
        }
        throw AppError(QStringLiteral("The file is not valid XML (line %1, column %2): %3")
                           .arg(line)
                           .arg(column)
                           .arg(QString::fromUtf8(why)));
    }

    bool startsWith(const char* s) const {
        const auto n = qsizetype(std::strlen(s));
        return m_end - m_p >= n && std::memcmp(m_p, s, std::size_t(n)) == 0;
    }

    void skipSpace() {
        while (m_p < m_end && is(*m_p, Space)) ++m_p;
    }

    // Moves past the next `close`, checking the characters on the way.
    void skipPast(const char* close, const char* unfinished) {
        const QByteArrayView rest(m_p, m_end - m_p);
        const qsizetype found = rest.indexOf(close);
        if (found < 0) {
            m_p = m_end;
            fail(unfinished);
        }
        checkChars(m_p, m_p + found);
        m_p += found + qsizetype(std::strlen(close));
    }

    // Characters XML 1.0 forbids: controls but tab and line ends, U+FFFE, U+FFFF.
    void checkChars(const char* from, const char* to) {
        for (const char* q = from; q < to; ++q) {
            const auto b = uchar(*q);
            if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r') ||
                (b == 0xEF && to - q >= 3 && uchar(q[1]) == 0xBF && uchar(q[2]) >= 0xBE)) {
                m_p = q;
                fail("Invalid XML character.");
            }
        }
    }

    // Comments, processing instructions and white space outside the root.
    void misc(bool afterRoot) {
        for (;;) {
            skipSpace();
            if (startsWith("<!--")) {
                m_p += 4;
                skipPast("-->", "an unfinished comment");
            } else if (startsWith("<?")) {
                pi();
            } else if (!afterRoot && startsWith("<!DOCTYPE")) {
                fail("a DOCTYPE is not accepted");
            } else {
                return;
            }
        }
    }

    void pi() {
        m_p += 2;
        const QByteArrayView target = name();
        if (target.compare("xml", Qt::CaseInsensitive) == 0)
            fail("an XML declaration is only allowed at the start");
        skipPast("?>", "an unfinished processing instruction");
    }

    QByteArrayView name() {
        const char* start = m_p;
        if (m_p >= m_end || !is(*m_p, NameStart))
            fail("a name was expected.");
        ++m_p;
        while (m_p < m_end && is(*m_p, NameChar)) ++m_p;
        return QByteArrayView(start, m_p - start);
    }

    // A reference after "&" (m_p at "&"): its text appended to `out` when
    // given. References to characters XML forbids are dropped.
    void reference(std::string* out) {
        const char* start = m_p;
        ++m_p;
        if (m_p < m_end && *m_p == '#') {
            ++m_p;
            const bool hex = m_p < m_end && *m_p == 'x';
            if (hex)
                ++m_p;
            const char* digits = m_p;
            char32_t value = 0;
            for (; m_p < m_end; ++m_p) {
                const char c = *m_p;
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
            }
            if (m_p == digits || m_p >= m_end || *m_p != ';') {
                m_p = start;
                fail("an invalid character reference");
            }
            ++m_p;
            if (!forbiddenCodePoint(value) && out)
                appendUtf8(*out, value);
            return;
        }
        const QByteArrayView entity = name();
        if (m_p >= m_end || *m_p != ';') {
            m_p = start;
            fail("an unfinished entity reference");
        }
        ++m_p;
        char c = 0;
        if (entity == "lt")
            c = '<';
        else if (entity == "gt")
            c = '>';
        else if (entity == "amp")
            c = '&';
        else if (entity == "apos")
            c = '\'';
        else if (entity == "quot")
            c = '"';
        else {
            m_p = start;
            fail("an undeclared entity");
        }
        if (out)
            *out += c;
    }

    // Character data up to the next "<"; appended to the record's text while
    // a record is open. Line ends become "\n".
    void text() {
        std::string* out = m_recordDepth > 0 ? &m_tree.text : nullptr;
        while (m_p < m_end && *m_p != '<') {
            const char* run = m_p;
            while (m_p < m_end && is(*m_p, TextPlain)) ++m_p;
            if (out)
                out->append(run, std::size_t(m_p - run));
            if (m_p >= m_end || *m_p == '<')
                break;
            const char c = *m_p;
            if (c == '&') {
                reference(out);
            } else if (c == '\r') {
                ++m_p;
                if (m_p < m_end && *m_p == '\n')
                    ++m_p;
                if (out)
                    *out += '\n';
            } else if (uchar(c) == 0xEF) {
                checkChars(m_p, std::min(m_p + 3, m_end));
                if (out)
                    *out += c;
                ++m_p;
            } else {
                fail("Invalid XML character.");
            }
        }
    }

    // An attribute value (m_p at its quote); its decoded text in `out` when given.
    void attributeValue(std::string* out) {
        const char quote = *m_p++;
        for (;;) {
            if (m_p >= m_end)
                fail("an unfinished attribute value");
            const char c = *m_p;
            if (c == quote) {
                ++m_p;
                return;
            }
            if (c == '<')
                fail("\"<\" in an attribute value");
            if (c == '&') {
                reference(out);
                continue;
            }
            if (uchar(c) < 0x20 || uchar(c) == 0xEF) {
                if (c != '\t' && c != '\n' && c != '\r')
                    checkChars(m_p, std::min(m_p + 3, m_end));
                // White space in a value reads as a blank; "\r\n" as one.
                if (c == '\r' && m_p + 1 < m_end && m_p[1] == '\n')
                    ++m_p;
                if (out)
                    *out += uchar(c) == 0xEF ? c : ' ';
                ++m_p;
                continue;
            }
            if (out)
                *out += c;
            ++m_p;
        }
    }

    // The element at m_p ("<" and a name) with everything in it.
    void element() {
        std::vector<QByteArrayView>& open = m_open;
        for (;;) {
            // At "<": an element opens.
            ++m_p;
            const QByteArrayView tag = name();
            if (int(open.size()) >= kMaxDepth)
                fail("elements are nested too deeply");
            const int slot = m_handler.onOpen(tag, int(open.size()));
            int node = -1;
            if (slot >= 0 || m_recordDepth > 0) {
                node = int(m_tree.elems.size());
                Elem e;
                e.name = tag;
                e.slot = slot;
                e.textBegin = m_tree.text.size();
                if (!m_nodes.empty() && m_nodes.back() >= 0) {
                    const int parent = m_nodes.back();
                    Elem& p = m_tree.elems[std::size_t(parent)];
                    if (p.lastKid >= 0)
                        m_tree.elems[std::size_t(p.lastKid)].next = node;
                    else
                        p.firstKid = node;
                    p.lastKid = node;
                }
                m_tree.elems.push_back(e);
                ++m_recordDepth;
            }
            // Attributes.
            m_attrNames.clear();
            bool empty = false;
            for (;;) {
                const char* beforeSpace = m_p;
                skipSpace();
                if (m_p >= m_end)
                    fail("Premature end of document.");
                if (*m_p == '>') {
                    ++m_p;
                    break;
                }
                if (*m_p == '/') {
                    if (m_p + 1 >= m_end || m_p[1] != '>')
                        fail("\">\" was expected.");
                    m_p += 2;
                    empty = true;
                    break;
                }
                if (m_p == beforeSpace)
                    fail("white space was expected before an attribute.");
                const QByteArrayView attr = name();
                for (const QByteArrayView& seen : m_attrNames)
                    if (seen == attr)
                        fail("an attribute is given twice.");
                m_attrNames.push_back(attr);
                skipSpace();
                if (m_p >= m_end || *m_p != '=')
                    fail("\"=\" was expected.");
                ++m_p;
                skipSpace();
                if (m_p >= m_end || (*m_p != '"' && *m_p != '\''))
                    fail("a quoted value was expected.");
                // Only a record is known by its NAME attribute.
                if (slot >= 0 && attr == "NAME") {
                    m_value.clear();
                    attributeValue(&m_value);
                    m_tree.elems[std::size_t(node)].nameAttr = int(m_tree.nameAttrs.size());
                    m_tree.nameAttrs.push_back(
                        QString::fromUtf8(m_value.data(), qsizetype(m_value.size())));
                } else {
                    attributeValue(nullptr);
                }
            }
            open.push_back(tag);
            m_nodes.push_back(node);
            if (empty) {
                if (close())
                    return;
            }
            // Content, up to the next element that opens.
            for (;;) {
                text();
                if (m_progress && m_p - m_lastProgress > (1 << 20)) {
                    m_lastProgress = m_p;
                    m_progress(double(m_p - m_begin) /
                               double(std::max<qsizetype>(m_end - m_begin, 1)));
                }
                if (m_p >= m_end)
                    fail("Premature end of document.");
                // At "<".
                if (m_end - m_p >= 2 && m_p[1] == '/') {
                    m_p += 2;
                    const QByteArrayView endTag = name();
                    skipSpace();
                    if (m_p >= m_end || *m_p != '>')
                        fail("\">\" was expected.");
                    if (endTag != open.back())
                        fail("Opening and ending tag mismatch.");
                    ++m_p;
                    if (close())
                        return;
                } else if (startsWith("<!--")) {
                    m_p += 4;
                    skipPast("-->", "an unfinished comment");
                } else if (startsWith("<![CDATA[")) {
                    m_p += 9;
                    const char* from = m_p;
                    skipPast("]]>", "an unfinished CDATA section");
                    if (m_recordDepth > 0)
                        m_tree.text.append(from, std::size_t(m_p - 3 - from));
                } else if (startsWith("<?")) {
                    pi();
                } else if (startsWith("<!")) {
                    fail("a declaration is not accepted here");
                } else {
                    break;  // an element opens
                }
            }
        }
    }

    // The innermost open element closes; true when it was the root.
    bool close() {
        const int node = m_nodes.back();
        m_open.pop_back();
        m_nodes.pop_back();
        if (node >= 0) {
            Elem& e = m_tree.elems[std::size_t(node)];
            e.textEnd = m_tree.text.size();
            if (e.slot >= 0)
                m_handler.onRecord(m_tree, node);
            if (--m_recordDepth == 0)
                m_tree.clear();
        }
        return m_open.empty();
    }

    const char* m_begin;
    const char* m_p;
    const char* m_end;
    const Handler& m_handler;
    const std::function<void(double)>& m_progress;
    const char* m_lastProgress;
    std::vector<QByteArrayView> m_open;  // names of the open elements, outermost first
    std::vector<int> m_nodes;            // their nodes in m_tree; -1 outside records
    int m_recordDepth = 0;               // open elements held in m_tree
    Tree m_tree;
    std::vector<QByteArrayView> m_attrNames;
    std::string m_value;
};

template <typename Handler>
void walk(QByteArrayView utf8, const Handler& handler,
          const std::function<void(double)>& progress) {
    Reader<Handler>(utf8, handler, progress).run();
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

// How many elements named `tag` open in the text: at most the records of
// that name, so their list is allocated once.
qsizetype countOpening(QByteArrayView text, QByteArrayView tag) {
    qsizetype n = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    while ((p = static_cast<const char*>(std::memchr(p, '<', std::size_t(end - p))))) {
        ++p;
        if (end - p > tag.size() && std::memcmp(p, tag.data(), std::size_t(tag.size())) == 0) {
            const char after = p[tag.size()];
            if (after == '>' || after == '/' || is(after, Space))
                ++n;
        }
    }
    return n;
}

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
    struct {
        std::function<int(QByteArrayView, int)> onOpen;
        std::function<void(const Tree&, int)> onRecord;
    } h;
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
                voucherSlots.put(e.slot, fileVoucherRecord(t, n));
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
    struct {
        std::function<int(QByteArrayView, int)> onOpen;
        std::function<void(const Tree&, int)> onRecord;
    } h;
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
    struct {
        std::function<int(QByteArrayView, int)> onOpen;
        std::function<void(const Tree&, int)> onRecord;
    } h;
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

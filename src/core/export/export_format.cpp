/*
 * Turns export values into the text and cells that files hold. Model and JSON values first become
 * an ExportCell, cellText gives a cell its one text form, and csvField and buildCsv put the
 * formula guard, quotes and separators around it. ExportSheet::of copies a model's exported
 * columns into plain lists, so encoding needs no model afterwards. The functions share no changing
 * state; the static patterns are just read.
 */
#include "core/export/export_format.h"

#include "core/models/table_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <charconv>
#include <cmath>

namespace ExportFormat {

QString numberText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Shortest round-trip digits and their exponent, then laid out the way
    // ECMAScript's number-to-text rule lays them out.
    char buf[64];
    // Without a precision, to_chars gives the fewest digits that read back to the same double:
    // 1500 comes out as 1.5e+03.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string sci(buf, res.ptr);
    const bool negative = sci.front() == '-';
    const std::size_t start = negative ? 1 : 0;
    const std::size_t e = sci.find('e');
    std::string digits;
    for (std::size_t i = start; i < e; ++i)
        if (sci[i] != '.')
            digits += sci[i];
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int exponent = std::stoi(sci.substr(e + 1));
    const int k = int(digits.size());
    // n is where the decimal point falls, counted from the first digit: 1500 has digits 15, k = 2
    // and n = 4.
    const int n = exponent + 1;

    std::string out;
    // Whole values: the digits are padded with n - k zeros, so 15 with n = 4 gives 1500.0.
    if (k <= n && n <= 21) {
        out = digits + std::string(std::size_t(n - k), '0') + ".0";
    } else if (0 < n && n <= 21) {
        // The point falls inside the digits: 12.5 has digits 125 and n = 2.
        out = digits.substr(0, std::size_t(n)) + "." + digits.substr(std::size_t(n));
    } else if (-6 < n && n <= 0) {
        // Small fractions get -n zeros after the point: 0.05 has digit 5 and n = -1, hence one
        // zero.
        out = "0." + std::string(std::size_t(-n), '0') + digits;
    } else {
        out = digits.substr(0, 1);
        if (k > 1)
            out += "." + digits.substr(1);
        // The exponent is n - 1, without zero padding: 1e21 has n = 22 and gives 1e+21, and 1e-7
        // gives 1e-7.
        out += (n - 1 >= 0 ? "e+" : "e-") + std::to_string(std::abs(n - 1));
    }
    return QString::fromLatin1((negative ? "-" : "") + out);
}

QString cellText(const ExportCell& cell) {
    if (const auto* text = std::get_if<QString>(&cell))
        return *text;
    if (const auto* integer = std::get_if<qint64>(&cell))
        return QString::number(*integer);
    if (const auto* number = std::get_if<double>(&cell))
        return numberText(*number);
    return {};
}

ExportCell cellFromExport(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return {};
    // Money has no fixed typeId to switch on, so it is compared by metatype before the switch.
    if (value.metaType() == QMetaType::fromType<Money>())
        return value.value<Money>().toDouble();
    switch (value.typeId()) {
        case QMetaType::QString:
            return value.toString();
        case QMetaType::QDate:
            return dateStamp(value.toDate());
        case QMetaType::Double:
            return value.toDouble();
        case QMetaType::LongLong:
        case QMetaType::Int:
            return qint64(value.toLongLong());
        default:
            return value.toString();
    }
}

ExportCell cellFromJson(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Double: {
            // toVariant yields a LongLong for a number held as an integer, so 1500 is later
            // written as 1500 and not as numberText's 1500.0.
            const QVariant v = value.toVariant();
            if (v.typeId() == QMetaType::LongLong)
                return v.toLongLong();
            return value.toDouble();
        }
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Array:
            return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object:
            return QString::fromUtf8(
                QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        default:
            return std::monostate{};
    }
}

bool isNumericText(const QString& text, double* value) {
    static const QRegularExpression decimal(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    static const QRegularExpression special(QStringLiteral("^[+-]?(NaN|Infinity)$"));
    const QString t = text.trimmed();
    if (decimal.match(t).hasMatch()) {
        if (value) {
            const QByteArray latin = t.toLatin1();
            double parsed = 0;
            const char* first = latin.constData();
            // from_chars rejects a leading plus sign, which the pattern accepts.
            if (*first == '+')
                ++first;
            std::from_chars(first, latin.constData() + latin.size(), parsed);
            *value = parsed;
        }
        return true;
    }
    if (special.match(t).hasMatch()) {
        if (value) {
            const bool negative = t.startsWith(QLatin1Char('-'));
            *value =
                t.endsWith(QLatin1String("NaN")) ? std::nan("") : (negative ? -HUGE_VAL : HUGE_VAL);
        }
        return true;
    }
    return false;
}

QString csvField(const ExportCell& cell) {
    QString text = cellText(cell);
    // Only text cells get the formula guard; a negative number held as qint64 or double keeps its
    // bare minus sign.
    if (std::holds_alternative<QString>(cell) && !text.isEmpty()) {
        const auto formulaLike = [](QChar c) {
            return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') ||
                   c == QLatin1Char('@');
        };
        // A figure (a percentage too, such as -5.0%) is no formula.
        const QString figure = text.endsWith(QLatin1Char('%')) ? text.chopped(1) : text;
        // So =A1 becomes '=A1 and -abc becomes '-abc, while -5 and -5.0% stay as they are.
        if (formulaLike(text.front()) && !isNumericText(figure))
            text.prepend(QLatin1Char('\''));
        // A spreadsheet starts each line of a cell afresh: a formula after a
        // line break is neutralised as well.
        for (qsizetype i = 1; i < text.size(); ++i) {
            const QChar before = text[i - 1];
            // After an insert, text[i] is the apostrophe and the formula sign moves to i + 1,
            // where the character before it is no line break, so it is not marked twice.
            if ((before == QLatin1Char('\n') || before == QLatin1Char('\r')) &&
                formulaLike(text[i]))
                text.insert(i, QLatin1Char('\''));
        }
    }
    // Quoting comes last: the guard above must see the cell's own first character, not the opening
    // quote.
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
        text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        text.replace(QLatin1Char('"'), QLatin1String("\"\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

QString buildCsv(const QList<ExportRow>& rows) {
    QString out;
    bool firstRecord = true;
    for (const ExportRow& row : rows) {
        if (!firstRecord)
            out += QLatin1String("\r\n");
        firstRecord = false;
        // A flag rather than a test for empty output: a record whose first field is empty must
        // still get its comma, as in ",a".
        bool firstField = true;
        for (const ExportCell& cell : row) {
            if (!firstField)
                out += QLatin1Char(',');
            firstField = false;
            out += csvField(cell);
        }
    }
    return out;
}

QByteArray csvBytes(const QString& csv) {
    // The mark lets spreadsheet programs recognise the text as UTF-8.
    return QByteArray("\xEF\xBB\xBF") + csv.toUtf8();
}

QString fileStem(const QString& title) {
    static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9]+"));
    QString stem = title;
    // An underscore in the title belongs to the replaced runs too, so at most one is left at each
    // end: "Sales & Tax (2025)" becomes Sales_Tax_2025. A title with no ASCII letter or digit
    // gives an empty stem.
    stem.replace(others, QStringLiteral("_"));
    if (stem.startsWith(QLatin1Char('_')))
        stem.remove(0, 1);
    if (stem.endsWith(QLatin1Char('_')))
        stem.chop(1);
    return stem;
}

QString sheetName(const QString& title) {
    QString name = title;
    for (QChar& c : name)
        if (QStringLiteral("[]*?/\\:").contains(c))
            c = QLatin1Char(' ');
    // Excel allows no more than 31 characters in a sheet name.
    return name.left(31);
}

QString dateStamp(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString amountText(double value) {
    if (!std::isfinite(value))
        value = 0;
    // Rounds to hundredths before formatting, halves away from zero: 0.125 becomes 13 hundredths
    // and then 0.13.
    const double paise = std::round(value * 100);
    QString text = QString::number(paise / 100, 'f', 2);
    // A small negative such as -0.004 rounds to negative zero, whose sign must not show.
    if (text == QLatin1String("-0.00"))
        text = QStringLiteral("0.00");
    return text;
}

double amountOf(const QJsonValue& value) {
    double number = 0;
    if (value.isDouble())
        number = value.toDouble();
    else if (value.isString() && !isNumericText(value.toString(), &number))
        number = 0;
    // Catches the texts NaN and Infinity, which isNumericText accepts as numbers.
    return std::isfinite(number) ? number : 0;
}

}  // namespace ExportFormat

ExportSheet ExportSheet::of(const TableModel& model) {
    ExportSheet sheet;
    QList<int> columns;
    const QList<TableColumn>& all = model.columns();
    for (int c = 0; c < all.size(); ++c) {
        if (!all[c].exported)
            continue;
        // Headers, numericText and the cells of each row follow this order, so one index fits all
        // three: with model columns 0 and 2 exported, sheet index 1 is model column 2.
        columns << c;
        sheet.headers << (all[c].exportHeader.isEmpty() ? all[c].header : all[c].exportHeader);
        sheet.numericText << all[c].numericText;
    }
    const int rowCount = model.rowCount();
    sheet.rows.reserve(rowCount);
    for (int r = 0; r < rowCount; ++r) {
        ExportRow row;
        row.reserve(columns.size());
        for (int c : columns)
            row << ExportFormat::cellFromExport(TableModel::exportValue(model.cell(r, c)));
        sheet.rows << row;
    }
    return sheet;
}

QList<ExportRow> ExportSheet::records() const {
    QList<ExportRow> out;
    out.reserve(rows.size() + 1);
    ExportRow head;
    // Titles become text cells, so csvField guards and quotes them like data.
    for (const QString& h : headers) head << h;
    out << head;
    out += rows;
    return out;
}

#pragma once

// JSON that keeps what QJsonDocument loses: the order of an object's members
// (QJsonObject sorts them) and whether a number was sent as a whole number
// or with a fraction (a double cannot tell 1000 from 1000.00). Files that are
// handed on as the server made them (a return for the GST portal) are read
// and written with it.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>
#include <utility>
#include <vector>

class OrderedJson {
public:
    enum class Kind { Null, Bool, Integer, Fraction, String, Array, Object };

    // Reads UTF-8 JSON text (one value, blanks around it allowed). None, with
    // the reason in `error` when given, for text that is not JSON, invalid
    // UTF-8, a number beyond the range of a double or nesting deeper than
    // kMaxDepth.
    static std::optional<OrderedJson> parse(QByteArrayView utf8, QString* error = nullptr);
    static constexpr int kMaxDepth = 256;

    static OrderedJson object() { return OrderedJson(Kind::Object); }

    Kind kind() const { return m_kind; }
    bool isObject() const { return m_kind == Kind::Object; }
    bool isArray() const { return m_kind == Kind::Array; }

    // The member under `key` of an object; none when absent or not an object.
    const OrderedJson* member(QStringView key) const;
    const std::vector<std::pair<QString, OrderedJson>>& members() const { return m_members; }
    const std::vector<OrderedJson>& items() const { return m_items; }
    // A string as it is, a number as written out below, a boolean as
    // "true"/"false"; null, a list or an object as the empty text.
    QString text() const;

    // Indented two blanks a level, each member and item on its own line, ": "
    // between key and value, {} and [] when empty; whole numbers as sent,
    // numbers with a fraction in their shortest form (1000.00 → 1000.0);
    // strings escaped only where JSON requires (quote, backslash, control
    // characters). UTF-8, no byte-order mark, no final line end.
    QByteArray toIndentedJson() const;

private:
    explicit OrderedJson(Kind kind = Kind::Null) : m_kind(kind) {}
    friend class OrderedJsonReader;
    void write(QByteArray& out, int depth) const;

    Kind m_kind = Kind::Null;
    bool m_bool = false;
    QString m_text;  // a string, or a whole number's digits as sent
    double m_fraction = 0;
    std::vector<OrderedJson> m_items;
    std::vector<std::pair<QString, OrderedJson>> m_members;
};

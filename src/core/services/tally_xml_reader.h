#pragma once

// The one pass over a Tally XML text beneath the readers of tally_xml.h: a
// small well-formedness-checking reader that keeps only the elements of the
// record at hand, as a tree of views into the bytes, and hands each record
// to its caller as it closes. Its work grows with the size of the text, so a
// hostile file costs its reading and no more: every check on an element
// (its attributes named once each, its depth) is as cheap per byte as the
// bytes themselves.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tally_xml::detail {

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

const Elem& at(const Tree& t, int i);
int firstChild(const Tree& t, int node, QByteArrayView tag);
// All the text beneath, joined, trimmed.
QString allText(const Tree& t, int node);
// The value of the first direct child named tag; "" without one.
QString child(const Tree& t, int node, QByteArrayView tag);
// The value of that child, shared with the records that hold the same text.
QString sharedChild(const Tree& t, int node, QByteArrayView tag);
// The date child in year-month-day form, shared likewise.
QString dateChild(const Tree& t, int node);
// The raw text of that child; numbers are read from it without a QString.
QByteArrayView childBytes(const Tree& t, int node, QByteArrayView tag);
// The record's name: its NAME attribute, else its NAME child.
QString recordName(const Tree& t, int node);

template <typename Fn>
void forChildren(const Tree& t, int node, QByteArrayView tag, Fn&& fn) {
    for (int k = at(t, node).firstKid; k >= 0; k = at(t, k).next)
        if (at(t, k).name == tag)
            fn(k);
}

// What the pass tells its caller: `onOpen`(name, depth) when an element
// opens, answering the element's slot when it is a record, else -1; and
// `onRecord`(tree, node) when a record closes. Records are built as a Tree
// with everything inside them; nothing outside a record is kept.
struct Handler {
    std::function<int(QByteArrayView, int)> onOpen;
    std::function<void(const Tree&, int)> onRecord;
};

// One pass over well-formed UTF-8 XML. `progress`, when given, is called now
// and then with the share read (0 to 1). Raises AppError when the text is
// not well-formed XML or is refused.
void walk(QByteArrayView utf8, const Handler& handler, const std::function<void(double)>& progress);

// How many elements named `tag` open in the text: at most the records of
// that name, so their list can be allocated once.
qsizetype countOpening(QByteArrayView text, QByteArrayView tag);

// Characters XML 1.0 forbids (controls but tab and line ends, surrogates,
// U+FFFE, U+FFFF, beyond U+10FFFF).
bool forbiddenCodePoint(char32_t c);
// Removes, in place, every "&#N;" or "&#xH;" naming a character XML 1.0
// forbids. The pattern is ASCII, so UTF-8 text is scanned as bytes.
void removeForbiddenReferences(QByteArray& text);

}  // namespace tally_xml::detail

/*
 * Reads a JSON backup in two stages, so that rows never have to be in memory together. The
 * constructor walks the text once, parsing the small members and recording each table's offset and
 * row count. forEachRow later seeks to a recorded offset and parses one row at a time for its
 * callback. Both stages share the caller's device, which must outlive the object and keep its
 * content unchanged, or the offsets no longer fit.
 */
#include "store/backup_file.h"

#include "base/reply.h"
#include "core/utils/json_stream.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>

namespace srv {

namespace {

[[noreturn]] void damaged(const QString& why) {
    throw ApiError(422, QStringLiteral("The backup is damaged: %1.").arg(why));
}

// The text is wrapped in an array so that a bare value such as 5 or "x" parses too: 5 becomes [5],
// and element 0 is returned.
QJsonValue parsed(const QByteArray& text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson('[' + text + ']', &error);
    if (error.error != QJsonParseError::NoError)
        damaged(QStringLiteral("it holds text that is not valid UTF-8"));
    return doc.array().at(0);
}

}  // namespace

BackupFile::BackupFile(QIODevice& in) : m_in(in) {
    if (!in.seek(0))
        throw ApiError(500, QStringLiteral("The backup could not be read."));
    try {
        JsonStream s(in);
        if (s.peek() != '{')
            throw ApiError(422, QStringLiteral("The backup must be a JSON object."));
        s.expect('{');
        QString key;
        bool first = true;
        while (s.nextMember(key, first)) {
            if (key != QLatin1String("tables")) {
                m_header.insert(key, parsed(s.take(kMaxMemberBytes)));
                continue;
            }
            // A repeated "tables" member replaces the earlier one entirely, even when the later
            // one is not an object.
            m_tables.clear();
            m_hasTables = s.peek() == '{';
            if (!m_hasTables) {
                s.skip();
                continue;
            }
            s.expect('{');
            QString name;
            bool firstTable = true;
            while (s.nextMember(name, firstTable)) {
                Table table;
                table.offset = s.peek() ? s.offset() : -1;
                if (s.peek() != '[') {
                    s.skip();
                } else {
                    s.expect('[');
                    // From here -1 gives way to a count, so an empty list ends at 0. Rows are not
                    // checked to be objects yet: [1,2] counts as 2 and fails only in forEachRow.
                    table.rows = 0;
                    for (bool firstRow = true; s.nextItem(firstRow); ++table.rows) s.skip();
                }
                m_tables.insert(name, table);
            }
        }
        if (!s.atEnd())
            s.fail(QStringLiteral("Text follows the end of the backup"));
    } catch (const JsonStreamError& e) {
        damaged(QStringLiteral("it is not valid JSON (%1)").arg(e.text()));
    }
}

qint64 BackupFile::rowCount(const QString& table) const {
    const auto it = m_tables.constFind(table);
    return it == m_tables.cend() ? 0 : it->rows;
}

void BackupFile::forEachRow(const QString& table,
                            const std::function<void(const QJsonObject&)>& row) {
    const auto it = m_tables.constFind(table);
    if (it == m_tables.cend())
        return;
    if (it->rows < 0)
        damaged(QStringLiteral("%1 is not a list of rows").arg(table.left(60)));
    if (!m_in.seek(it->offset))
        throw ApiError(500, QStringLiteral("The backup could not be read."));
    try {
        JsonStream s(m_in);
        s.expect('[');
        for (bool first = true; s.nextItem(first);) {
            if (s.peek() != '{')
                damaged(QStringLiteral("a row of %1 is not an object").arg(table.left(60)));
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(s.take(kMaxRowBytes), &error);
            if (error.error != QJsonParseError::NoError || !doc.isObject())
                damaged(QStringLiteral("a row of %1 cannot be read").arg(table.left(60)));
            // Rows before a damaged one have already been handed over when the error is raised.
            // The callback must not move the shared device, for example by calling forEachRow
            // again.
            row(doc.object());
        }
    } catch (const JsonStreamError& e) {
        damaged(QStringLiteral("it is not valid JSON (%1)").arg(e.text()));
    }
}

}  // namespace srv

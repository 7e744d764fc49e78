#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <functional>

class QIODevice;

namespace srv {

// A backup file as BusinessBackup writes it (and as the app saves it,
// re-indented), read from a device without holding it whole: one pass over
// it checks it is JSON, keeps its small members (format, business, schema
// version, settings …) and notes where each table's rows begin and how many
// there are; the rows are then read a table at a time, in any order, each
// parsed on its own.
class BackupFile {
public:
    // Reads the device (open for reading, able to seek) from its start.
    // Raises ApiError 422 when the text is not one JSON object, is damaged,
    // or holds a member other than "tables" larger than kMaxMemberBytes.
    explicit BackupFile(QIODevice& in);

    static constexpr qint64 kMaxMemberBytes = qint64(64) << 20;
    static constexpr qint64 kMaxRowBytes = qint64(64) << 20;

    // Every member of the file but "tables", as QJsonDocument reads them
    // (the last of members of the same name).
    const QJsonObject& header() const { return m_header; }
    // Whether "tables" is an object.
    bool hasTables() const { return m_hasTables; }
    // The number of rows of a table; 0 when the file has none, -1 when its
    // value is not a list.
    qint64 rowCount(const QString& table) const;

    // Calls `row` with each row of the table in the file's order. Raises
    // ApiError 422 when the table's value is not a list, or a row is not an
    // object.
    void forEachRow(const QString& table, const std::function<void(const QJsonObject&)>& row);

private:
    struct Table {
        qint64 offset = 0;  // where its value starts
        qint64 rows = -1;   // -1: not a list
    };
    QIODevice& m_in;
    QJsonObject m_header;
    bool m_hasTables = false;
    QHash<QString, Table> m_tables;
};

}  // namespace srv

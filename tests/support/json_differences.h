#pragma once

// Field-by-field comparison of a JSON reply with the figures worked out by
// hand: every difference named by its path, so a golden test says which
// figure is wrong, not only that one is.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

namespace test {

// Differences between a reply and what it should be, one per leaf, by path;
// a key the reply has and the expectation lacks is one too.
inline void compareJson(const QJsonValue& actual, const QJsonValue& expected, const QString& path,
                        QStringList& out) {
    if (expected.isObject()) {
        const QJsonObject e = expected.toObject();
        const QJsonObject a = actual.toObject();
        for (auto it = e.begin(); it != e.end(); ++it)
            compareJson(a.value(it.key()), it.value(), path + QLatin1Char('.') + it.key(), out);
        for (auto it = a.begin(); it != a.end(); ++it)
            if (!e.contains(it.key()))
                out << path + QLatin1Char('.') + it.key() + QStringLiteral(" is not expected");
        return;
    }
    if (expected.isArray()) {
        const QJsonArray e = expected.toArray();
        const QJsonArray a = actual.toArray();
        if (a.size() != e.size())
            out << QStringLiteral("%1 has %2 items, expected %3")
                       .arg(path)
                       .arg(a.size())
                       .arg(e.size());
        for (qsizetype i = 0; i < std::min(a.size(), e.size()); ++i)
            compareJson(a.at(i), e.at(i), QStringLiteral("%1[%2]").arg(path).arg(i), out);
        return;
    }
    if (actual != expected)
        out << QStringLiteral("%1 is %2, expected %3")
                   .arg(path,
                        QString::fromUtf8(
                            QJsonDocument(QJsonArray{actual}).toJson(QJsonDocument::Compact)),
                        QString::fromUtf8(
                            QJsonDocument(QJsonArray{expected}).toJson(QJsonDocument::Compact)));
}

// An expectation written as JSON text; a typo in it stops the test at once.
inline QJsonObject parsedJson(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad expected JSON: %s", qPrintable(error.errorString()));
    return doc.object();
}

}  // namespace test

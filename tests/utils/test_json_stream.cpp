// JsonStream: JSON read a piece at a time agrees with QJsonDocument on what
// is JSON, hands out each value's text whole across its buffer's refills,
// finds its way back to an offset, and lays a value out as the settings
// files are laid out.

#include "core/services/settings_file_service.h"
#include "core/utils/json_stream.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace test_json_stream {

namespace {

// Whether the stream takes `text` as one JSON value with nothing after it.
bool streamAccepts(QByteArray text) {
    QBuffer in(&text);
    in.open(QIODevice::ReadOnly);
    JsonStream json(in);
    try {
        json.skip();
        return json.atEnd();
    } catch (const JsonStreamError&) {
        return false;
    }
}

// Rows large enough that a file of them runs past the stream's buffer
// several times, with texts of every length so rows straddle each refill.
QJsonArray manyRows() {
    QJsonArray rows;
    for (int i = 0; i < 6000; ++i) {
        rows.append(QJsonObject{{"id", i},
                                {"amount", i * 0.25},
                                {"name", QString(i % 700, QChar(u'a' + i % 26))},
                                {"note", QStringLiteral("line \"%1\"\n\\ ₹ \u0001").arg(i)},
                                {"empty", QJsonObject()},
                                {"list", QJsonArray{i, QJsonValue::Null, true}}});
    }
    return rows;
}

}  // namespace

class JsonStreamTest : public QObject {
    Q_OBJECT
private slots:
    // Every text either both readers take or both refuse (scalars at the top
    // are JSON, which QJsonDocument reads only inside a list).
    void agreesWithQtOnWhatIsJson_data() {
        QTest::addColumn<QByteArray>("text");
        const char* const texts[] = {"{}",
                                     " [ ] ",
                                     "{\"a\":1,\"b\":[true,false,null]}",
                                     "[\"\\u00e9\\n\\\"\\/\"]",
                                     "[-0, 0.5, -12.75e+3, 1E-2, 10]",
                                     "{\"a\":{\"b\":{\"c\":[[[]]]}}}",
                                     "[01]",
                                     "[1.]",
                                     "[.5]",
                                     "[-.5]",
                                     "[1.e5]",
                                     "[.]",
                                     "[-]",
                                     "[1e]",
                                     "[1e+]",
                                     "[+1]",
                                     "[1.5.5]",
                                     "[0x10]",
                                     "[tru]",
                                     "[nul]",
                                     "[True]",
                                     "{\"a\" 1}",
                                     "{\"a\":1,}",
                                     "[1,]",
                                     "[,1]",
                                     "{a:1}",
                                     "{\"a\":1",
                                     "[\"open]",
                                     "[\"tab\tinside\"]",
                                     "[\"\\x\"]",
                                     "[\"\\u12g4\"]",
                                     "{} {}",
                                     "{}]",
                                     "",
                                     "[1 2]",
                                     "{\"a\":1 \"b\":2}"};
        for (const char* text : texts) QTest::newRow(text) << QByteArray(text);
        // Deeper than either reader goes.
        QTest::newRow("nested 2000 deep") << QByteArray(2000, '[') + QByteArray(2000, ']');
    }
    void agreesWithQtOnWhatIsJson() {
        QFETCH(QByteArray, text);
        QJsonParseError error{};
        QJsonDocument::fromJson('[' + text + ']', &error);
        const bool qtTakes = error.error == QJsonParseError::NoError && !text.trimmed().isEmpty();
        QCOMPARE(streamAccepts(text), qtTakes);
    }

    // Walking a file many buffers long: each row's text taken whole parses to
    // the row written; an offset noted on the way leads back to its row.
    void takesEachValueWholeAcrossRefills() {
        const QJsonArray rows = manyRows();
        QByteArray text = QJsonDocument(QJsonObject{{"rows", rows}, {"z", 1}}).toJson();
        QVERIFY(text.size() > 3 * (1 << 20));
        QBuffer in(&text);
        in.open(QIODevice::ReadOnly);
        JsonStream json(in);
        json.expect('{');
        QString key;
        bool first = true;
        QVERIFY(json.nextMember(key, first));
        QCOMPARE(key, QStringLiteral("rows"));
        json.expect('[');
        qint64 offset4321 = -1;
        int n = 0;
        for (bool firstRow = true; json.nextItem(firstRow); ++n) {
            if (n == 4321)
                offset4321 = json.peek() ? json.offset() : -1;
            const QByteArray row = json.take(1 << 20);
            QCOMPARE(QJsonDocument::fromJson(row).object(), rows.at(n).toObject());
        }
        QCOMPARE(n, rows.size());
        QVERIFY(json.nextMember(key, first));
        QCOMPARE(key, QStringLiteral("z"));
        json.skip();
        QVERIFY(!json.nextMember(key, first));
        QVERIFY(json.atEnd());

        QVERIFY(json.seek(offset4321));
        QCOMPARE(QJsonDocument::fromJson(json.take(1 << 20)).object(), rows.at(4321).toObject());
        // A value larger than the caller allows is refused, not cut short.
        QVERIFY(json.seek(offset4321));
        QVERIFY_THROWS_EXCEPTION(JsonStreamError, json.take(16));
    }

    // Copied re-indented, a value reads exactly as the settings files write
    // it, empty objects and lists, escapes and non-ASCII text included.
    void copiesAsTheSettingsFilesAreLaidOut() {
        const QJsonObject value{
            {"backup", QJsonObject{{"rows", manyRows()}, {"none", QJsonArray()}, {"flag", false}}},
            {"message", "Backup ready"}};
        QByteArray text = QJsonDocument(value).toJson(QJsonDocument::Compact);
        QBuffer in(&text);
        in.open(QIODevice::ReadOnly);
        JsonStream json(in);
        QByteArray copy;
        json.copyIndented([&](QByteArrayView piece) {
            copy.append(piece);
            return true;
        });
        QCOMPARE(copy, SettingsFileService::encode(value));
    }
};

QTEST_GUILESS_MAIN(JsonStreamTest)

}  // namespace test_json_stream

#include "test_json_stream.moc"

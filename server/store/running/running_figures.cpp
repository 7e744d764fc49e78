/*
 * Turns the SQL text of each area into single triggers and statements with a digest, and brings a
 * database in line with them. The parsing is done once, on first use, and everything else reads
 * that one list, kept in the order of areas(). sync() compares the list with the triggers and
 * digests the database holds; when they differ it remakes every trigger, restarts the stale areas
 * for each business and writes the digests anew. rebuild() serves a single business and runs an
 * area's full rebuild with its work, where sync() runs only the restart statements.
 */
#include "store/running/running_figures.h"

#include "core/database/sqlite_db.h"
#include "store/running/areas.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <stdexcept>

namespace srv {

namespace {

// Cuts the script at each line that begins with CREATE TRIGGER; a trigger's chunk runs to the next
// such line or to the end of the script. An indented CREATE TRIGGER would be swallowed by the
// trigger before it. A script with no match gives an empty list.
QList<RunningFigures::Trigger> parseTriggers(const RunningArea& area) {
    static const QRegularExpression start(QStringLiteral(R"(^CREATE TRIGGER (\w+))"),
                                          QRegularExpression::MultilineOption);
    QList<RunningFigures::Trigger> out;
    QList<QRegularExpressionMatch> found;
    for (auto it = start.globalMatch(area.triggers); it.hasNext();) found << it.next();
    for (qsizetype i = 0; i < found.size(); ++i) {
        const qsizetype from = found[i].capturedStart();
        const qsizetype to =
            i + 1 < found.size() ? found[i + 1].capturedStart() : area.triggers.size();
        const QString chunk = area.triggers.mid(from, to - from);
        // The last END; is the trigger's own: a CASE inside the body can close with END; too.
        const qsizetype end = chunk.lastIndexOf(QLatin1String("END;"));
        if (end < 0)
            throw std::logic_error("running figures: a trigger without its END; in " +
                                   area.name.toStdString());
        // Keeps END but drops its semicolon, since sqlite_master holds the text without it and
        // sync() compares the two exactly. With END; found at 120, the first 123 characters are
        // kept.
        out.append({found[i].captured(1), chunk.left(end + 3)});
    }
    return out;
}

// Splits only at a semicolon that ends its line, spaces and tabs aside; one followed by other text
// stays inside its statement. Trigger bodies would be cut apart by this, so they go through
// parseTriggers instead.
QStringList parseStatements(const QString& script) {
    static const QRegularExpression end(QStringLiteral(R"(;[ \t]*(\n|$))"));
    static const QRegularExpression comment(QStringLiteral(R"(--[^\n]*)"));
    QStringList out;
    for (const QString& part : script.split(end)) {
        // The test strips comments from a copy: a part with nothing but comments is dropped, while
        // a real statement keeps its own.
        if (!QString(part).remove(comment).trimmed().isEmpty())
            out << part.trimmed();
    }
    return out;
}

// The areas as the server uses them: parsed once.
struct Parsed {
    // Points into the static list of areas(), and parsedArea() finds an area by this address.
    const RunningArea* area;
    QList<RunningFigures::Trigger> triggers;
    QStringList rebuild;
    QStringList restart;  // what the start runs in place of rebuild
    QString digest;
};

const QList<Parsed>& parsed() {
    static const QList<Parsed> all = [] {
        QList<Parsed> out;
        QSet<QString> names;
        for (const RunningArea& area : RunningFigures::areas()) {
            Parsed p{&area,
                     parseTriggers(area),
                     parseStatements(area.rebuild),
                     parseStatements(area.restart.isEmpty() ? area.rebuild : area.restart),
                     {}};
            QCryptographicHash hash(QCryptographicHash::Sha1);
            hash.addData(area.name.toUtf8());
            for (const RunningFigures::Trigger& t : p.triggers) {
                // Checked across all areas, because a SQLite schema holds one trigger of a name
                // and sync() looks triggers up by name alone.
                if (names.contains(t.name))
                    throw std::logic_error("running figures: trigger defined twice: " +
                                           t.name.toStdString());
                names.insert(t.name);
                hash.addData(QByteArrayView("\n", 1));
                hash.addData(t.sql.toUtf8());
            }
            hash.addData(QByteArrayView("\n--\n", 4));
            hash.addData(p.rebuild.join(QLatin1Char('\n')).toUtf8());
            // An area without a restart or a version adds no bytes for it. The area's work is not
            // hashed, so a change there alters the digest only if the version text changes with
            // it.
            if (!area.restart.isEmpty()) {
                hash.addData(QByteArrayView("\n--\n", 4));
                hash.addData(p.restart.join(QLatin1Char('\n')).toUtf8());
            }
            if (!area.version.isEmpty()) {
                hash.addData(QByteArrayView("\n--\n", 4));
                hash.addData(area.version.toUtf8());
            }
            p.digest = QString::fromLatin1(hash.result().toHex());
            out.append(p);
        }
        return out;
    }();
    return all;
}

const Parsed& parsedArea(const RunningArea& area) {
    for (const Parsed& p : parsed()) {
        // Compared by address, not by name: the caller must pass an element of areas() itself, as
        // a copy of one ends in the throw below.
        if (p.area == &area)
            return p;
    }
    throw std::logic_error("running figures: an area not in the list");
}

// Makes a name usable as an SQL identifier, doubling the quotes within it: a"b becomes "a""b".
// sync() needs this for names read from the database, which may hold any character.
QString quoted(const QString& name) {
    QString n = name;
    return QLatin1Char('"') + n.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

void run(SqliteDb& db, qint64 businessId, const QStringList& statements) {
    // SQLite refuses a bound value that has no parameter, so the id goes only with statements that
    // use ?1.
    for (const QString& statement : statements)
        db.execute(statement, statement.contains(QLatin1String("?1")) ? QVariantList{businessId}
                                                                      : QVariantList{});
}

void rebuildParsed(SqliteDb& db, qint64 businessId, const Parsed& p) {
    run(db, businessId, p.rebuild);
    if (p.area->work)
        p.area->work(db, businessId);
}

// At the start: the area's restart. Its work is left to the store's own
// (the stock days: StockRework), after the server answers.
void restartParsed(SqliteDb& db, qint64 businessId, const Parsed& p) {
    run(db, businessId, p.restart);
}

// Areas whose figures are sums of the rows another area writes, many to a
// document: when that area is rebuilt they are rebuilt after it, whole, which
// costs far less than their triggers keeping them row by row through it.
const QHash<QString, QStringList>& sumsOf() {
    static const QHash<QString, QStringList> sums = {
        {QStringLiteral("ledger postings"),
         {QStringLiteral("ledger totals"), QStringLiteral("book moves")}},
    };
    return sums;
}

}  // namespace

const QList<RunningArea>& RunningFigures::areas() {
    // sync() creates triggers and restarts areas in this order, and parsed() keeps pointers to
    // these elements, so the list must stay unchanged once built. Moving an area changes the
    // digest of the whole list but not the area's own.
    static const QList<RunningArea> all = {
        running::stockValues(),    running::invoiceCosts(),   running::invoiceCredits(),
        running::billDebits(),     running::salesTotals(),    running::salesProfit(),
        running::invoiceNumbers(), running::unpaidDueDays(),  running::registerDays(),
        running::partyBilled(),    running::lastPrices(),     running::purchaseFigures(),
        running::gstFigures(),     running::hsnFigures(),     running::gstReturn(),
        running::gstDocuments(),   running::paymentLists(),   running::chequeTotals(),
        running::ledgerPostings(), running::ledgerTotals(),   running::bookMoves(),
        running::searchCopies(),   running::documentCounts(), running::businessDefaults(),
        running::booksLock(),      running::auditLogGuard(),
    };
    return all;
}

QList<RunningFigures::Trigger> RunningFigures::triggersOf(const RunningArea& area) {
    return parsedArea(area).triggers;
}

QString RunningFigures::digest(const RunningArea& area) {
    return parsedArea(area).digest;
}

QString RunningFigures::digest() {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const Parsed& p : parsed()) hash.addData(p.digest.toLatin1());
    return QString::fromLatin1(hash.result().toHex());
}

QStringList RunningFigures::sync(SqliteDb& db) {
    QHash<QString, QString> live;
    for (const QVariantMap& r :
         db.query(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger'")))
        live.insert(r.value(QStringLiteral("name")).toString(),
                    r.value(QStringLiteral("sql")).toString());
    QHash<QString, QString> stored;
    for (const QVariantMap& r :
         db.query(QStringLiteral("SELECT area, digest FROM running_definitions")))
        stored.insert(r.value(QStringLiteral("area")).toString(),
                      r.value(QStringLiteral("digest")).toString());

    QList<const Parsed*> stale;
    QSet<QString> defined;
    bool differs = stored.size() != parsed().size();
    for (const Parsed& p : parsed()) {
        bool asDefined = true;
        for (const Trigger& t : p.triggers) {
            defined.insert(t.name);
            // A trigger missing from the database reads as an empty string, which equals no
            // definition, so missing and altered count alike. Even a change of spacing makes a
            // difference.
            asDefined = asDefined && live.value(t.name) == t.sql;
        }
        const auto kept = stored.constFind(p.area->name);
        // With its triggers as defined but no digest stored, an area is not stale; the next
        // statement still sets differs, so its digest gets written without a restart.
        if (!asDefined || (kept != stored.cend() && *kept != p.digest))
            stale << &p;
        differs = differs || !asDefined || kept == stored.cend() || *kept != p.digest;
    }
    // A trigger that no area defines also counts as a difference. It is dropped below with the
    // others and not made again.
    for (auto it = live.cbegin(); it != live.cend(); ++it)
        differs = differs || !defined.contains(it.key());
    if (!differs)
        return {};

    QSet<QString> rebuilding;
    for (const Parsed* p : std::as_const(stale)) rebuilding.insert(p->area->name);
    // One pass in list order: an added sum that comes later in the list is itself looked up when
    // the loop reaches it.
    for (const Parsed& p : parsed()) {
        if (rebuilding.contains(p.area->name)) {
            for (const QString& sum : sumsOf().value(p.area->name)) rebuilding.insert(sum);
        }
    }
    // Gathered again from the names, so that the added sums take their place in the order of
    // areas().
    stale.clear();
    for (const Parsed& p : parsed()) {
        if (rebuilding.contains(p.area->name))
            stale << &p;
    }

    QElapsedTimer timer;
    timer.start();
    QStringList rebuilt;
    for (const Parsed* p : std::as_const(stale)) rebuilt << p->area->name;
    QStringList took;  // each area's rebuild with its time, for the log
    qint64 businesses = 0;
    db.transaction([&] {
        // The old triggers go first, or they would fire on the rows the restarts write.
        for (auto it = live.cbegin(); it != live.cend(); ++it)
            db.exec(QStringLiteral("DROP TRIGGER %1").arg(quoted(it.key())));
        QList<qint64> ids;
        // With nothing stale the ids stay empty, so the branch below only creates the triggers,
        // just as for a database without businesses.
        if (!stale.isEmpty()) {
            for (const QVariantMap& r :
                 db.query(QStringLiteral("SELECT id FROM businesses ORDER BY id")))
                ids << r.value(QStringLiteral("id")).toLongLong();
        }
        const auto createAll = [&] {
            for (const Parsed& p : parsed()) {
                for (const Trigger& t : p.triggers) db.exec(t.sql);
            }
        };
        if (ids.isEmpty()) {
            createAll();
        } else {
            // The areas kept have their triggers from the start, so they
            // follow every rebuild. An area rebuilt gets its triggers just
            // before its rebuild: the rebuilds before it need not keep
            // figures it is about to recompute whole.
            for (const Parsed& p : parsed()) {
                if (!rebuilding.contains(p.area->name)) {
                    for (const Trigger& t : p.triggers) db.exec(t.sql);
                }
            }
            for (const Parsed* p : std::as_const(stale)) {
                QElapsedTimer areaTimer;
                areaTimer.start();
                for (const Trigger& t : p->triggers) db.exec(t.sql);
                // Each area is finished for every business before the next begins: with A and B
                // stale and businesses 1 and 2, the order is A1, A2, B1, B2.
                for (const qint64 id : std::as_const(ids)) restartParsed(db, id, *p);
                took << QStringLiteral("%1 %2 ms").arg(p->area->name).arg(areaTimer.elapsed());
            }
            // Triggers on one table fire in the order they were made: made
            // again in the defined order, as a new database has them.
            for (const Parsed& p : parsed()) {
                // If A is stale and B is kept, the steps above made B's triggers before A's; this
                // pass and createAll() put A's first again.
                for (const Trigger& t : p.triggers)
                    db.exec(QStringLiteral("DROP TRIGGER %1").arg(quoted(t.name)));
            }
            createAll();
        }
        businesses = ids.size();
        // Clearing the table first also removes digests of areas no longer in the list, so the
        // counts agree at the next start.
        db.exec(QStringLiteral("DELETE FROM running_definitions"));
        for (const Parsed& p : parsed())
            db.execute(
                QStringLiteral("INSERT INTO running_definitions (area, digest) VALUES (?, ?)"),
                {p.area->name, p.digest});
    });
    if (businesses > 0)
        qInfo("Running figures rebuilt from the documents of %lld %s in %lld ms: %s",
              static_cast<long long>(businesses), businesses == 1 ? "business" : "businesses",
              static_cast<long long>(timer.elapsed()), qPrintable(took.join(QStringLiteral(", "))));
    return rebuilt;
}

void RunningFigures::rebuild(SqliteDb& db, qint64 businessId, const QStringList& which) {
    // Runs in the order of areas() whatever the order of `which`, and a name that matches no area
    // is passed over. The areas in sumsOf() are not added here: their triggers are in place and
    // follow the rows written.
    for (const Parsed& p : parsed()) {
        if (which.isEmpty() || which.contains(p.area->name))
            rebuildParsed(db, businessId, p);
    }
}

}  // namespace srv

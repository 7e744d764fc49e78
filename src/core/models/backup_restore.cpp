/*
 * Reads the server's restore replies into plain values and words the progress a user sees. Counts
 * in the replies pass through wholeOf, so a negative one is held as 0. RestoreProgress then
 * derives a line of text and a bar fill from the same phase, done and total.
 */
#include "core/models/backup_restore.h"

#include "core/models/json_fields.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

// Fractions are cut off and negatives raised to 0: 12.9 gives 12, -3 gives 0.
qint64 wholeOf(const QJsonValue& value) {
    return qint64(std::max(0.0, std::floor(parseDouble(value))));
}

// 13107200 bytes give "12.5"; the fixed English locale keeps the decimal point on every system.
QString megabytes(qint64 bytes) {
    return QLocale(QLocale::English).toString(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}

}  // namespace

RestorePieceReply RestorePieceReply::fromJson(const QJsonObject& reply) {
    return {jsonTextForm(reply.value(QStringLiteral("upload_id"))),
            wholeOf(reply.value(QStringLiteral("received")))};
}

RestoreStatus RestoreStatus::fromJson(const QJsonObject& reply) {
    RestoreStatus out;
    const QString state = jsonTextForm(reply.value(QStringLiteral("state")));
    out.state = state == QLatin1String("done")        ? State::Done
                : state == QLatin1String("failed")    ? State::Failed
                : state == QLatin1String("receiving") ? State::Receiving
                                                      : State::Restoring;
    out.done = wholeOf(reply.value(QStringLiteral("done")));
    out.total = wholeOf(reply.value(QStringLiteral("total")));
    out.error = jsonTextForm(reply.value(QStringLiteral("error")));
    return out;
}

QString RestoreProgress::text() const {
    const QLocale english(QLocale::English);
    switch (phase) {
        case Phase::Checking:
            return QStringLiteral("Checking the backup file…");
        case Phase::Sending:
            return QStringLiteral("Sending the backup… %1 of %2 MB")
                .arg(megabytes(done), megabytes(total));
        case Phase::Restoring:
            if (total <= 0)
                return QStringLiteral("Restoring…");
            // The smaller of the two is shown, so the count never reads higher than its total.
            return QStringLiteral("Restoring… %1 of %2 records")
                .arg(english.toString(std::min(done, total)), english.toString(total));
    }
    return {};
}

int RestoreProgress::permille() const {
    if (phase == Phase::Checking || total <= 0)
        return -1;
    // Multiplying first keeps the integer division useful: 4500 of 98765 gives 45, where dividing
    // first would give 0.
    return int(std::clamp<qint64>(done * 1000 / total, 0, 1000));
}

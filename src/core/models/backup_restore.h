#pragma once

#include <QJsonObject>
#include <QString>

// A backup sent back to the server in pieces, and what the app shows of it.

// The answer to one piece: the restore's id (given with the first piece)
// and the bytes the server holds so far.
struct RestorePieceReply {
    QString uploadId;
    qint64 received = 0;
    static RestorePieceReply fromJson(const QJsonObject& reply);
};

// How a restore stands on the server.
struct RestoreStatus {
    enum class State { Receiving, Restoring, Done, Failed };
    State state = State::Receiving;
    qint64 done = 0;  // records written of `total` (0 while the file is checked)
    qint64 total = 0;
    QString error;  // why it failed
    // A state the app does not know is taken as still restoring.
    static RestoreStatus fromJson(const QJsonObject& reply);
};

// Where a restore has got, for its progress bar: the file checked on this
// computer, then sent (bytes of the file), then put back by the server
// (records).
struct RestoreProgress {
    enum class Phase { Checking, Sending, Restoring };
    Phase phase = Phase::Checking;
    qint64 done = 0;
    qint64 total = 0;  // 0: not known yet

    // "Checking the backup file…", "Sending the backup… 12.5 of 40.2 MB",
    // "Restoring… 4,500 of 98,765 records" ("Restoring…" until the server
    // has counted them).
    QString text() const;
    // The bar's fill from 0 to 1000; none while it cannot be told (the bar
    // then shows that work goes on).
    int permille() const;
};

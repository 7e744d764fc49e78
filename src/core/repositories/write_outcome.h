#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

// What became of a write a screen handed to a repository, for screens that
// go on whatever happened but must tell the user when the server said no.
struct WriteOutcome {
    enum class Kind {
        Done,        // taken by the server, or queued offline for the replay
        Refused,     // the server answered and did not take it
        Unanswered,  // sent, but no answer came; nothing is known to be saved
    };
    Kind kind = Kind::Done;
    QString reason;  // Refused: the server's reason, ready to show

    bool done() const { return kind == Kind::Done; }
    bool refused() const { return kind == Kind::Refused; }
};

// Awaits `write` and reads its end as an outcome instead of an exception.
// A failure that is not a server error counts as a refusal: the record was
// not taken, and the user hears why.
QCoro::Task<WriteOutcome> outcomeOf(QCoro::Task<> write);

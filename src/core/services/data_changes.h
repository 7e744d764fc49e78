#pragma once

#include <QObject>

// Counts the writes this client sent that the server took (or that the
// offline queue took to send later), so a screen showing what the server
// holds can tell it is behind: a receipt recorded on one page changes what
// the invoice page beneath it, and the invoice list, should show. Screens
// note the count when they load and load again when they come back into
// view with a higher one (ReloadOnReturn).
class DataChanges : public QObject {
    Q_OBJECT
public:
    static DataChanges& instance();

    // Writes so far; only ever grows.
    quint64 generation() const { return m_generation; }
    // One write more (ApiService calls it after each accepted write).
    void noteWrite();

signals:
    void written();

private:
    DataChanges() = default;
    quint64 m_generation = 0;
};

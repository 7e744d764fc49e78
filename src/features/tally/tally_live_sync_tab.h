#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class SpinnerRing;
class TallyDateTile;
class TallyLogSection;
class TallySyncToggle;

// The "Live Sync" tab of the Tally page: the connection settings of Tally's
// XML server (host, port, company, auto-push), a connection test, and a pull
// of parties, products, vouchers and payments from a running Tally into the
// business server, one record at a time, with a log of what happened.
// Vouchers and payments are fetched in pieces of at most a calendar month.
class TallyLiveSyncTab : public QWidget {
    Q_OBJECT
public:
    explicit TallyLiveSyncTab(QWidget* parent = nullptr);

    // A date range fetched in one request.
    struct Piece {
        QDateTime start;
        QDateTime end;
        bool operator==(const Piece&) const = default;
    };
    // The calendar months of from..to, the first from `from` and the last up
    // to `to`; a range with no month start in it is the one piece (from, to).
    static QList<Piece> monthlyChunks(const QDateTime& from, const QDateTime& to);
    // dd/MM/yyyy.
    static QString fmt(const QDateTime& date);

    enum class Choice { Parties, Products, Vouchers, Payments };
    bool chosen(Choice choice) const;
    void choose(Choice choice, bool on);

    QStringList log() const;
    bool syncing() const { return m_syncing; }
    bool testing() const { return m_testing; }
    std::optional<bool> testResult() const { return m_testResult; }
    QDateTime fromDate() const { return m_from; }
    QDateTime toDate() const { return m_to; }
    void setRange(const QDateTime& from, const QDateTime& to);
    // Until the stored settings have reached the fields.
    bool loading() const { return m_loading; }

    QCoro::Task<> loadSettings();
    QCoro::Task<> saveSettings();
    QCoro::Task<> testConnection();
    QCoro::Task<> sync();
    void pickDate(bool from);

private:
    void addLog(const QString& message);
    void refresh();

    bool m_loading = true;
    bool m_testing = false;
    std::optional<bool> m_testResult;
    bool m_syncing = false;
    bool m_autoPush = false;
    QDateTime m_from;
    QDateTime m_to;

    QLineEdit* m_host = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_company = nullptr;
    QPushButton* m_test = nullptr;
    SpinnerRing* m_testSpinner = nullptr;
    QLabel* m_testOutcome = nullptr;
    TallySyncToggle* m_parties = nullptr;
    TallySyncToggle* m_products = nullptr;
    TallySyncToggle* m_vouchers = nullptr;
    TallySyncToggle* m_payments = nullptr;
    TallySyncToggle* m_autoPushToggle = nullptr;
    QWidget* m_dates = nullptr;
    TallyDateTile* m_fromTile = nullptr;
    TallyDateTile* m_toTile = nullptr;
    QPushButton* m_sync = nullptr;
    SpinnerRing* m_syncSpinner = nullptr;
    TallyLogSection* m_logSection = nullptr;
};

#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QStringList>
#include <memory>

// The machine's network state as a list of active connection kinds
// ("ethernet", "wifi", "mobile", "vpn", "other"), or {"none"} when there is no
// connection. Says nothing about whether the business server answers.
class Connectivity : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QStringList currentKinds() = 0;

    // The installed one, else the system's, which opens the network module
    // on the first call (throws AppError when it cannot).
    static QCoro::Task<Connectivity*> instance();
    static void install(std::unique_ptr<Connectivity> c);

signals:
    void kindsChanged(const QStringList& kinds);
};

class NetworkState;

// The system's network state, from the network module. Without a backend
// that answers (a headless machine) the machine is taken to be online.
class SystemConnectivity : public Connectivity {
    Q_OBJECT
public:
    explicit SystemConnectivity(NetworkState& state);
    QStringList currentKinds() override;

private:
    NetworkState& m_state;
};

// Set by tests.
class FakeConnectivity : public Connectivity {
    Q_OBJECT
public:
    QStringList currentKinds() override { return m_kinds; }
    void setKinds(const QStringList& kinds) {
        m_kinds = kinds;
        emit kindsChanged(kinds);
    }

private:
    QStringList m_kinds{QStringLiteral("ethernet")};
};

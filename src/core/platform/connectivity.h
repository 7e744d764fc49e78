#pragma once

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

    static Connectivity& instance();  // QNetworkInformation-backed until one is installed
    static void install(std::unique_ptr<Connectivity> c);

signals:
    void kindsChanged(const QStringList& kinds);
};

// Backed by QNetworkInformation. Without a backend that answers (a headless
// machine) the machine is taken to be online.
class SystemConnectivity : public Connectivity {
    Q_OBJECT
public:
    SystemConnectivity();
    QStringList currentKinds() override;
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

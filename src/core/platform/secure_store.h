#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// A key-value store of secrets for the current OS user (session token, PIN).
// Failures raise AppError with a text for the user.
class SecureStore {
public:
    virtual ~SecureStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;

    // True once the store has fallen back to the private file because no
    // keyring answered; the UI says so once.
    virtual bool usingFallback() const { return false; }

    // The process-wide store; a KeyringSecureStore until one is installed.
    static SecureStore& instance();
    static void install(std::unique_ptr<SecureStore> store);
    // Grows with every install: a copy of a secret kept elsewhere belongs to
    // the store installed when it was taken.
    static quint64 installCount();
};

// The OS keyring through QtKeychain. When no keyring answers it keeps the
// secrets in a file only the user may read (mode 0600) in the
// application-support folder.
class KeyringSecureStore : public SecureStore {
public:
    KeyringSecureStore();
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    bool usingFallback() const override { return m_fallback; }

    // For tests: skip the keyring and use the private file at path.
    static std::unique_ptr<KeyringSecureStore> fileOnly(const QString& path);

private:
    QString filePath() const;
    QHash<QString, QString> loadFile() const;
    void saveFile(const QHash<QString, QString>& values) const;

    bool m_fallback = false;
    QString m_path;
};

// Kept in memory only; tests install it.
class MemorySecureStore : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    QHash<QString, QString> values;
    bool failNext = false;  // the next operation raises, as a broken keyring would
};

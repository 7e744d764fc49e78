/*
 * Keeps secrets in the OS keyring through QtKeychain jobs, or in a private JSON file when the
 * keyring counts as missing. Each keyring operation starts a job, waits for its finished signal
 * and then sorts the error into success, no such entry, missing keyring or refusal. The first
 * missing keyring sets m_fallback, which is not cleared again, so later calls on that object go
 * straight to the file. The file is loaded and rewritten whole for each change.
 */
#include "core/platform/secure_store.h"

#include "core/platform/app_folders.h"
#include "core/utils/app_error.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace {
const QString kService = QStringLiteral("Veltrona ERP");

std::unique_ptr<SecureStore>& slot() {
    static std::unique_ptr<SecureStore> store;
    return store;
}

// A keyring that is absent or unreachable, as opposed to one that refused.
bool keyringMissing(QKeychain::Error e) {
    // OtherError counts as missing too, so an unspecified failure leads to the file. Errors
    // outside this list, such as AccessDenied, are refusals and reach the caller as AppError.
    return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented ||
           e == QKeychain::OtherError;
}
}  // namespace

SecureStore& SecureStore::instance() {
    auto& s = slot();
    if (!s) s = std::make_unique<KeyringSecureStore>();
    return *s;
}

namespace {
quint64& installs() {
    static quint64 count = 0;
    return count;
}
}  // namespace

void SecureStore::install(std::unique_ptr<SecureStore> store) {
    slot() = std::move(store);
    // Only install() counts: the default store made by instance() leaves the number as it was.
    ++installs();
}

quint64 SecureStore::installCount() {
    return installs();
}

KeyringSecureStore::KeyringSecureStore() = default;

std::unique_ptr<KeyringSecureStore> KeyringSecureStore::fileOnly(const QString& path) {
    auto s = std::make_unique<KeyringSecureStore>();
    // Set before any call, so no keyring job is ever started and usingFallback() is true from the
    // outset.
    s->m_fallback = true;
    s->m_path = path;
    return s;
}

QString KeyringSecureStore::filePath() const {
    if (!m_path.isEmpty()) return m_path;
    return AppFolders::applicationSupport() + QStringLiteral("/secure_store.json");
}

QHash<QString, QString> KeyringSecureStore::loadFile() const {
    QHash<QString, QString> out;
    QFile f(filePath());
    // No file yet means an empty store. A file that exists but cannot be opened raises instead,
    // since taking it for empty would let the next write replace the secrets in it.
    if (!f.exists()) return out;
    if (!f.open(QIODevice::ReadOnly)) throw AppError(QStringLiteral("Could not read the secure store."));
    const QJsonObject obj = QJsonDocument::fromJson(f.readAll()).object();
    for (auto it = obj.begin(); it != obj.end(); ++it) out.insert(it.key(), it.value().toString());
    return out;
}

void KeyringSecureStore::saveFile(const QHash<QString, QString>& values) const {
    QJsonObject obj;
    for (auto it = values.begin(); it != values.end(); ++it) obj.insert(it.key(), it.value());
    // QSaveFile writes to a temporary file and commit() renames it into place, so a failed save
    // leaves the previous secrets intact.
    QSaveFile f(filePath());
    // Owner read/write only, set before any secret is written.
    if (!f.open(QIODevice::WriteOnly) ||
        !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        throw AppError(QStringLiteral("Could not write the secure store."));
    }
    // The result needs no check here: commit() fails if an earlier write did.
    f.write(QJsonDocument(obj).toJson(QJsonDocument::Compact));
    if (!f.commit()) throw AppError(QStringLiteral("Could not write the secure store."));
}

QCoro::Task<std::optional<QString>> KeyringSecureStore::read(QString key) {
    if (!m_fallback) {
        auto* job = new QKeychain::ReadPasswordJob(kService);
        job->setAutoDelete(true);
        job->setKey(key);
        job->start();
        co_await qCoro(job, &QKeychain::Job::finished);
        // The job deletes itself after finishing, so its error and text are read at once, before
        // any further suspension.
        const auto err = job->error();
        if (err == QKeychain::NoError) co_return job->textData();
        if (err == QKeychain::EntryNotFound) {
            // A secret written while the keyring was away may still sit in the file.
            const auto values = loadFile();
            if (values.contains(key)) co_return values.value(key);
            co_return std::nullopt;
        }
        if (!keyringMissing(err)) throw AppError(QStringLiteral("Could not read the secure store."));
        // Falls through to the file, so the call that finds the keyring missing is still answered.
        m_fallback = true;
    }
    const auto values = loadFile();
    if (!values.contains(key)) co_return std::nullopt;
    co_return values.value(key);
}

QCoro::Task<> KeyringSecureStore::write(QString key, QString value) {
    if (!m_fallback) {
        auto* job = new QKeychain::WritePasswordJob(kService);
        job->setAutoDelete(true);
        job->setKey(key);
        job->setTextData(value);
        job->start();
        co_await qCoro(job, &QKeychain::Job::finished);
        const auto err = job->error();
        if (err == QKeychain::NoError) co_return;
        // A refusal raises before anything reaches the file and leaves m_fallback unset, so the
        // next call asks the keyring again.
        if (!keyringMissing(err)) throw AppError(QStringLiteral("Could not write the secure store."));
        m_fallback = true;
    }
    auto values = loadFile();
    values.insert(key, value);
    saveFile(values);
}

QCoro::Task<> KeyringSecureStore::remove(QString key) {
    if (!m_fallback) {
        auto* job = new QKeychain::DeletePasswordJob(kService);
        job->setAutoDelete(true);
        job->setKey(key);
        job->start();
        co_await qCoro(job, &QKeychain::Job::finished);
        const auto err = job->error();
        // An entry that was not there is no failure: removing a key twice succeeds.
        if (err != QKeychain::NoError && err != QKeychain::EntryNotFound && !keyringMissing(err)) {
            throw AppError(QStringLiteral("Could not write the secure store."));
        }
        if (keyringMissing(err)) m_fallback = true;
    }
    // Runs after a successful keyring removal as well, because a copy may sit in the file from a
    // time without a keyring, and read() would find it there and bring the secret back.
    auto values = loadFile();
    // Rewrites only when the key was present, so removing an unknown key creates no file.
    if (values.remove(key) > 0) saveFile(values);
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key) {
    // The exchange clears the flag as it tests it, so one armed failure hits one operation and
    // leaves the values unchanged; the caller receives the exception when it awaits the task.
    if (std::exchange(failNext, false)) throw AppError(QStringLiteral("Could not read the secure store."));
    if (!values.contains(key)) co_return std::nullopt;
    co_return values.value(key);
}

QCoro::Task<> MemorySecureStore::write(QString key, QString value) {
    if (std::exchange(failNext, false)) throw AppError(QStringLiteral("Could not write the secure store."));
    values.insert(key, value);
    co_return;
}

QCoro::Task<> MemorySecureStore::remove(QString key) {
    if (std::exchange(failNext, false)) throw AppError(QStringLiteral("Could not write the secure store."));
    values.remove(key);
    co_return;
}

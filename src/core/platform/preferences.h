#pragma once

#include <QHash>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

class QSettings;

// The per-user preferences store: strings, booleans, whole numbers and
// doubles under text keys. Secrets never go here (see SecureStore).
class Preferences {
public:
    virtual ~Preferences() = default;

    virtual QVariant value(const QString& key) const = 0;  // invalid when absent
    virtual bool contains(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual QStringList keys() const = 0;
    // Sets `values` and removes `removed` together: the file is written once,
    // not once a key.
    virtual void update(const QHash<QString, QVariant>& values, const QStringList& removed);

    std::optional<QString> getString(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    void setString(const QString& key, const QString& v) { setValue(key, v); }
    void setBool(const QString& key, bool v) { setValue(key, v); }
    void setInt(const QString& key, qint64 v) { setValue(key, v); }
    void setDouble(const QString& key, double v) { setValue(key, v); }

    // The process-wide store. Until one is installed, a QSettings-backed store
    // (INI format, per user) is created on first use.
    static Preferences& instance();
    static void install(std::unique_ptr<Preferences> prefs);
};

// QSettings in INI format.
class SettingsPreferences : public Preferences {
public:
    SettingsPreferences();  // the per-user file of this application
    explicit SettingsPreferences(const QString& iniPath);
    ~SettingsPreferences() override;

    QVariant value(const QString& key) const override;
    bool contains(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override;
    void update(const QHash<QString, QVariant>& values, const QStringList& removed) override;

private:
    std::unique_ptr<QSettings> m_settings;
};

// Kept in memory only; tests install it.
class MemoryPreferences : public Preferences {
public:
    QVariant value(const QString& key) const override { return m_values.value(key); }
    bool contains(const QString& key) const override { return m_values.contains(key); }
    void setValue(const QString& key, const QVariant& value) override {
        m_values.insert(key, value);
    }
    void remove(const QString& key) override { m_values.remove(key); }
    QStringList keys() const override { return m_values.keys(); }

private:
    QHash<QString, QVariant> m_values;
};

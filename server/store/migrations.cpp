#include "store/migrations.h"

#include "core/database/sqlite_db.h"

#include <stdexcept>

namespace srv {

// Conventions for every table:
// - money columns hold whole paise as INTEGER (exact; "…_paise" in the name);
// - text columns are NOT NULL with '' as default, so replies never carry null text;
// - business data carries business_id and every query filters on it;
// - ids of rows the client caches use AUTOINCREMENT, so an id is never reused after a delete;
// - timestamps are UTC ISO-8601 text.
//
// To change the schema, append a step at the end of the list below.
const std::vector<Migration>& Migrations::all() {
    static const std::vector<Migration> steps = {
        {"accounts, businesses, tokens and idempotency records", R"SQL(
CREATE TABLE users (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL DEFAULT '',
    email TEXT NOT NULL,
    email_key TEXT NOT NULL UNIQUE,      -- trimmed, lower-cased e-mail: one account per address
    password_hash TEXT NOT NULL,         -- PasswordHasher text; never the password
    default_business_id INTEGER REFERENCES businesses(id) ON DELETE SET NULL,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE TABLE businesses (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL DEFAULT '',
    type TEXT NOT NULL DEFAULT '',
    category TEXT NOT NULL DEFAULT '',
    gstin TEXT NOT NULL DEFAULT '',
    state TEXT NOT NULL DEFAULT '',
    city TEXT NOT NULL DEFAULT '',
    address TEXT NOT NULL DEFAULT '',
    pincode TEXT NOT NULL DEFAULT '',
    phone TEXT NOT NULL DEFAULT '',
    email TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE TABLE memberships (
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    role TEXT NOT NULL CHECK (role IN ('owner', 'manager', 'accountant', 'staff')),
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
    PRIMARY KEY (user_id, business_id)
);
CREATE INDEX memberships_business ON memberships(business_id);
CREATE TABLE tokens (
    id INTEGER PRIMARY KEY,
    token_hash TEXT NOT NULL UNIQUE,     -- Secrets::tokenHash; never the token
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    business_id INTEGER REFERENCES businesses(id) ON DELETE CASCADE,  -- NULL: no business yet
    revoked INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
    revoked_at TEXT
);
CREATE INDEX tokens_user ON tokens(user_id);
CREATE TABLE idempotency_records (
    user_id INTEGER NOT NULL,
    business_id INTEGER NOT NULL,        -- 0 when the caller has no business
    idem_key TEXT NOT NULL,
    status INTEGER NOT NULL,
    body TEXT NOT NULL,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
    PRIMARY KEY (user_id, business_id, idem_key)
);
)SQL"},
        {"parties (customers and vendors)", R"SQL(
CREATE TABLE parties (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    type TEXT NOT NULL CHECK (type IN ('customer', 'vendor')),
    name TEXT NOT NULL,
    email TEXT NOT NULL DEFAULT '',
    phone TEXT NOT NULL DEFAULT '',
    gstin TEXT NOT NULL DEFAULT '',
    address TEXT NOT NULL DEFAULT '',
    city TEXT NOT NULL DEFAULT '',
    state TEXT NOT NULL DEFAULT '',
    pincode TEXT NOT NULL DEFAULT '',
    opening_balance_paise INTEGER NOT NULL DEFAULT 0,  -- signed as balance_paise
    balance_paise INTEGER NOT NULL DEFAULT 0,          -- customer > 0: owes us; vendor > 0: we owe
    credit_limit_paise INTEGER NOT NULL DEFAULT 0,     -- customers; 0 = no limit
    price_level TEXT NOT NULL DEFAULT 'RETAIL' CHECK (price_level IN ('RETAIL', 'WHOLESALE')),
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
    updated_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX parties_list ON parties(business_id, type, name COLLATE NOCASE);
)SQL"},
        {"password reset codes and their request log", R"SQL(
CREATE TABLE password_resets (
    user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,  -- one live code per user
    code_salt TEXT NOT NULL,
    code_hash TEXT NOT NULL,             -- PasswordResets::codeHash; never the code
    expires_at INTEGER NOT NULL,         -- seconds since the epoch
    tries_left INTEGER NOT NULL
);
CREATE TABLE password_reset_requests (
    email_key TEXT NOT NULL,             -- Accounts::emailKey of the address asked for, known or not
    requested_at INTEGER NOT NULL        -- seconds since the epoch
);
CREATE INDEX password_reset_requests_email ON password_reset_requests(email_key, requested_at);
)SQL"},
        {"general settings of each business", R"SQL(
CREATE TABLE business_settings (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    key TEXT NOT NULL,
    value TEXT NOT NULL,                 -- the JSON text of the value, so types survive
    updated_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
    PRIMARY KEY (business_id, key)
);
)SQL"},
        // Next step goes here.
    };
    return steps;
}

int Migrations::latestVersion() {
    return static_cast<int>(all().size());
}

void Migrations::apply(SqliteDb& db) {
    const auto& steps = all();
    const int current = db.userVersion();
    if (current > latestVersion()) {
        throw std::runtime_error(
            QStringLiteral("The database is at schema version %1, newer than this server (%2).")
                .arg(current)
                .arg(latestVersion())
                .toStdString());
    }
    for (int v = current; v < latestVersion(); ++v) {
        try {
            db.transaction([&] {
                db.exec(QString::fromUtf8(steps[size_t(v)].sql));
                db.setUserVersion(v + 1);
            });
        } catch (const std::exception& e) {
            throw std::runtime_error(
                QStringLiteral("Schema step %1 (%2) failed: %3")
                    .arg(v + 1)
                    .arg(QString::fromUtf8(steps[size_t(v)].name), QString::fromUtf8(e.what()))
                    .toStdString());
        }
    }
}

}  // namespace srv

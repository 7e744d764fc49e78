/*
 * Supplies the first schema step as a name and one SQL script, creating the tables the later steps
 * refer to. Users and businesses are joined through memberships, which hold one role per user and
 * business. Tokens belong to a user and may name a business, and idempotency records keep the
 * status and body stored under a caller's key.
 */
#include "store/schema/schema_steps.h"

namespace srv::schema {

// Both strings are literals, so the pointers in the returned Migration stay valid for the whole
// run of the program.
Migration step01() {
    // users names businesses before that table exists, which SQLite allows because it looks for
    // the parent table only when rows are written. With foreign keys enforced, deleting a business
    // clears it as a user's default and removes its memberships and tokens; idempotency_records
    // has no references, so its rows stay. The primary key of memberships starts with user_id, so
    // finding the members of a business needs the index of its own.
    return {"accounts, businesses, tokens and idempotency records", R"SQL(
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
)SQL"};
}

}  // namespace srv::schema

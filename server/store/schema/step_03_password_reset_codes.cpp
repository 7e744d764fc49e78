/*
 * Supplies the step for password resets: the live code of each user, kept as salt and hash, and a
 * separate log of requests by e-mail key.
 */
#include "store/schema/schema_steps.h"

namespace srv::schema {

Migration step03() {
    // With user_id as the primary key, a second code for a user has to replace the first row. The
    // request log has no reference to users, so it can hold addresses that have no account; its
    // index finds one address's requests within a span of time.
    return {"password reset codes and their request log", R"SQL(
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
)SQL"};
}

}  // namespace srv::schema

#!/usr/bin/env bash
# Builds the app and the stand-in business server, starts the server on
# 127.0.0.1:8080 (or VELTRONA_PORT) with a database in the user's data folder,
# then the app, which offers that server at its first run. The server stops
# when the app closes.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The first build is the longest step by far (see the README); later runs
# build only what changed. Each line says how far it is and how long it has
# been running.
echo "Building the app and the server in $BUILD_DIR/ ($(nproc) cores)..."
export NINJA_STATUS="${NINJA_STATUS:-[%p done, %f of %t files, %e s] }"
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target veltrona-server veltrona-erp

DATA_DIR="${XDG_DATA_HOME:-$HOME/.local/share}/veltrona-server"
mkdir -p "$DATA_DIR"
PORT="${VELTRONA_PORT:-8080}"
"$BUILD_DIR/server/veltrona-server" --db "$DATA_DIR/veltrona.db" --host 127.0.0.1 --port "$PORT" &
SERVER_PID=$!
trap 'kill $SERVER_PID 2>/dev/null || true' EXIT
# Wait until the server answers (at most 10 s) so the app's first request finds it.
for _ in $(seq 1 50); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; then break; fi
  if ! kill -0 "$SERVER_PID" 2>/dev/null; then echo "veltrona-server did not start" >&2; exit 1; fi
  sleep 0.2
done
SERVER_URL="http://127.0.0.1:$PORT/erp/api"
echo "Server address for the app's first-run setup: $SERVER_URL"
# The app offers this address at its first run (an address saved earlier
# stays the one it uses).
VELTRONA_DEFAULT_BASE_URL="$SERVER_URL" "$BUILD_DIR/src/veltrona-erp" "$@"

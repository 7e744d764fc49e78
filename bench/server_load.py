#!/usr/bin/env python3
"""Load figures for veltrona-server through real HTTP.

    bench/server_load.py build/server/veltrona-server [--only NAME ...]

Starts the given server binary on a temporary database (seeded with a
100 000-customer business for slow reads and a 5-customer one for small
reads) and prints one line per figure:

  reads      a small read alone, and while a slow read (a search scanning
             every customer of the big business) runs on another connection
  compress   a 50-row page and a 1000-row page, with and without the client
             offering "zstd, br, gzip, deflate"
  slow       normal requests from one client while many connections from
             another address trickle header lines (100 and 200 of them, or
             --slow-counts), reconnecting whenever the server closes them
  flood      a small read while 48 sign-ins for unknown addresses run at once
  bodies     server memory after 8 simultaneous 30 MiB bodies without a token

Run it against two builds on the same machine for before/after figures.
Timings are wall-clock milliseconds on a loaded machine: compare runs made
back to back, never against fixed numbers.
"""

import argparse
import http.client
import json
import os
import re
import signal
import socket
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading
import time

BASE = "/erp/api"
ROWS = int(os.environ.get("VELTRONA_BENCH_ROWS", "100000"))


class Server:
    def __init__(self, binary, db, extra=()):
        self.binary = binary
        self.db = db
        self.extra = list(extra)
        self.proc = None
        self.port = None

    def start(self):
        self.proc = subprocess.Popen(
            [self.binary, "--db", self.db, "--port", "0"] + self.extra,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.proc.stdout.readline()
        m = re.search(r":(\d+)/", line)
        if not m:
            raise RuntimeError("server did not start: " + line)
        self.port = int(m.group(1))

    def stop(self):
        if self.proc:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
            self.proc = None

    def peak_rss_mb(self):
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
        return 0

    def connect(self, timeout=60, source=None):
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout,
                                          source_address=(source, 0) if source else None)

    def supports(self, option):
        out = subprocess.run([self.binary, "--help"], capture_output=True, text=True).stdout
        return option in out


def call(conn, method, path, body=None, token=None, headers=None):
    h = dict(headers or {})
    if token:
        h["Authorization"] = "Bearer " + token
    data = None
    if body is not None:
        data = json.dumps(body).encode()
        h["Content-Type"] = "application/json"
    conn.request(method, BASE + path, body=data, headers=h)
    r = conn.getresponse()
    raw = r.read()
    return r.status, raw, r.getheader("Content-Encoding")


def timed(fn, n):
    times = []
    for _ in range(n):
        t = time.perf_counter()
        fn()
        times.append((time.perf_counter() - t) * 1000)
    return times


def summary(times):
    times = sorted(times)
    p95 = times[min(len(times) - 1, int(len(times) * 0.95))]
    return f"p50 {statistics.median(times):8.2f} ms  p95 {p95:8.2f} ms  max {times[-1]:8.2f} ms"


def seed(binary, db):
    server = Server(binary, db)
    server.start()
    tokens = {}
    try:
        conn = server.connect()
        for tag in ("big", "small"):
            email = f"{tag}@example.in"
            status, raw, _ = call(conn, "POST", "/auth.php?action=register",
                                  {"name": tag, "email": email, "password": "secret1"})
            token = json.loads(raw)["token"]
            status, raw, _ = call(conn, "POST", "/settings.php?action=setup_business",
                                  {"name": f"{tag} Traders", "state": "Maharashtra"}, token)
            tokens[tag] = json.loads(raw)["token"]
    finally:
        server.stop()
    db_conn = sqlite3.connect(db)
    big = db_conn.execute("SELECT id FROM businesses WHERE name = 'big Traders'").fetchone()[0]
    small = db_conn.execute("SELECT id FROM businesses WHERE name = 'small Traders'").fetchone()[0]
    with db_conn:
        db_conn.executemany(
            "INSERT INTO parties (business_id, type, name, phone, city, address) "
            "VALUES (?, 'customer', ?, ?, 'Pune', ?)",
            ((big, f"Customer {i:06d}", f"98{i:08d}", f"{i} MG Road, Shivajinagar")
             for i in range(ROWS)))
        db_conn.executemany(
            "INSERT INTO parties (business_id, type, name) VALUES (?, 'customer', ?)",
            ((small, f"Small {i}") for i in range(5)))
    db_conn.close()
    return tokens


SMALL = "/parties.php?action=list&type=customer"
SLOW = "/parties.php?action=list&type=customer&query=zzz"


def bench_reads(server, tokens):
    conn = server.connect()
    small = lambda: call(conn, "GET", SMALL, token=tokens["small"])
    print("reads    small read alone              ", summary(timed(small, 200)))
    slow_conn = server.connect()
    slow_times = timed(lambda: call(slow_conn, "GET", SLOW, token=tokens["big"]), 5)
    print("reads    slow read alone               ", summary(slow_times))
    stop = threading.Event()

    def run_slow():
        c = server.connect()
        while not stop.is_set():
            call(c, "GET", SLOW, token=tokens["big"])

    t = threading.Thread(target=run_slow)
    t.start()
    time.sleep(0.2)
    print("reads    small read beside a slow read ", summary(timed(small, 100)))
    stop.set()
    t.join()


def bench_compress(server, tokens):
    conn = server.connect()
    offer = {"Accept-Encoding": "zstd, br, gzip, deflate"}
    for limit in (50, 1000):
        path = f"/parties.php?action=list&type=customer&limit={limit}"
        status, raw, enc = call(conn, "GET", path, token=tokens["big"], headers=offer)
        plain = timed(lambda: call(conn, "GET", path, token=tokens["big"]), 50)
        offered = timed(lambda: call(conn, "GET", path, token=tokens["big"], headers=offer), 50)
        status2, raw2, _ = call(conn, "GET", path, token=tokens["big"])
        print(f"compress {limit:4d} rows plain   {len(raw2):8d} B   ", summary(plain))
        print(f"compress {limit:4d} rows offered {len(raw):8d} B {enc or 'none':>4}", summary(offered))


SLOW_COUNTS = (100, 200)
# The normal client's own address: the slow connections come from 127.0.0.1.
CLIENT_ADDRESS = "127.0.0.2"


def trickle(port, stop, line_every=1.0):
    """One connection after another, each sending a header line a second and
    never ending its head; a new one a second after the server closes one."""
    while not stop.is_set():
        try:
            s = socket.create_connection(("127.0.0.1", port))
        except OSError:
            stop.wait(1.0)
            continue
        try:
            s.sendall(b"GET /erp/api/auth.php?action=test HTTP/1.1\r\nHost: x\r\n")
            while not stop.is_set():
                time.sleep(line_every)
                s.sendall(b"X-Slow: 1\r\n")
        except OSError:
            pass
        finally:
            s.close()
        stop.wait(1.0)


def bench_slow(server, tokens):
    for count in SLOW_COUNTS:
        stop = threading.Event()
        threads = [threading.Thread(target=trickle, args=(server.port, stop)) for _ in range(count)]
        for t in threads:
            t.start()
        time.sleep(1.5)
        # A new connection for each request, as a fresh client would open,
        # for 15 s (at least 5 requests).
        times, failures = [], 0
        t_end = time.perf_counter() + 15
        while time.perf_counter() < t_end or len(times) + failures < 5:
            conn = server.connect(timeout=60, source=CLIENT_ADDRESS)
            t0 = time.perf_counter()
            try:
                status, _, _ = call(conn, "GET", SMALL, token=tokens["small"])
                if status == 200:
                    times.append((time.perf_counter() - t0) * 1000)
                else:
                    failures += 1
            except (socket.timeout, TimeoutError, OSError):
                failures += 1
            finally:
                conn.close()
        stop.set()
        for t in threads:
            t.join()
        result = (f"{len(times)} answered, median {statistics.median(times):9.1f} ms, "
                  f"max {max(times):9.1f} ms" if times else "none answered")
        print(f"slow     {count:3d} trickling connections: normal requests {result}, "
              f"{failures} failed")
        time.sleep(2)


def bench_flood(server, tokens):
    stop = threading.Event()
    statuses = []
    lock = threading.Lock()

    def login(i):
        c = server.connect(timeout=120)
        n = 0
        while not stop.is_set():
            try:
                status, _, _ = call(c, "POST", "/auth.php?action=login",
                                    {"email": f"nobody{i}-{n}@example.in", "password": "x"})
            except OSError:
                c = server.connect(timeout=120)
                continue
            n += 1
            with lock:
                statuses.append(status)

    threads = [threading.Thread(target=login, args=(i,)) for i in range(48)]
    for t in threads:
        t.start()
    time.sleep(1.0)
    conn = server.connect(timeout=120)
    times = timed(lambda: call(conn, "GET", SMALL, token=tokens["small"]), 20)
    stop.set()
    for t in threads:
        t.join()
    counts = {s: statuses.count(s) for s in sorted(set(statuses))}
    print("flood    small read during 48 sign-ins ", summary(times), " sign-in answers", counts)


def bench_bodies(server, tokens):
    before = server.peak_rss_mb()
    body = b"{" + b" " * (30 * 1024 * 1024) + b"}"
    results = []

    def post():
        s = socket.create_connection(("127.0.0.1", server.port), timeout=60)
        try:
            s.sendall(b"POST /erp/api/parties.php?action=add HTTP/1.1\r\nHost: x\r\n"
                      b"Authorization: Bearer nope\r\nContent-Type: application/json\r\n"
                      b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n")
            t0 = time.perf_counter()
            try:
                s.sendall(body)
            except OSError:
                pass
            reply = s.recv(64)
            results.append((reply[9:12].decode(errors="replace"),
                            (time.perf_counter() - t0) * 1000))
        except OSError as e:
            results.append((type(e).__name__, 0))
        finally:
            s.close()

    threads = [threading.Thread(target=post) for _ in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    print(f"bodies   8 x 30 MiB without a token: answers {sorted(r[0] for r in results)}, "
          f"peak server memory {before:.0f} -> {server.peak_rss_mb():.0f} MB")


BENCHES = {"reads": bench_reads, "compress": bench_compress, "slow": bench_slow,
           "flood": bench_flood, "bodies": bench_bodies}


def main():
    global SLOW_COUNTS
    parser = argparse.ArgumentParser()
    parser.add_argument("server")
    parser.add_argument("--only", nargs="*", choices=list(BENCHES))
    parser.add_argument("--slow-counts", nargs="*", type=int, default=list(SLOW_COUNTS))
    args = parser.parse_args()
    SLOW_COUNTS = tuple(args.slow_counts)
    with tempfile.TemporaryDirectory() as tmp:
        db = os.path.join(tmp, "bench.db")
        tokens = seed(args.server, db)
        # The flood opens 48 connections from one address to measure the
        # hashing gate, not the cap on connections per address.
        option = "--max-connections-per-address"
        uncapped = [option, "0"] if Server(args.server, db).supports(option) else []
        for name in args.only or list(BENCHES):
            server = Server(args.server, db, uncapped if name == "flood" else ())
            server.start()
            try:
                BENCHES[name](server, tokens)
            finally:
                server.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Slow and idle connections against a running device service, while an
ordinary client asks for a page every half second.

    python3 bench/service/slow_clients.py http://127.0.0.1:PORT [--slow 256] [--idle 64] [--seconds 40]

Slow connections send one header line every 2 s and never finish; idle ones
connect and send nothing. Each kind reconnects when the service drops it.
They come from 127.0.0.2 and up (SOURCES addresses, spread evenly), the
ordinary client from 127.0.0.1. Prints the ordinary requests answered, those
that failed, and their latency percentiles. Exit status 1 when any failed.
"""
import argparse
import socket
import threading
import time
import urllib.parse


def attacker(host, port, source, slow, stop, counters):
    while not stop.is_set():
        try:
            s = socket.create_connection((host, port), timeout=5, source_address=(source, 0))
        except OSError:
            counters["refused"] += 1
            time.sleep(0.5)
            continue
        counters["opened"] += 1
        try:
            if slow:
                s.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n")
            n = 0
            while not stop.is_set():
                if slow:
                    s.sendall(b"X-Slow-%d: %s\r\n" % (n, b"a" * 10))
                    n += 1
                # A dropped connection shows as readable with no bytes.
                s.settimeout(2)
                try:
                    if s.recv(4096) == b"":
                        break
                except socket.timeout:
                    pass
        except OSError:
            pass
        finally:
            s.close()


def ordinary(host, port, path, seconds, results):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        started = time.monotonic()
        try:
            s = socket.create_connection((host, port), timeout=10, source_address=("127.0.0.1", 0))
            s.sendall(b"GET " + path.encode() + b" HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
            answer = b""
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                answer += chunk
            s.close()
            ok = answer.startswith(b"HTTP/1.1 200")
        except OSError:
            ok = False
        took = time.monotonic() - started
        results.append((ok, took))
        time.sleep(max(0.0, 0.5 - took))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("url")
    p.add_argument("--slow", type=int, default=256)
    p.add_argument("--idle", type=int, default=64)
    p.add_argument("--sources", type=int, default=16)
    p.add_argument("--seconds", type=float, default=40)
    p.add_argument("--path", default="/")
    a = p.parse_args()
    u = urllib.parse.urlparse(a.url)
    stop = threading.Event()
    counters = {"opened": 0, "refused": 0}
    threads = []
    for i in range(a.slow + a.idle):
        source = "127.0.0.%d" % (2 + i % a.sources)
        t = threading.Thread(target=attacker, args=(u.hostname, u.port, source, i < a.slow, stop, counters), daemon=True)
        t.start()
        threads.append(t)
    time.sleep(3)  # let them settle in
    results = []
    ordinary(u.hostname, u.port, a.path, a.seconds, results)
    stop.set()
    lat = sorted(t for ok, t in results if ok)
    failed = sum(1 for ok, _ in results if not ok)

    def pct(q):
        return lat[min(len(lat) - 1, int(q * len(lat)))] * 1000 if lat else float("nan")

    print("slow %d, idle %d from %d addresses (connections opened %d, refused %d)"
          % (a.slow, a.idle, a.sources, counters["opened"], counters["refused"]))
    print("ordinary requests: %d answered, %d failed; p50 %.1f ms, p99 %.1f ms, max %.1f ms"
          % (len(lat), failed, pct(0.5), pct(0.99), lat[-1] * 1000 if lat else float("nan")))
    return 1 if failed else 0


if __name__ == "__main__":
    raise SystemExit(main())

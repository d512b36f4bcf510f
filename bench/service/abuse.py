#!/usr/bin/env python3
"""Load and abuse of the learning service over loopback, as a black box.

Starts the service binary with its default settings on a fresh database, then measures a
fresh client's `all2` latency and the well-behaved throughput of the compiled client
(service-load, 8 kept connections) unloaded, with 8,000 idle kept-alive and 1,000 slowloris
connections trying to stay open (under the default cap of 10,000; slowloris ones are cut at the
request deadline, counted, and come back), and during a 32-client login
flood; also sends a huge header block and a multi-range request, watches the service's RSS
throughout, and times a SIGTERM. Loopback only, every phase bounded in time; about two minutes.

  bench/service/abuse.py [build/bin/learning-service [build/bin/bench-helpers/service-load]]
"""
import asyncio
import hashlib
import multiprocessing
import os
import resource
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

SECRET = "abuse secret"
# Under the default cap of 10,000 connections, leaving room for well-behaved clients.
IDLE, SLOW = 8_000, 1_000
PER_ADDRESS = 400  # connections per loopback source address, under the default 500


def raise_open_files():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    return hard


def request(port, path, method="GET", body=b"", source=None, keep=None):
    """One HTTP/1.1 request; answers (status, seconds). `keep`: reuse this socket."""
    started = time.perf_counter()
    s = keep
    if s is None:
        s = socket.socket()
        if source:
            s.bind((source, 0))
        s.settimeout(10)
        s.connect(("127.0.0.1", port))
    head = f"{method} {path} HTTP/1.1\r\nHost: 127.0.0.1\r\n"
    if body:
        head += f"Content-Type: application/x-www-form-urlencoded\r\nContent-Length: {len(body)}\r\n"
    s.sendall(head.encode() + b"\r\n" + body)
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = s.recv(65536)
        if not chunk:
            raise ConnectionError("closed")
        data += chunk
    header, rest = data.split(b"\r\n\r\n", 1)
    length = 0
    for line in header.split(b"\r\n"):
        if line.lower().startswith(b"content-length:"):
            length = int(line.split(b":")[1])
    while len(rest) < length:
        chunk = s.recv(65536)
        if not chunk:
            break
        rest += chunk
    status = int(header[9:12])
    if keep is None:
        s.close()
    return status, time.perf_counter() - started, rest


def p99(values):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * 0.99))] * 1000


def page_path(i):
    return f"//all2.php?leaderboard=bench&start={i % 400}&limit=20"


def fresh_latency(port, count=400):
    times = []
    for i in range(count):
        try:
            status, seconds, _ = request(port, page_path(i))
        except OSError:
            status, seconds = 0, 10.0  # refused or timed out: counted as the 10 s it cost
        if status != 200:
            print(f"  a fresh client's all2 got {status or 'no answer'}")
        times.append(seconds)
    return p99(times)


def throughput(tool, port, seconds=5.0, clients=8):
    """Requests per second of the compiled client: all2 pages at random places."""
    out = subprocess.run([tool, str(seconds), str(clients), "page", "500", str(port)], capture_output=True, text=True)
    text = out.stdout.strip() or out.stderr.strip()
    try:
        return float(text.split()[0]), text
    except (ValueError, IndexError):
        return 0.0, text


def python_throughput(port, seconds=5.0, clients=8):
    counts = [0] * clients
    end = time.perf_counter() + seconds

    def client(k):
        s = socket.create_connection(("127.0.0.1", port))
        s.settimeout(10)
        i = k
        while time.perf_counter() < end:
            try:
                status, _, _ = request(port, page_path(i), keep=s)
            except (ConnectionError, OSError):
                s = socket.create_connection(("127.0.0.1", port))
                continue
            counts[k] += status == 200
            i += clients
        s.close()

    threads = [threading.Thread(target=client, args=(k,)) for k in range(clients)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return sum(counts) / seconds


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


class RssWatch(threading.Thread):
    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid, self.peak, self.running = pid, 0.0, True

    def run(self):
        while self.running:
            try:
                self.peak = max(self.peak, rss_mib(self.pid))
            except OSError:
                return
            time.sleep(0.1)


async def hold_connections(port, seconds, ready):
    """10,000 kept-alive connections that sent one request and then idle, each renewing
    itself every 20 s; 1,000 that trickle a header byte a second. Keeps them `seconds`."""
    raise_open_files()
    opened = {"idle": 0, "slow": 0, "refused": 0, "cut": 0}
    end = time.monotonic() + seconds

    async def connect(index):
        source = f"127.0.1.{index // PER_ADDRESS + 1}"
        return await asyncio.open_connection("127.0.0.1", port, local_addr=(source, 0))

    async def idle(index):
        while time.monotonic() < end:
            try:
                reader, writer = await connect(index)
                opened["idle"] += 1
                while time.monotonic() < end:
                    writer.write(f"GET {page_path(index)} HTTP/1.1\r\nHost: x\r\n\r\n".encode())
                    await reader.readuntil(b"\r\n\r\n")
                    # Within the service's 5 s idle timeout, as a client that keeps its connection.
                    await asyncio.sleep(min(4, max(0, end - time.monotonic())))
                writer.close()
                return
            except (OSError, asyncio.IncompleteReadError, asyncio.LimitOverrunError):
                opened["refused"] += 1
                await asyncio.sleep(1)

    async def slow(index):
        while time.monotonic() < end:
            try:
                reader, writer = await connect(IDLE + index)
                opened["slow"] += 1
                writer.write(b"GET //all2.php?leaderboard=bench HTTP/1.1\r\nHost: x\r\nX-Slow: ")
                while time.monotonic() < end:
                    await asyncio.sleep(1)
                    if reader.at_eof():
                        raise ConnectionResetError("cut")
                    writer.write(b"a")
                    await writer.drain()
                writer.close()
                return
            except ConnectionResetError:
                opened["cut"] += 1
            except OSError:
                opened["refused"] += 1
                await asyncio.sleep(1)

    tasks = []
    for i in range(IDLE):
        tasks.append(asyncio.create_task(idle(i)))
        if i % 500 == 499:
            await asyncio.sleep(0.05)
    for i in range(SLOW):
        tasks.append(asyncio.create_task(slow(i)))
    while opened["idle"] < IDLE * 0.99 or opened["slow"] < SLOW * 0.99:
        if time.monotonic() > end:
            break
        await asyncio.sleep(0.2)
    ready.set()
    await asyncio.gather(*tasks, return_exceptions=True)
    print(f"  held: {opened['idle']} idle, {opened['slow']} slowloris connections opened, {opened['refused']} refused "
          f"at the cap, {opened['cut']} slowloris cut at the request deadline")


def attacker(port, seconds, ready):
    asyncio.run(hold_connections(port, seconds, ready))


def flood_process(port, seconds):
    threads, done = login_flood(port, seconds)
    for t in threads:
        t.join(seconds + 30)
    print(f"  {done[0]} logins answered during the flood")


def login_flood(port, seconds, clients=32):
    end = time.perf_counter() + seconds
    digest = hashlib.sha512(b"pw").hexdigest().upper()
    body = urllib.parse.urlencode({"username": "mona", "password": digest}).encode()
    done = [0]

    def client():
        s = socket.create_connection(("127.0.0.1", port))
        s.settimeout(30)
        while time.perf_counter() < end:
            try:
                request(port, "//checklogin.php", "POST", body, keep=s)
                done[0] += 1
            except (ConnectionError, OSError):
                s = socket.create_connection(("127.0.0.1", port))
        s.close()

    threads = [threading.Thread(target=client, daemon=True) for _ in range(clients)]
    for t in threads:
        t.start()
    return threads, done


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/bin/learning-service"
    tool = sys.argv[2] if len(sys.argv) > 2 else "build/bin/bench-helpers/service-load"
    raise_open_files()
    folder = tempfile.mkdtemp(prefix="service-abuse-")
    env = dict(os.environ, SCHOOL_LEADERBOARD_SECRET=SECRET)
    service = subprocess.Popen(
        [binary, "--db", f"{folder}/abuse.db", "--port", "0"],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True)
    try:
        line = service.stdout.readline()
        port = int(line.rsplit(":", 1)[1].split("/")[0])
        watch = RssWatch(service.pid)
        watch.start()

        record = "$#@(_fields_separator_*&%^".join(
            f"{n}$#@(_field_name_value_separator_*&%^{v}"
            for n, v in [("username", "mona"), ("password", hashlib.sha512(b"pw").hexdigest().upper()),
                         ("email", "mona@x.org")])
        request(port, "//register.php", "POST", urllib.parse.urlencode({"newAccountInfo": record}).encode())
        for i in range(500):
            user, score = f"u{i}", str(i * 7 % 1000)
            h = hashlib.md5(("bench" + user + score + SECRET).encode()).hexdigest()
            request(port, f"//add.php?leaderboard=bench&username={user}&student=1&score={score}&hash={h}")

        print(f"service on port {port}, RSS {rss_mib(service.pid):.0f} MiB")
        base_p99 = fresh_latency(port)
        base_rate, base_text = throughput(tool, port)
        print(f"unloaded: all2 p99 {base_p99:.1f} ms (fresh connection each); compiled client, 8 kept: {base_text}")

        ready = multiprocessing.Event()
        held = multiprocessing.Process(target=attacker, args=(port, 50, ready))
        held.start()
        ready.wait(45)
        time.sleep(2)
        loaded_p99 = fresh_latency(port)
        loaded_rate, loaded_text = throughput(tool, port)
        print(f"with {IDLE} idle + {SLOW} slowloris: all2 p99 {loaded_p99:.1f} ms (goal <= 50), "
              f"{loaded_text} = {100 * loaded_rate / max(base_rate, 1):.0f}% of unloaded (goal >= 50%), "
              f"RSS {rss_mib(service.pid):.0f} MiB")
        held.join(60)

        # In a process of its own, so that the flood's client threads do not slow the measuring one.
        flood = multiprocessing.Process(target=flood_process, args=(port, 12))
        flood.start()
        time.sleep(1)
        flood_p99 = fresh_latency(port, 300)
        flood.join(60)
        print(f"32-client login flood: all2 p99 {flood_p99:.1f} ms (goal <= 20)")

        # A header block that never ends, and a request for thousands of ranges.
        s = socket.create_connection(("127.0.0.1", port))
        s.sendall(b"GET //all2.php?leaderboard=bench HTTP/1.1\r\nHost: x\r\n")
        sent = 0
        try:
            while sent < 300 * 1024 * 1024:
                s.sendall(b"X-Filler: " + b"f" * 1000 + b"\r\n")
                sent += 1012
        except OSError:
            pass
        s.close()
        print(f"header block: cut after {sent / 1024:.0f} KiB")
        ranges = "bytes=" + ",".join(f"0-{i % 50}" for i in range(600))
        s = socket.create_connection(("127.0.0.1", port))
        s.sendall(f"GET //all2.php?leaderboard=bench HTTP/1.1\r\nHost: x\r\nRange: {ranges}\r\n\r\n".encode())
        print(f"multi-range: answered {s.recv(64)[:12]!r}")
        s.close()
        print(f"peak RSS over every attack: {watch.peak:.0f} MiB (goal <= 512)")

        slow = [socket.create_connection(("127.0.0.1", port)) for _ in range(50)]
        for c in slow:
            c.sendall(b"GET //all2.php HTTP/1.1\r\nHost: x\r\nX-Slow: ")
        started = time.perf_counter()
        service.send_signal(signal.SIGTERM)
        service.wait(30)
        print(f"SIGTERM with 50 slow clients: stopped in {time.perf_counter() - started:.2f} s, exit {service.returncode}")
        watch.running = False
    finally:
        if service.poll() is None:
            service.kill()
            service.wait()
        subprocess.run(["rm", "-rf", folder], check=False)


if __name__ == "__main__":
    main()

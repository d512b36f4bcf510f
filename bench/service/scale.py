#!/usr/bin/env python3
"""The learning service past one process: 1, 2 and 4 service processes on one PostgreSQL
database and one Redis server, 32 clients spread over them asking for `all2` pages at random
places of a 100,000-score leaderboard; and rank lookups (`get`) on 10,000 and 1,000,000 scores,
through Redis and through the database alone; and posts to the 100,000-score leaderboard.

Every configuration is started once and warmed up (its order in Redis rebuilt, its connections
open) before anything is measured; then the process counts take turns, ROUNDS times over, so
that a change in the machine's load falls on all of them alike. Each line gives the median and
the range of the rounds and the load average around them.

Starts its own PostgreSQL and Redis (scripts/service-stores.sh) in a temporary folder on free
loopback ports, seeds the scores with SQL, and stops everything at the end. Loopback only;
about four minutes.

  bench/service/scale.py [build/bin/learning-service [build/bin/bench-helpers/service-load]]
"""
import glob
import os
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SECONDS = 5
CLIENTS = 32
ROUNDS = 3
WARMUP = 2


def psql(url, sql):
    binary = sorted(glob.glob("/usr/lib/postgresql/*/bin/psql"))[-1]
    subprocess.run([binary, url, "-q", "-v", "ON_ERROR_STOP=1", "-c", sql], check=True, stdout=subprocess.DEVNULL)


def start_service(binary, db, redis, prefix):
    args = [binary, "--db", db, "--port", "0", "--redis-prefix", prefix]
    if redis:
        args += ["--redis", redis]
    env = dict(os.environ, SCHOOL_LEADERBOARD_SECRET="scale secret")
    p = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True)
    line = p.stdout.readline()
    if not line.startswith("listening on"):
        p.kill()
        raise RuntimeError("the service did not start")
    return p, int(line.rsplit(":", 1)[1].split("/")[0])


def stop(processes):
    for p in processes:
        p.send_signal(signal.SIGTERM)
    for p in processes:
        p.wait(30)


def seeded(binary, server, redis, name, scores):
    """A schema holding one leaderboard `bench` of `scores` entries; answers its address."""
    psql(server, f"CREATE SCHEMA {name}")
    db = f"{server}?options=-csearch_path%3D{name}"
    p, _ = start_service(binary, db, None, name + ":")  # creates the tables
    stop([p])
    psql(db, f"""
        INSERT INTO scores (leaderboard, username, student, score, reached, student_name, country, avatar,
                            avatar1, avatar2, avatar3, avatar4, avatar5)
        SELECT 'bench', (i / 5 + 1)::text, (i % 5 + 1)::text, (i::bigint * 7919) % 100003, 1000000 + i,
               'Student ' || i, 'Norway', '1,2,3,4,5', '1,2,3,4,5', '0,0,0,0,0', '0,0,0,0,0', '0,0,0,0,0',
               '0,0,0,0,0'
        FROM generate_series(0, {scores} - 1) AS i;
        INSERT INTO leaderboards (name, entries, version, last_reached, stamp)
        VALUES ('bench', {scores}, 1, 1000000 + {scores}, '1:seeded');
        ANALYZE;""")
    return db


def load(tool, kind, scores, ports, seconds=SECONDS):
    out = subprocess.run([tool, str(seconds), str(CLIENTS), kind, str(scores)] + [str(p) for p in ports],
                         capture_output=True, text=True, env=dict(os.environ, SCHOOL_LEADERBOARD_SECRET="scale secret"))
    return out.stdout.strip() or out.stderr.strip()


def rate(text):
    try:
        return float(text.split()[0])
    except (ValueError, IndexError):
        return 0.0


def loadavg():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def summary(rates):
    rates = sorted(rates)
    return f"median {rates[len(rates) // 2]:,.0f} req/s (range {rates[0]:,.0f} - {rates[-1]:,.0f})"


def warm(tool, kind, scores, ports, through_redis=True):
    """Waits for the order in Redis, rebuilt in the background after a start (answers from it
    come at thousands a second; the database's own count is far slower on a big board), then
    loads briefly."""
    deadline = time.monotonic() + 90
    while through_redis and time.monotonic() < deadline:
        if rate(load(tool, kind, scores, ports, 0.5)) > 1000:
            break
        time.sleep(0.5)
    load(tool, kind, scores, ports, WARMUP)


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/bin/learning-service"
    tool = sys.argv[2] if len(sys.argv) > 2 else "build/bin/bench-helpers/service-load"
    folder = tempfile.mkdtemp(prefix="service-scale-")
    stores = os.path.join(ROOT, "scripts", "service-stores.sh")
    env_text = subprocess.run([stores, "start", folder], check=True, capture_output=True, text=True).stdout
    env = dict(line.split("=", 1) for line in env_text.split())
    server, redis = env["SCHOOL_POSTGRES_URL"], env["SCHOOL_REDIS_URL"]
    try:
        db = seeded(binary, server, redis, "scale100k", 100_000)
        print(f"all2, a page of 20 at a random place of 100,000 scores, {CLIENTS} clients, {SECONDS} s a round, "
              f"{ROUNDS} rounds taking turns, after a warm-up:")
        groups = {count: [start_service(binary, db, redis, "scale100k:") for _ in range(count)] for count in (1, 2, 4)}
        for count, services in groups.items():
            warm(tool, "page", 100_000, [p for _, p in services])
        rates = {count: [] for count in groups}
        loads = [loadavg()]
        for _ in range(ROUNDS):
            for count, services in groups.items():
                rates[count].append(rate(load(tool, "page", 100_000, [p for _, p in services])))
                loads.append(loadavg())
        for count in groups:
            print(f"  {count} process{'es' if count > 1 else ''}: {summary(rates[count])}")
        print(f"  load average (1 min) during the rounds: {min(loads)} - {max(loads)} on {os.cpu_count()} cores")
        for services in groups.values():
            stop([s for s, _ in services])

        print(f"add (a post for a random entry of 100,000), 1 process, {CLIENTS} clients, {ROUNDS} rounds:")
        for label, r in (("Redis", redis), ("database alone", None)):
            s, port = start_service(binary, db, r, "scale100k:")
            warm(tool, "page", 100_000, [port], r is not None)
            runs = [rate(load(tool, "post", 100_000, [port])) for _ in range(ROUNDS)]
            print(f"  {label}: {summary(runs)}, load average {loadavg()}")
            stop([s])

        print(f"get (rank of a random entry), 1 process, {CLIENTS} clients, {ROUNDS} rounds:")
        for scores, name in ((10_000, "scale10k"), (1_000_000, "scale1m")):
            sdb = seeded(binary, server, redis, name, scores)
            for label, r in (("Redis", redis), ("database alone", None)):
                s, port = start_service(binary, sdb, r, name + ":")
                warm(tool, "rank", scores, [port], r is not None)
                runs = [rate(load(tool, "rank", scores, [port])) for _ in range(ROUNDS)]
                print(f"  {scores:>9,} scores, {label}: {summary(runs)}, load average {loadavg()}")
                stop([s])
    finally:
        subprocess.run([stores, "stop", folder], check=False)
        subprocess.run(["rm", "-rf", folder], check=False)


if __name__ == "__main__":
    main()

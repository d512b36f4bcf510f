#!/usr/bin/env bash
# A PostgreSQL server and a Redis server for the learning service, in a folder of their own,
# on free loopback ports; no system service is used or assumed.
#
#   scripts/service-stores.sh start DIR   starts both (a fresh cluster when DIR has none) and
#                                         writes DIR/env: SCHOOL_POSTGRES_URL, SCHOOL_REDIS_URL
#   scripts/service-stores.sh stop DIR    stops both; the data stays in DIR
#   scripts/service-stores.sh status DIR  says what runs; exit 0 while both answer, 1 otherwise
#
# When the server programs are not installed, `start` writes DIR/missing with the reason
# and exits 3 (0 with --if-installed), so that what needs them can say why it does not run.
# The servers run as an ordinary user: PostgreSQL refuses to run as root, so under root they
# run as the `postgres` account the Debian package makes (or `nobody`).
set -euo pipefail

cmd=${1:-}
dir=${2:-}
if_installed=${3:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop|status DIR" >&2; exit 2; }
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

pg_bin=""
for candidate in /usr/lib/postgresql/*/bin; do
  [ -x "$candidate/initdb" ] && pg_bin=$candidate
done
redis_bin=$(command -v redis-server || true)

as_user=()
owner=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  owner=postgres
  id postgres >/dev/null 2>&1 || owner=nobody
  as_user=(runuser -u "$owner" --)
fi

# The servers' own folder: DIR itself, or, when their user cannot reach DIR (a checkout in a
# home folder only root may enter), a folder under /tmp that DIR/data-path names.
data=$dir
if [ ${#as_user[@]} -gt 0 ]; then
  if [ -f "$dir/data-path" ]; then
    data=$(cat "$dir/data-path")
  elif ! "${as_user[@]}" test -x "$dir"; then
    data=$(mktemp -d /tmp/school-stores-XXXXXX)
    echo "$data" > "$dir/data-path"
  fi
  mkdir -p "$data"
fi

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

pg_running() { [ -n "$pg_bin" ] && "${as_user[@]}" "$pg_bin/pg_ctl" -D "$data/pg" status >/dev/null 2>&1; }
redis_running() { [ -f "$data/redis/port" ] && redis-cli -h 127.0.0.1 -p "$(cat "$data/redis/port")" ping >/dev/null 2>&1; }

start() {
  rm -f "$dir/missing"
  local missing=()
  [ -n "$pg_bin" ] || missing+=("PostgreSQL server (Debian package postgresql)")
  [ -n "$redis_bin" ] || missing+=("Redis server (Debian package redis-server)")
  if [ ${#missing[@]} -gt 0 ]; then
    printf 'not installed: %s; scripts/install-deps.sh installs them\n' "${missing[*]}" | tee "$dir/missing" >&2
    [ "$if_installed" = --if-installed ] && exit 0
    exit 3
  fi
  chown "$owner" "$data"

  if ! pg_running; then
    if [ ! -f "$data/pg/PG_VERSION" ]; then
      rm -rf "$data/pg"
      # Bytes are stored as sent and compared as bytes, as the embedded database does.
      "${as_user[@]}" "$pg_bin/initdb" -D "$data/pg" -U school --auth=trust -E SQL_ASCII --locale=C >/dev/null
    fi
    local port
    for attempt in 1 2 3; do
      port=$(free_port)
      if "${as_user[@]}" "$pg_bin/pg_ctl" -D "$data/pg" -l "$data/pg/server.log" -w -t 30 start \
           -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories='$data/pg' -c fsync=off \
               -c max_connections=400 -c shared_buffers=128MB" >/dev/null; then
        echo "$port" > "$data/pg/port"
        break
      fi
      [ "$attempt" = 3 ] && { echo "PostgreSQL did not start; see $data/pg/server.log" >&2; exit 1; }
    done
  fi

  if ! redis_running; then
    mkdir -p "$data/redis"
    chown "$owner" "$data/redis"
    for attempt in 1 2 3; do
      local port
      port=$(free_port)
      echo "$port" > "$data/redis/port"
      "${as_user[@]}" "$redis_bin" --bind 127.0.0.1 --port "$port" --dir "$data/redis" --daemonize yes \
        --pidfile "$data/redis/redis.pid" --logfile "$data/redis/server.log" --save "" --appendonly no \
        --protected-mode yes
      for _ in $(seq 50); do redis_running && break; sleep 0.1; done
      redis_running && break
      [ "$attempt" = 3 ] && { echo "Redis did not start; see $data/redis/server.log" >&2; exit 1; }
    done
  fi

  {
    echo "SCHOOL_POSTGRES_URL=postgresql://school@127.0.0.1:$(cat "$data/pg/port")/postgres"
    echo "SCHOOL_REDIS_URL=redis://127.0.0.1:$(cat "$data/redis/port")"
  } > "$dir/env.new"
  mv "$dir/env.new" "$dir/env"
  cat "$dir/env"
}

stop() {
  rm -f "$dir/env"
  if pg_running; then "${as_user[@]}" "$pg_bin/pg_ctl" -D "$data/pg" -m fast -w stop >/dev/null; fi
  if [ -f "$data/redis/redis.pid" ]; then
    local pid
    pid=$(cat "$data/redis/redis.pid")
    if kill "$pid" 2>/dev/null; then
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
    rm -f "$data/redis/redis.pid"
  fi
}

case $cmd in
  start) start ;;
  stop) stop ;;
  status)
    # Says what runs, for a person; the exit status (0 only while both answer) is for scripts.
    up=0
    if pg_running; then echo "PostgreSQL: running on 127.0.0.1:$(cat "$data/pg/port")"; else echo "PostgreSQL: stopped"; up=1; fi
    if redis_running; then echo "Redis: running on 127.0.0.1:$(cat "$data/redis/port")"; else echo "Redis: stopped"; up=1; fi
    exit "$up" ;;
  *) echo "usage: $0 start|stop|status DIR" >&2; exit 2 ;;
esac

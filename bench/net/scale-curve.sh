#!/usr/bin/env bash
# The network layer's scale curve: one world-server on one core, bots in other processes on
# loopback, spread over 10 sub-scenes, each bot reporting its pose every frame at 60 fps, the
# server syncing at 20 Hz. For each client count it prints the server's frame times and
# traffic and the bots' pose delays and interest check.
#
#   bench/net/scale-curve.sh [--build DIR] [--walk SECONDS] [--warmup SECONDS] [--server-flag FLAG]... [COUNT...]
#                            (default counts 100 250 500 1000 2000)
#
# Bounded in time: each point joins (at most 30 s) and walks --walk seconds (default 15).
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build
walk=15
warmup=2  # seconds after the last client joined before server frames are counted
counts=()
server_flags=()
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --walk) walk=$2; shift 2 ;;
    --warmup) warmup=$2; shift 2 ;;
    --server-flag) server_flags+=("$2"); shift 2 ;;
    *) counts+=("$1"); shift ;;
  esac
done
[ ${#counts[@]} -gt 0 ] || counts=(100 250 500 1000 2000)
server_bin=$build/bin/world-server
bots_bin=$build/bin/school-client
[ -x "$server_bin" ] && [ -x "$bots_bin" ] || { echo "build world-server and school-client first" >&2; exit 1; }

# Every bot is a socket of its own.
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
per_process=100
server_core=${SERVER_CORE:-0}

keys=$("$server_bin" --new-ticket-keys)
public=$(echo "$keys" | awk '/^public/{print $2}')
export SCHOOL_TICKET_SECRET_KEY=$(echo "$keys" | awk '/^secret/{print $2}')
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

for n in "${counts[@]}"; do
  "$server_bin" --port 0 --ticket-key "$public" --stats --warmup "$warmup" --expect "$n" --max-clients 4000 ${server_flags[@]+"${server_flags[@]}"} \
    >"$work/server.out" 2>"$work/server.err" &
  server=$!
  taskset -pc "$server_core" "$server" >/dev/null 2>&1 || true
  for _ in $(seq 50); do grep -q "serving on port" "$work/server.out" && break; sleep 0.1; done
  port=$(awk '/serving on port/{print $4; exit}' "$work/server.out")
  bots=()
  first=0
  while [ $first -lt "$n" ]; do
    count=$(( n - first < per_process ? n - first : per_process ))
    "$bots_bin" bots --server "127.0.0.1:$port" --count "$count" --first "$first" --seconds "$walk" \
      --join-seconds 30 --chat-seconds 30 >"$work/bots.$first" 2>"$work/bots.$first.err" &
    bots+=($!)
    first=$(( first + count ))
  done
  for b in "${bots[@]}"; do wait "$b" || true; done
  kill -INT "$server"; wait "$server" || true
  echo "== $n clients"
  grep "server frames" "$work/server.out" || { echo "server printed no figures"; cat "$work/server.err"; }
  # The bots' delays, process by process: the worst p99 is the figure to read.
  awk '/bots joined/ {
         for (i = 1; i <= NF; i++) {
           if ($i == "joined") j += $(i+1); if ($i == "seated") s += $(i+1);
           if ($i == "p99") { v = $(i+1) + 0; if (v > worst) worst = v }
           if ($i == "p50") { m += $(i+1); k++ }
           if ($i == "sub-scenes") cross += $(i+1);
           if ($i == "received") bytes += $(i+1);
         }
         procs++
       }
       END { printf "bots joined %d seated %d; pose delay p50 %.1f ms (mean of processes), worst process p99 %.1f ms; players seen across sub-scenes %d; received %.0f bytes per client per second\n", j, s, (k ? m / k : 0), worst, cross, (procs ? bytes / procs : 0) }' \
      $(ls "$work"/bots.* | grep -v '\.err$')
  rm -f "$work"/bots.*
done

#!/usr/bin/env bash
# The network layer's scale curve: one world-server pinned to one core, bots in other
# processes on loopback (kept off the server's core). As in the school, every bot joins at the
# entry (sub-scene 0); then 30 % stand still, 50 % walk and 20 % walk and go to another of the
# 10 sub-scenes every minute (first moves spread over the minute); each says something every
# 30 s and reports its pose every frame at 60 fps; the server syncs at 20 Hz. For each client
# count it prints the machine's load, the server's processor time per frame, its memory and
# joins per second, the bots' pose delays end to end, the poses delivered against those the
# server queued, and bytes per pose with every header.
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
bot_cores=${BOT_CORES:-1-$(( $(nproc) - 1 ))}

keys=$("$server_bin" --new-ticket-keys)
public=$(echo "$keys" | awk '/^public/{print $2}')
export SCHOOL_TICKET_SECRET_KEY=$(echo "$keys" | awk '/^secret/{print $2}')
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

for n in "${counts[@]}"; do
  load_before=$(cut -d' ' -f1-3 /proc/loadavg)
  taskset -c "$server_core" "$server_bin" --port 0 --ticket-key "$public" --stats --warmup "$warmup" --expect "$n" --max-clients 4000 ${server_flags[@]+"${server_flags[@]}"} \
    >"$work/server.out" 2>"$work/server.err" &
  server=$!
  for _ in $(seq 50); do grep -q "serving on port" "$work/server.out" && break; sleep 0.1; done
  port=$(awk '/serving on port/{print $4; exit}' "$work/server.out")
  bots=()
  first=0
  while [ $first -lt "$n" ]; do
    count=$(( n - first < per_process ? n - first : per_process ))
    taskset -c "$bot_cores" "$bots_bin" bots --server "127.0.0.1:$port" --count "$count" --first "$first" --seconds "$walk" \
      --join-seconds 30 --chat-seconds 30 >"$work/bots.$first" 2>"$work/bots.$first.err" &
    bots+=($!)
    first=$(( first + count ))
  done
  for b in "${bots[@]}"; do wait "$b" || true; done
  kill -INT "$server"; wait "$server" || true
  load_after=$(cut -d' ' -f1-3 /proc/loadavg)
  echo "== $n clients (load average before $load_before, after $load_after)"
  grep "server frames" "$work/server.out" || { echo "server printed no figures"; cat "$work/server.err"; }
  grep "server processor" "$work/server.out" || true
  # While walking, from the server's side: the transport's bytes (its headers in) per pose queued.
  awk '/server processor/ { for (i = 1; i <= NF; i++) { if ($i == "queued" && $(i+2) == "per") p = $(i+1); if ($i == "wire" && $(i+2) == "bytes") w = $(i+1); if ($i == "datagrams;") d = $(i-1) }
       if (p > 0) printf "while walking: %.2f bytes per pose sent with the transport headers, %.2f with UDP/IP too\n", w / p, (w + 28 * d) / p }' "$work/server.out"
  queued=$(awk '/server processor/ { for (i = 1; i <= NF; i++) if ($i == "queued" && $(i-1) == "poses" && $(i-2) == "totals:") print $(i+1) }' "$work/server.out")
  # The bots' delays, process by process: the worst p99 is the figure to read.
  awk -v queued="${queued:-0}" '/bots joined/ {
         for (i = 1; i <= NF; i++) {
           if ($i == "joined") j += $(i+1); if ($i == "seated") s += $(i+1);
           if ($i == "p99") { v = $(i+1) + 0; if (v > worst) worst = v }
           if ($i == "p50") { m += $(i+1); k++ }
           if ($i == "sub-scenes") cross += $(i+1);
           if ($i == "received" && $(i+2) == "bytes") bytes += $(i+1);
           if ($i == "received" && $(i+2) == "per") rate += $(i+1);
           if ($i == "moves") moves += $(i+1);
           if ($i == "entries") entries += $(i+1);
           if ($i == "wire") wire += $(i+2);
           if ($i == "datagrams") dgrams += $(i+1);
         }
         procs++
       }
       END {
         printf "bots joined %d seated %d moves %d; pose delay p50 %.1f ms (mean of processes), worst process p99 %.1f ms; players seen across sub-scenes %d; received %.0f bytes payload per client per second, %.1f poses per client per second\n", j, s, moves, (k ? m / k : 0), worst, cross, (procs ? bytes / procs : 0), (procs ? rate / procs : 0)
         if (entries > 0)
           printf "poses delivered %d of %d queued by the server: %.2f %%; bytes per pose, all traffic to the bots: %.2f with the transport headers, %.2f with UDP/IP too\n", entries, queued, (queued ? 100 * entries / queued : 0), wire / entries, (wire + 28 * dgrams) / entries
       }' \
      $(ls "$work"/bots.* | grep -v '\.err$')
  rm -f "$work"/bots.*
done

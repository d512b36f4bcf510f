#!/usr/bin/env bash
# Several instances through the registry: a Redis of the run's own, N world-servers started by
# scripts/world-instances.sh (each pinned to a core of its own, capacity C), bots in groups of
# 100 sent to the instances the registry lists, each group to the one with the most room left.
# Then one instance is killed with -9 halfway through the walk: it must leave the registry
# within its expiry while the others go on. Prints each instance's figures and the registry.
#
#   bench/net/instances.sh [--build DIR] [--instances N] [--bots-per-instance B] [--walk S] [--expiry S]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build; instances=4; per=500; walk=15; expiry=2
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --instances) instances=$2; shift 2 ;;
    --bots-per-instance) per=$2; shift 2 ;;
    --walk) walk=$2; shift 2 ;;
    --expiry) expiry=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
work=$(mktemp -d)
redis-server --port 0 --unixsocket "$work/redis.sock" --save "" --appendonly no --dir "$work" --logfile "$work/redis.log" &
redis=$!
trap 'scripts/world-instances.sh stop --state "$work/state" >/dev/null 2>&1 || true; kill $redis 2>/dev/null || true; kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -S "$work/redis.sock" ] && break; sleep 0.1; done
registry="unix:$work/redis.sock"
keys=$("$build/bin/world-server" --new-ticket-keys)
export SCHOOL_TICKET_PUBLIC_KEY=$(echo "$keys" | awk '/^public/{print $2}')
export SCHOOL_TICKET_SECRET_KEY=$(echo "$keys" | awk '/^secret/{print $2}')
echo "load average before $(cut -d' ' -f1-3 /proc/loadavg)"
scripts/world-instances.sh start "$instances" --build "$build" --registry "$registry" --capacity "$per" --state "$work/state" \
  -- --registry-expiry "$expiry" --stats --warmup 2 --expect "$per" >/dev/null
for i in $(seq 1 "$instances"); do taskset -pc "$(( i - 1 ))" "$(cat "$work/state/school-$i.pid")" >/dev/null; done
sleep 1
rc() { redis-cli -s "$work/redis.sock" "$@"; }
# The registry's players figure lags by a refresh: the script counts what it sent itself.
declare -A sent
first=0; total=$(( instances * per ))
while [ $first -lt $total ]; do
  best=""; room=-1
  for name in $(rc smembers school:world:instances); do
    [ "$(rc hget "school:world:instance:$name" draining)" = 0 ] || continue
    left=$(( $(rc hget "school:world:instance:$name" capacity) - ${sent[$name]:-0} ))
    [ $left -gt $room ] && { room=$left; best=$name; }
  done
  [ -n "$best" ] && [ $room -gt 0 ] || { echo "no instance with room for bot $first"; break; }
  address=$(rc hget "school:world:instance:$best" address)
  taskset -c "$instances-$(( $(nproc) - 1 ))" "$build/bin/school-client" bots --server "$address" --server-name "$best" \
    --count 100 --first "$first" --seconds "$walk" --join-seconds 30 >"$work/bots.$best.$first" 2>&1 &
  sent[$best]=$(( ${sent[$best]:-0} + 100 ))
  first=$(( first + 100 ))
done
# Halfway through the walk the last instance dies without a word.
sleep $(( walk / 2 + 8 ))
victim=school-$instances
kill -9 "$(cat "$work/state/$victim.pid")"; rm -f "$work/state/$victim.pid"
echo "killed $victim with -9; registry: $(rc smembers school:world:instances | tr '\n' ' ')"
sleep "$(awk -v e="$expiry" 'BEGIN { print e + 0.5 }')"
alive=""; for name in $(rc smembers school:world:instances); do [ "$(rc exists "school:world:instance:$name")" = 1 ] && alive="$alive $name"; done
echo "after its expiry ($expiry s) the registry lists:$alive"
wait $(jobs -p | grep -v "^$redis$") 2>/dev/null || true
scripts/world-instances.sh stop --state "$work/state" >/dev/null; sleep 1
echo "load average after $(cut -d' ' -f1-3 /proc/loadavg)"
for i in $(seq 1 "$instances"); do
  echo "== school-$i"
  grep -E "server processor|slowest" "$work/state/school-$i.log" || echo "(no figures: killed)"
  awk '/bots joined/ { for (i = 1; i <= NF; i++) { if ($i == "joined") j += $(i+1); if ($i == "p99") { v = $(i+1) + 0; if (v > w) w = v } } }
       END { printf "bots joined %d; worst process pose delay p99 %.1f ms\n", j, w }' "$work"/bots.school-$i.* 2>/dev/null
done

#!/usr/bin/env bash
# Several copies of the school on this machine, each a world-server that registers itself in
# the instance registry (Redis) under the name school-I and takes up to --capacity players.
#
#   scripts/world-instances.sh start COUNT [--build DIR] [--base-port P] [--capacity N]
#                                          [--registry URL] [--host HOST] [--state DIR] [-- EXTRA...]
#   scripts/world-instances.sh stop [--state DIR]
#   scripts/world-instances.sh drain I [--state DIR]      (instance I takes nobody new)
#
# The registry defaults to $SCHOOL_REDIS_URL (what `./run stores start` writes); the ticket
# key to $SCHOOL_TICKET_PUBLIC_KEY. Each instance's output goes to STATE/school-I.log.
set -euo pipefail
cd "$(dirname "$0")/.."

command=${1:-}; shift || true
build=build; base_port=7800; capacity=500; registry=${SCHOOL_REDIS_URL:-}; host=127.0.0.1
state=${SCHOOL_INSTANCES_DIR:-$PWD/build/world-instances}
count=0; which=0; extra=()
case $command in
  start) count=${1:?how many instances}; shift ;;
  drain) which=${1:?which instance}; shift ;;
  stop) ;;
  *) sed -n '2,13p' "$0" >&2; exit 2 ;;
esac
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --base-port) base_port=$2; shift 2 ;;
    --capacity) capacity=$2; shift 2 ;;
    --registry) registry=$2; shift 2 ;;
    --host) host=$2; shift 2 ;;
    --state) state=$2; shift 2 ;;
    --) shift; extra=("$@"); break ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

case $command in
  start)
    [ -n "$registry" ] || { echo "no registry: --registry URL or SCHOOL_REDIS_URL (./run stores start)" >&2; exit 1; }
    [ -x "$build/bin/world-server" ] || { echo "build world-server first" >&2; exit 1; }
    mkdir -p "$state"
    for i in $(seq 1 "$count"); do
      port=$(( base_port + i ))
      "$build/bin/world-server" --port "$port" --name "school-$i" --address "$host:$port" --registry "$registry" \
        --capacity "$capacity" --max-clients "$(( capacity + 100 ))" ${extra[@]+"${extra[@]}"} \
        >"$state/school-$i.log" 2>&1 &
      echo $! >"$state/school-$i.pid"
      echo "school-$i on $host:$port (pid $!)"
    done ;;
  drain)
    kill -USR1 "$(cat "$state/school-$which.pid")" ;;
  stop)
    for pidfile in "$state"/school-*.pid; do
      [ -f "$pidfile" ] || continue
      kill "$(cat "$pidfile")" 2>/dev/null || true
      rm -f "$pidfile"
    done ;;
esac

#!/usr/bin/env bash
# The module demonstration's inside (scripts/run-demo.sh --module runs it in
# a private network namespace of its own, `unshare -rn`): loopback up, the
# simulated Ostrabox module on 127.0.0.1 (Modbus/TCP on 502, its web server
# with the logger file on 80), then Kolvdesk with the given settings folder.
set -euo pipefail
cd "$(dirname "$0")/.."
demo_home=$1
shift
ip link set lo up

log="$demo_home/module-simulator.log"
/usr/bin/python3 tools/kolvsim --ostrabox 502 --http-port 80 > "$log" 2>&1 &
sim=$!
trap 'kill "$sim" 2> /dev/null || true' EXIT
for _ in $(seq 1 100); do
  grep -q '^READY' "$log" 2> /dev/null && break
  if ! kill -0 "$sim" 2> /dev/null; then
    echo "run-demo: the module simulator did not start:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.1
done

KOLVDESK_HOME="$demo_home" build/kolvdesk "$@"

#!/usr/bin/env bash
# Builds Kolvdesk and starts it beside the bundled device simulator: a
# simulated gateway on 127.0.0.1:1502 with Kolv meters at units 1 and 2.
# The demonstration keeps its own settings folder, so your own settings
# ($KOLVDESK_HOME, default ~/.config/kolvdesk) are not touched.
# KOLVDESK_DEMO_PORT chooses another port when 1502 is taken.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja > /dev/null
cmake --build build

demo_home="${KOLVDESK_DEMO_HOME:-$HOME/.config/kolvdesk-demo}"
mkdir -p "$demo_home"
for f in tools/demo/home/*.ini; do
  [ -e "$demo_home/$(basename "$f")" ] || cp "$f" "$demo_home/"
done

port="${KOLVDESK_DEMO_PORT:-1502}"
case "$port" in
  ''|*[!0-9]*) echo "run-demo: KOLVDESK_DEMO_PORT must be a port number" >&2; exit 1 ;;
esac
# The gateway's port in the demonstration's settings follows the simulator.
sed -i "s/^TCPPort = .*/TCPPort = $port/" "$demo_home/KolvTCP.ini"

log="$demo_home/simulator.log"
tools/demo/run-sim.sh "$port" > "$log" 2>&1 &
sim=$!
trap 'kill "$sim" 2> /dev/null || true' EXIT
for _ in $(seq 1 100); do
  grep -q '^READY' "$log" 2> /dev/null && break
  if ! kill -0 "$sim" 2> /dev/null; then
    echo "run-demo: the device simulator did not start:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.1
done

KOLVDESK_HOME="$demo_home" build/kolvdesk "$@"

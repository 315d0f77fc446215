#!/usr/bin/env bash
# Builds Kolvdesk and starts it beside the bundled device simulator: a
# simulated gateway on 127.0.0.1:1502 with Kolv meters at units 1 and 2, and
# a simulated RS-485 bus on COM1 (a pseudo-terminal) with meters at 5 and 17.
# The demonstration keeps its own settings folder, so your own settings
# ($KOLVDESK_HOME, default ~/.config/kolvdesk) are not touched.
# KOLVDESK_DEMO_PORT chooses another port when 1502 is taken.
# --module: instead a simulated Ostrabox module at 127.0.0.1 (Modbus/TCP on
# 502, its logger file over HTTP on 80), in a private network namespace of
# its own, with settings of its own (link type Ostrabox).
#
# KOLVDESK_DEMO_PRIVNET=1 runs all of it inside a private network of its own
# (tools/privnet.sh), so the gateway scan of Settings > Interface stays off
# the real network, with one more simulated gateway on the device side
# (10.77.0.2, MAC 02-00-00-00-00-02, password "tulka") that the scan finds,
# and two simulated Ostrabox modules there (10.77.0.3 and 10.77.0.4) that the
# module scan finds.
set -euo pipefail
cd "$(dirname "$0")/.."
module=0
if [ "${1:-}" = "--module" ]; then
  module=1
  shift
fi

if [ -z "${KV_PRIVNET:-}" ]; then
  bash scripts/setup.sh
  cmake -S . -B build -G Ninja > /dev/null
  cmake --build build
  if [ "${KOLVDESK_DEMO_PRIVNET:-}" = 1 ]; then
    exec tools/privnet.sh -- bash scripts/run-demo.sh "$@"
  fi
fi

if [ "$module" = 1 ]; then
  demo_home="${KOLVDESK_DEMO_HOME:-$HOME/.config/kolvdesk-demo-module}"
  mkdir -p "$demo_home"
  [ -e "$demo_home/Kolv.ini" ] || printf '[Interface]\r\nCOMType = 3\r\nDevAddr = 1\r\n' > "$demo_home/Kolv.ini"
  [ -e "$demo_home/KolvDEV.ini" ] || printf '%s\r\n' '[Ostrabox]' 'OstraIx = 0' '' '[Device0]' \
    'MAC = "00-0e-8c-01-02-03"' 'IP = "127.0.0.1"' 'Gateway = "127.0.0.1"' 'SubMask = "255.0.0.0"' \
    'DHCP = "0"' 'Name = "Demo module"' > "$demo_home/KolvDEV.ini"
  exec unshare -rn bash scripts/demo-module.sh "$demo_home" "$@"
fi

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

# Waits for the READY line of a simulator (log file, process id, what it is).
wait_ready() {
  for _ in $(seq 1 100); do
    grep -q '^READY' "$1" 2> /dev/null && return 0
    if ! kill -0 "$2" 2> /dev/null; then
      echo "run-demo: the $3 did not start:" >&2
      cat "$1" >&2
      exit 1
    fi
    sleep 0.1
  done
}

log="$demo_home/simulator.log"
tools/demo/run-sim.sh "$port" > "$log" 2>&1 &
sim=$!
trap 'kill "$sim" 2> /dev/null || true' EXIT
wait_ready "$log" "$sim" "device simulator"

# The RS-485 bus: COM1 is the simulator's pseudo-terminal.
bus_log="$demo_home/bus-simulator.log"
/usr/bin/python3 tools/kolvsim --rtu --unit 5 --unit 17 --baud 9600 --pace > "$bus_log" 2>&1 &
bus=$!
trap 'kill "$sim" "$bus" 2> /dev/null || true' EXIT
wait_ready "$bus_log" "$bus" "RS-485 bus simulator"
com1=$(sed -n 's/^READY rtu \([^ ]*\) .*/\1/p' "$bus_log")

# Inside the private network: a gateway the scan finds, on the device side.
if [ -n "${KV_PRIVNET:-}" ]; then
  gw_log="$demo_home/device-side-gateway.log"
  nsenter -t "$KV_DEVNS_PID" -n /usr/bin/python3 tools/kolvsim --tcp "$port" --host 10.77.0.2 --udp \
    --mac 02-00-00-00-00-02 --hostname kolvgw --unit 1 --unit 3:basic > "$gw_log" 2>&1 &
  gw=$!
  trap 'kill "$sim" "$bus" "$gw" 2> /dev/null || true' EXIT
  wait_ready "$gw_log" "$gw" "device-side gateway"
  # Two Ostrabox modules the module scan finds, each with a meter on its IP:502.
  mod_log="$demo_home/device-side-modules.log"
  nsenter -t "$KV_DEVNS_PID" -n /usr/bin/python3 tools/kolvsim --ostrabox 502 --unit 1 \
    --module "mac=02A9C4E60001,ip=10.77.0.3,mask=255.255.255.0,gw=10.77.0.1,dhcp=00,name=Demo module A" \
    --module "mac=02A9C4E60002,ip=10.77.0.4,mask=255.255.255.0,gw=10.77.0.1,dhcp=00,name=Demo module B" \
    > "$mod_log" 2>&1 &
  mods=$!
  trap 'kill "$sim" "$bus" "$gw" "$mods" 2> /dev/null || true' EXIT
  wait_ready "$mod_log" "$mods" "device-side modules"
fi

KOLVDESK_HOME="$demo_home" KOLVDESK_COM1="$com1" build/kolvdesk "$@"

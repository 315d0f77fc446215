#!/bin/sh
# A simulated gateway on 127.0.0.1:1502 with an extended Kolv meter at unit 1
# (four-wire network, 400 V, 5 A) and a basic one at unit 2, in the
# foreground. Stop it with Ctrl-C.
#   tools/demo/run-sim.sh [PORT] [more simulator options...]
here=$(cd "$(dirname "$0")" && pwd)
port=${1:-1502}
[ $# -gt 0 ] && shift
exec /usr/bin/python3 "$here/../kolvsim" --config "$here/demo-meters.json" --tcp "$port" "$@"

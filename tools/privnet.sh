#!/bin/bash
# Runs a command inside a private network of its own, never on the
# machine's network:
#
#   tools/privnet.sh -- COMMAND [ARGS...]     run COMMAND on the program side
#   tools/privnet.sh --check                  exit 0 only inside such a network
#
# Program side (where COMMAND runs): a new network namespace (unshare -rn:
# works for an ordinary user and for root), lo up, veth end kvpc 10.77.0.1/24
# and the limited broadcast 255.255.255.255 routed to it.
# Device side: a second namespace held by a sleeping process, veth end kvdev
# with 10.77.0.2 .. 10.77.0.9/24 and the same route. Two sides, because both
# the program (a gateway's configuration) and the simulated gateways bind UDP
# port 3250. COMMAND starts peers there with
#
#   nsenter -t "$KV_DEVNS_PID" -n PROGRAM ...
#
# Exported to COMMAND: KV_PRIVNET=1, KV_DEVNS_PID, KV_PC_IP=10.77.0.1,
# KV_DEV_IP=10.77.0.2. COMMAND's exit status is the script's.
#
# Guard: a namespace counts as private only while /proc/net/dev lists lo and
# kv* interfaces alone (an ordinary user cannot compare /proc/1/ns/net, and
# /sys/class/net shows the host's links); nothing here or in the tests that
# use it broadcasts elsewhere.
set -euo pipefail

private_only() {
    local names
    names=$(awk -F: 'NR > 2 { gsub(/ /, "", $1); print $1 }' /proc/net/dev)
    for n in $names; do
        case "$n" in lo|kv*) ;; *) return 1 ;; esac
    done
    return 0
}

if [ "${1:-}" = "--check" ]; then
    private_only
    exit $?
fi
[ "${1:-}" = "--" ] && shift
if [ $# -eq 0 ]; then
    echo "usage: $0 -- COMMAND [ARGS...] | --check" >&2
    exit 2
fi

if [ "${KV_PRIVNET_STAGE:-}" != inner ]; then
    export KV_PRIVNET_STAGE=inner
    exec unshare -rn "$0" -- "$@"
fi
unset KV_PRIVNET_STAGE

if ! private_only; then
    echo "privnet: not in a fresh network namespace; refusing" >&2
    exit 3
fi
ip link set lo up

# The device side: a process in a nested namespace of its own.
unshare -n sleep infinity &
holder=$!
trap 'kill "$holder" 2>/dev/null || true' EXIT
own=$(readlink /proc/$$/ns/net)
for _ in $(seq 200); do
    ns=$(readlink "/proc/$holder/ns/net" 2>/dev/null || true)
    [ -n "$ns" ] && [ "$ns" != "$own" ] && break
    sleep 0.01
done
if [ "$(readlink "/proc/$holder/ns/net")" = "$own" ]; then
    echo "privnet: device side did not start" >&2
    exit 3
fi

ip link add kvpc type veth peer name kvdev netns "$holder"
ip addr add 10.77.0.1/24 dev kvpc
ip link set kvpc up
ip route add 255.255.255.255/32 dev kvpc
nsenter -t "$holder" -n sh -e -c '
    ip link set lo up
    for i in 2 3 4 5 6 7 8 9; do ip addr add 10.77.0.$i/24 dev kvdev; done
    ip link set kvdev up
    ip route add 255.255.255.255/32 dev kvdev'
# Until the link carries (the veth pair comes up within milliseconds).
for _ in $(seq 200); do
    ip link show kvpc | grep -q LOWER_UP && break
    sleep 0.01
done
if ! private_only; then
    echo "privnet: unexpected interfaces; refusing" >&2
    exit 3
fi

export KV_PRIVNET=1 KV_DEVNS_PID="$holder" KV_PC_IP=10.77.0.1 KV_DEV_IP=10.77.0.2
set +e
"$@"
rc=$?
exit $rc

#!/bin/sh
# Runs a command in a private network namespace of its own that has only the
# loopback interface, with broadcasts routed to it: the interface page on a
# gateway or module link scans the network by broadcast as it opens.
exec unshare -rn sh -c 'ip link set lo up && ip route add 255.255.255.255/32 dev lo src 127.0.0.1 && exec "$@"' sh "$@"

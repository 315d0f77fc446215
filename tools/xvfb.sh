#!/bin/bash
# Runs a command against an X server of its own:
#
#   tools/xvfb.sh [-s "SERVER ARGS"] [--] COMMAND [ARGS...]
#
# The server (Xvfb, default "-screen 0 1280x1024x24") picks a free display
# number itself and reports it on a pipe once it accepts connections
# (-displayfd), so commands started in parallel never share a number or
# reach each other's server, as they can when each picks a number from the
# lock files in /tmp (xvfb-run -a). COMMAND gets DISPLAY and XAUTHORITY (a
# cookie of its own); its exit status is the script's. The server ends with
# the script.
set -u

server_args="-screen 0 1280x1024x24"
if [ "${1:-}" = "-s" ] && [ $# -ge 2 ]; then
    server_args=$2
    shift 2
fi
[ "${1:-}" = "--" ] && shift
if [ $# -eq 0 ]; then
    echo "usage: $0 [-s \"SERVER ARGS\"] [--] COMMAND [ARGS...]" >&2
    exit 2
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/kolv-xvfb.XXXXXX") || exit 1
server=
command=
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$dir"
}
trap cleanup EXIT
# A signal (a test's time-out) ends the command, then the server.
stop() {
    [ -n "$command" ] && kill -TERM "$command" 2>/dev/null
    exit 143
}
trap stop TERM INT HUP

auth=$dir/Xauthority
cookie=$(mcookie)
# The server takes the cookies of its file whatever display they name; the
# command's entry for the real number follows once the server has told it.
xauth -q -f "$auth" add :0 . "$cookie" 2>/dev/null
mkfifo "$dir/display"
# shellcheck disable=SC2086  # the server's arguments are separate words
Xvfb -displayfd 3 -nolisten tcp -auth "$auth" $server_args 3>"$dir/display" 2>"$dir/server.log" &
server=$!
display=
read -r -t 60 display <"$dir/display"
if [ -z "$display" ]; then
    echo "xvfb.sh: the X server did not start:" >&2
    cat "$dir/server.log" >&2
    exit 1
fi
xauth -q -f "$auth" add ":$display" . "$cookie" 2>/dev/null

# In the background, so a signal is handled at once, not after the command.
DISPLAY=:$display XAUTHORITY=$auth "$@" &
command=$!
wait "$command"
status=$?
command=
exit $status

#!/bin/sh
# Plays the echo pair once on the given port and checks the lines both programs print: the listener
# waits, receives the client's text, echoes it and is gone, so a second client finds no listener.
#
#     check-echo-pair.sh SERVER CLIENT PORT
set -u
server=$1
client=$2
port=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The listener's key wait ends at once on an empty input.
"$server" --port "$port" < /dev/null > "$work/server.txt" 2>&1 &
listener=$!
# The client must not start before the listener listens; a bounded wait, not a measurement.
tries=0
until grep -q "Waiting for a connection..." "$work/server.txt"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ]; then
        echo "the listener did not start:"; cat "$work/server.txt"; kill "$listener"; exit 1
    fi
    sleep 0.1
done
"$client" --port "$port" > "$work/client.txt" 2>&1
wait "$listener"
"$client" --port "$port" > "$work/second.txt" 2>&1

failed=0
expect() {
    if ! grep -qF -- "$2" "$work/$1"; then
        echo "missing in $1: $2"; failed=1
    fi
}
expect server.txt "Waiting for a connection..."
expect server.txt "Text received : This is a test<EOF>"
expect server.txt " Press any key to continue..."
expect client.txt "Socket connected to "
expect client.txt "Echoed test = This is a test<EOF>"
expect second.txt "SocketException : "
if [ "$failed" -ne 0 ]; then
    for file in server.txt client.txt second.txt; do echo "== $file"; cat "$work/$file"; done
    exit 1
fi
echo "echo pair: every line printed"

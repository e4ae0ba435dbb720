#!/bin/sh
# Runs a command with the openbox window manager on the current X display:
# starts openbox (its configuration and cache in a private folder), waits
# until it manages the screen, runs the command and stops openbox again.
# The command's exit status is the script's; 2 when openbox did not start.
set -u
state=$(mktemp -d)
XDG_CONFIG_HOME="$state" XDG_CACHE_HOME="$state" \
  openbox --sm-disable --startup "touch $state/ready" >"$state/log" 2>&1 &
wm=$!
tries=0
while [ ! -e "$state/ready" ] && [ "$tries" -lt 100 ]; do
  sleep 0.1
  tries=$((tries + 1))
done
if [ ! -e "$state/ready" ]; then
  echo "openbox did not start:" >&2
  cat "$state/log" >&2
  kill "$wm" 2>/dev/null
  rm -rf "$state"
  exit 2
fi
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
rm -rf "$state"
exit "$status"

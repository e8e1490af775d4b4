#!/usr/bin/env bash
# Runs the end-to-end tests that handle the program's secrets (the OBS password against a
# real OBS, the scene-link key and the passwords in a real keyring) with every lk.* debug
# line turned on, and fails when a secret appears anywhere in what they print, or when the
# program's own log lines are missing (a check of an empty log would prove nothing).
#
#   tools/secret-free-logs.sh OBS_TEST LINK_KEY_TEST KEYRING_TEST
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [ $# -ne 3 ]; then
    echo "usage: $0 OBS_TEST LINK_KEY_TEST KEYRING_TEST" >&2
    exit 2
fi
logs=$(mktemp -d "${TMPDIR:-/tmp}/lk-logs.XXXXXX")
trap 'rm -rf "$logs"' EXIT
export QT_LOGGING_RULES='lk.*.debug=true'
export QT_MESSAGE_PATTERN='%{category}: %{message}'

run() {
    local name=$1
    shift
    if ! "$@" >"$logs/$name" 2>&1; then
        cat "$logs/$name"
        echo "secret-free-logs: the $name run failed" >&2
        exit 1
    fi
}
run obs "$here/keyring-session.sh" "$here/obs-session.sh" --password "ci pässword" "$1"
run link-key "$here/keyring-session.sh" "$2"
run keyring "$here/keyring-session.sh" "$3"

status=0
secret() {
    local name=$1 what=$2
    shift 2
    if grep -q "$@" "$logs/$name"; then
        echo "secret-free-logs: the $name run printed $what:" >&2
        grep -n "$@" "$logs/$name" | sed 's/^/    /' >&2
        status=1
    fi
}
# The server's password and the wrong one the test types in first.
secret obs "the OBS password" -F -e "ci pässword" -e "not the password"
# The key is random: nothing shaped like it (32 hex digits), nor the old key it moves.
secret link-key "a link key" -i -E -e '[0-9a-f]{32}' -e 'old0key'
secret keyring "a stored password" -F -e "pässwörd" -e "spaced out" -e "a\"b'c\\d;e"

lines() {
    local name=$1 category=$2
    # Qt Test prints them as "QWARN  : Test::case() lk.obs: …".
    if ! grep -q "$category: " "$logs/$name"; then
        echo "secret-free-logs: the $name run printed no $category line" >&2
        status=1
    fi
}
lines obs lk.obs
lines link-key lk.scenes
[ $status -eq 0 ] && echo "secret-free-logs: $(cat "$logs"/* | grep -c 'lk\.[a-z]*: ') lines, no secret"
exit $status

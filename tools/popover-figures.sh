#!/usr/bin/env bash
# Figures of the tray popover on a real X server (Xvfb + trayer) and a real PipeWire session,
# with players playing, beside pavucontrol-qt when it is installed:
#   click to first frame (first open and warm), CPU with the popover closed and open, RSS and
#   PSS after one open.
#   tools/popover-figures.sh BIN_DIR        (a release build's bin folder)
# "Click to first frame" is the program's own clock from the tray click it receives to the
# popover's next swapped frame (logged under lk.ui.debug); CPU is utime+stime from /proc over
# a 20 s window, as a percentage of one core.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" != --inside ]; then
    bin=$(cd "${1:?usage: $0 BIN_DIR}" && pwd)
    # The PipeWire session clears DISPLAY, so the X server goes inside it.
    exec bash "$here/pipewire-session.sh" bash "$here/xvfb-session.sh" bash "$0" --inside "$bin"
fi
bin=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/lk-figures.XXXXXX")
pids=()
stop_all() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap stop_all EXIT
window=${WINDOW_SECONDS:-20}
tick=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Percent of one core that PID used over the measuring window.
cpu_percent() {
    local a b
    a=$(cpu_ticks "$1"); sleep "$window"; b=$(cpu_ticks "$1")
    awk -v d=$((b - a)) -v t="$tick" -v s="$window" 'BEGIN { printf "%.2f", 100 * d / t / s }'
    printf ' %% of a core (machine load %s)' "$(cut -d' ' -f1 /proc/loadavg)"
}
memory() {
    local rss pss
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$1/status")
    pss=$(awk '/^Pss:/ {print $2}' "/proc/$1/smaps_rollup")
    awk -v r="$rss" -v p="$pss" 'BEGIN { printf "RSS %.1f MiB, PSS %.1f MiB", r / 1024, p / 1024 }'
}
players=0
add_players() {
    local i
    for ((i = 0; i < $1; i++)); do
        players=$((players + 1))
        # Each player under its own name, so each is an app of its own.
        cp "$(command -v paplay)" "$work/player$players"
        "$work/player$players" "$work/tone.wav" &
        pids+=($!)
    done
    sleep 2
}

sox -q -n -r 48000 -c 2 "$work/tone.wav" synth 900 sine 440 vol 0.3
trayer --edge top --align right --widthtype request --height 32 >/dev/null 2>&1 &
pids+=($!)
sleep 1

# The welcome was finished before: only the tray icon shows at start.
config=${XDG_CONFIG_HOME:-$HOME/.config}/larkspindle
mkdir -p "$config"
echo '{"didShowWelcome": true}' >"$config/defaults.json"
add_players 3
launched=$(date +%s.%N)
QT_LOGGING_RULES="lk.ui.debug=true" ASAN_OPTIONS=detect_leaks=0 "$bin/larkspindle" \
    >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
icon=""
for _ in $(seq 100); do
    # At start the tray icon is the program's only window.
    icon=$(xdotool search --onlyvisible --classname '^larkspindle$' 2>/dev/null | head -1) || true
    [ -n "$icon" ] && break
    sleep 0.1
done
[ -n "$icon" ] || { echo "no tray icon"; cat "$work/app.log"; exit 1; }
shown=$(date +%s.%N)
sleep 5
clicks=()
click() {
    clicks+=("$(date +%s%3N)")
    xdotool mousemove --window "$icon" 5 5 click 1
    sleep 0.6
}
# Per open: the program's time from the open to its frame, and the wall time from the click.
opened() { grep -o 'first frame [0-9.]* ms' "$work/app.log" | awk '{print $3}'; }
from_click() {
    local frames i=0 c f out=""
    mapfile -t frames < <(grep -o 'at [0-9]* ms' "$work/app.log" | awk '{print $2}')
    for f in "${frames[@]}"; do
        # The latest click sent before this frame.
        for c in "${clicks[@]}"; do [ "$c" -le "$f" ] && i=$c; done
        out+="$((f - i)) "
    done
    echo "$out"
}

echo "== Larkspindle ($players players playing)"
echo "tray icon mapped $(awk -v a="$launched" -v b="$shown" 'BEGIN { printf "%.2f", b - a }') s after launch"
[ -z "$(xdotool search --onlyvisible --name '^Welcome to Larkspindle$' 2>/dev/null)" ] ||
    { echo "the Welcome window is showing"; exit 1; }
echo "CPU, popover never opened: $(cpu_percent $app)"
echo "before any open: $(memory $app)"
click
echo "click to first frame, first open: $(opened | tail -1) ms"
echo "after one open: $(memory $app)"
echo "CPU, popover open: $(cpu_percent $app)"
for _ in 1 2 3 4 5 6; do click; click; done
echo "click to first frame, warm opens: $(opened | tail -n +2 | tr '\n' ' ')ms"
echo "wall time from the xdotool click to each open's first frame: $(from_click)ms"
# Opens that follow an Escape, which closes the popover from the keyboard.
for _ in 1 2 3; do
    xdotool key Escape
    sleep 0.6
    click
done
echo "click to first frame after an Escape: $(opened | tail -n 3 | tr '\n' ' ')ms"
xdotool key Escape
sleep 0.6
echo "CPU, popover closed again: $(cpu_percent $app)"

add_players 2
echo "== $players players playing"
click
echo "Larkspindle, popover open: $(cpu_percent $app); $(memory $app)"
click
echo "Larkspindle, popover closed: $(cpu_percent $app)"

if command -v pavucontrol-qt >/dev/null; then
    start=$(date +%s.%N)
    pavucontrol-qt >/dev/null 2>&1 &
    pavu=$!
    pids+=($pavu)
    xdotool search --sync --onlyvisible --classname 'pavucontrol-qt' >/dev/null
    mapped=$(date +%s.%N)
    echo "pavucontrol-qt: window mapped $(awk -v a="$start" -v b="$mapped" 'BEGIN { printf "%.2f", b - a }') s after launch"
    sleep 3
    echo "pavucontrol-qt: $(cpu_percent $pavu); $(memory $pavu)"
fi

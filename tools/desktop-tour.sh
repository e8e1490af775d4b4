#!/usr/bin/env bash
# A user's tour of the real program on a private headless desktop: PipeWire with a virtual
# sink, a session bus with an unlocked keyring, Xvfb with an XEmbed tray host, and a fresh HOME.
# It clicks what a user clicks (xdotool), hears what the speakers play (a recorder on their
# monitor) and leaves a screenshot of every step in build/tour/.
#
#   tools/desktop-tour.sh BIN_DIR
#
# Steps: the Welcome window at first start, finished with Return; the tray icon opens and
# closes the popover beside it; a tone player is muted, unmuted and lowered to 40 % from the
# popover, measured on the speakers; the tray menu opens Settings, whose General, Scenes and
# About panes are shown with the tabs staying under the pointer; over Settings the icon opens
# the popover and so does the menu's Open Larkspindle; Quit in the popover ends the program
# and the player is heard in full again. Then without a tray: the popover opens as a window at start, and a second launch
# opens it again after it was closed. Exits 1 when any check failed.
set -uo pipefail
cd "$(dirname "$0")/.."

if [ -z "${LK_TOUR_INSIDE:-}" ]; then
    bin=$(realpath "${1:?usage: $0 BIN_DIR}")
    out=$PWD/build/tour
    rm -rf "$out"
    mkdir -p "$out"
    export LK_TOUR_INSIDE=1 LK_TOUR_BIN=$bin LK_TOUR_OUT=$out
    # llvmpipe draws the scene graph as a desktop's GPU would; the session scripts give each
    # service its own temp folders, and the X session the fresh HOME the program starts in.
    export QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1
    # Under a sanitizer build, the GL driver keeps a few blocks to the end; they are not ours.
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
    unset QT_QUICK_CONTROLS_STYLE
    exec bash tools/pipewire-session.sh bash tools/keyring-session.sh \
        bash tools/xvfb-session.sh bash "$0"
fi

. tools/session-lib.sh
bin=$LK_TOUR_BIN
out=$LK_TOUR_OUT
work=$LK_X_SESSION_DIR
program=$bin/larkspindle
failures=0
pids=()

stop_all() {
    local p
    for p in "${pids[@]}"; do
        lk_stop TERM 100 "$p"
    done
}
trap stop_all EXIT

say() { printf '%s\n' "$*"; }
check() {
    # check DESCRIPTION COMMAND...: one line per check, PASS or FAIL.
    local what=$1
    shift
    if "$@"; then
        say "PASS  $what"
    else
        say "FAIL  $what"
        failures=$((failures + 1))
    fi
}
# The first frames of a window take a moment under a software renderer: a picture waits
# until the window shows more than a blank fill.
painted() {
    local colours
    colours=$(import -window "$1" png:- 2>/dev/null | identify -format '%k' - 2>/dev/null)
    [ "${colours:-0}" -gt 2 ]
}
# Xvfb leaves a closed window's pixels on the bare root: clear it, so a picture shows only what
# is on the screen now.
clear_root() {
    python3 -c '
import ctypes
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
d = ctypes.c_void_p(x.XOpenDisplay(None))
root = ctypes.c_ulong(x.XDefaultRootWindow(d))
x.XSetWindowBackground(d, root, ctypes.c_ulong(0))
x.XClearWindow(d, root)
x.XCloseDisplay(d)'
}
shot() {
    local w
    clear_root
    for w in $(xdotool search --onlyvisible --name '^(Larkspindle|Welcome to).*' 2>/dev/null); do
        wait_for 30 painted "$w"
    done
    import -window root "$out/$1.png" && say "      picture build/tour/$1.png"
}
# Polls COMMAND every 20 ms for at most TENTHS tenths of a second.
wait_for() {
    local tenths=$1 i
    shift
    for ((i = 0; i < tenths * 5; i++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.02
    done
    return 1
}
now_ms() { date +%s%3N; }

# The visible top-level window whose title is exactly TITLE (and, if given, WIDTH wide).
window_titled() {
    local title=$1 width=${2:-} w
    for w in $(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null); do
        if [ -z "$width" ] || [ "$(geometry "$w" WIDTH)" = "$width" ]; then
            echo "$w"
            return 0
        fi
    done
    return 1
}
# geometry WINDOW FIELD: X, Y, WIDTH or HEIGHT of the window on the screen.
geometry() {
    xdotool getwindowgeometry --shell "$1" 2>/dev/null | sed -n "s/^$2=//p"
}
popover() { window_titled Larkspindle 360; }
no_popover() { ! popover; }
settings() { window_titled "Larkspindle - Settings"; }
# The tray icon's menu, while it is open: the program's visible override-redirect window that
# is neither the icon nor the popover. (A menu has no WM_NAME, only _NET_WM_NAME, so a search
# by name misses it.)
tray_menu() {
    local w width
    for w in $(xdotool search --onlyvisible --classname '^larkspindle$' 2>/dev/null); do
        width=$(geometry "$w" WIDTH)
        [ "$width" -gt 64 ] && [ "$width" != 360 ] &&
            xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' &&
            echo "$w" && return 0
    done
    return 1
}
menu_entry() {
    local w
    w=$(tray_menu) || return 1
    # Entries are 22 px apart, the last one below a separator.
    local y=$((10 + ($1 - 1) * 22))
    [ "$1" -eq 3 ] && y=56
    xdotool mousemove $(($(geometry "$w" X) + 40)) $(($(geometry "$w" Y) + y)) click 1
}
# The icon's window, as the tray host embedded it: the program's only window of tray size (its
# other windows share its class).
tray_icon() {
    local w
    for w in $(xdotool search --onlyvisible --classname '^larkspindle$' 2>/dev/null); do
        [ "$(geometry "$w" WIDTH)" -le 64 ] && [ "$(geometry "$w" HEIGHT)" -le 64 ] &&
            echo "$w" && return 0
    done
    return 1
}
click_icon() { xdotool mousemove --window "$(tray_icon)" 5 5 click "${1:-1}"; }
# Clicks at X,Y inside the popover window.
click_popover() {
    local w
    w=$(popover) || return 1
    xdotool mousemove $(($(geometry "$w" X) + $1)) $(($(geometry "$w" Y) + $2)) click 1
}

# The program's own view of the tone player, through its command line.
player_field() {
    "$program" list --json 2>/dev/null | python3 -c '
import json, sys
rows = [r for r in json.load(sys.stdin) if r.get("name") == "Tone Player"]
print(json.dumps(rows[0].get(sys.argv[1])) if rows else "")' "$1"
}
player_is() { [ "$(player_field "$1")" = "$2" ]; }

# RMS level of what the speakers play, over half a second. The recorder is a renamed copy
# of parec, which the player's desktop entry (paplay is the same program) does not claim.
recorder=$work/lk-rec
cp /usr/bin/pacat "$recorder"
level() {
    timeout 0.9 "$recorder" --record --raw --format=float32le --rate=48000 --channels=2 \
        --latency-msec=10 -d speakers.monitor >"$work/clip.raw" 2>/dev/null
    sox -t raw -r 48000 -e floating-point -b 32 -c 2 "$work/clip.raw" -n trim 0.25 0.5 stat 2>&1 |
        awk '/RMS +amplitude/ { print $3 }'
}
# near A B DB: A is within DB decibels of B.
near() {
    python3 -c 'import math, sys
a, b, db = map(float, sys.argv[1:])
sys.exit(0 if a > 0 and b > 0 and abs(20 * math.log10(a / b)) <= db else 1)' "$1" "$2" "$3"
}
silent() { python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) < 1e-4 else 1)' "$1"; }

start_program() {
    "$program" "$@" >>"$work/program.log" 2>&1 &
    program_pid=$!
    pids+=("$program_pid")
}
program_ended() { ! kill -0 "$program_pid" 2>/dev/null; }

say "== Larkspindle desktop tour: $program"
say "   display $DISPLAY, HOME $HOME"

# -- A panel with a tray, and a player that is an app (it has a desktop entry) ---------------
trayer --edge top --align right --widthtype request --height 32 >"$work/trayer.log" 2>&1 &
trayer_pid=$!
pids+=("$trayer_pid")
check "the tray host runs" wait_for 50 xdotool search --name '^panel$'

mkdir -p "$XDG_DATA_HOME/applications"
printf '[Desktop Entry]\nType=Application\nName=Tone Player\nExec=paplay %%f\n' \
    >"$XDG_DATA_HOME/applications/lk-tone-player.desktop"
sox -n -r 48000 -c 2 "$work/tone.wav" synth 600 sine 440 vol 0.5

# -- First start: the Welcome window -----------------------------------------------------------
started=$(now_ms)
start_program
check "the Welcome window appears at the first start" wait_for 300 window_titled \
    "Welcome to Larkspindle"
say "      Welcome window after $(($(now_ms) - started)) ms"
shot 01-welcome
welcome=$(window_titled "Welcome to Larkspindle")
xdotool windowfocus --sync "$welcome" 2>/dev/null
xdotool key Return
check "Return finishes the Welcome window" wait_for 50 \
    bash -c '! xdotool search --onlyvisible --name "^Welcome to Larkspindle$"'
check "finishing it is remembered" grep -q '"didShowWelcome"' \
    "$XDG_CONFIG_HOME/larkspindle/defaults.json"

# -- The tray icon and the popover -------------------------------------------------------------
check "the tray icon is embedded in the panel" wait_for 100 tray_icon
eval "$(xdotool getwindowgeometry --shell "$(tray_icon)" | sed 's/^/ICON_/')"
clicked=$(now_ms)
click_icon
check "a click on the tray icon opens the popover" wait_for 50 popover
say "      popover shown $(($(now_ms) - clicked)) ms after the first click (20 ms polls)"
beside() {
    local w
    w=$(popover) || return 1
    local x y width
    x=$(geometry "$w" X) y=$(geometry "$w" Y) width=$(geometry "$w" WIDTH)
    [ "$y" -ge $((ICON_Y + ICON_HEIGHT)) ] && [ $((x + width)) -ge $((ICON_X - 4)) ] &&
        [ $((x + width)) -le 1280 ] && [ "$x" -ge 0 ]
}
check "the popover opens beside the icon, on the screen" beside
sleep 0.4
shot 02-popover
click_icon
check "a second click closes it" wait_for 50 no_popover
if popover >/dev/null; then
    xdotool key Escape
    wait_for 50 no_popover
fi
clicked=$(now_ms)
click_icon
check "a third click opens it again" wait_for 50 popover
say "      popover shown $(($(now_ms) - clicked)) ms after a warm click (20 ms polls)"
xdotool key Escape
check "Escape closes it" wait_for 50 no_popover

# -- A tone player: mute, unmute, 40 % ---------------------------------------------------------
paplay "$work/tone.wav" &
pids+=("$!")
check "the player is a playing app" wait_for 200 player_is playing true
full=$(level)
say "      the player alone: RMS $full"
click_icon
check "the popover opens with the player" wait_for 50 popover
sleep 0.4
shot 03-playing
# The first row's mute button and volume slider, where the popover lays them out with the
# built-in scene chips shown.
mute_x=320 mute_y=233 track_left=71 track_span=208 track_y=244
click_popover $mute_x $mute_y
check "the mute button mutes the player" wait_for 50 player_is muted true
muted=$(level)
check "the speakers are silent (RMS $muted)" silent "$muted"
shot 04-muted
click_popover $mute_x $mute_y
check "a second click unmutes it" wait_for 50 player_is muted false
unmuted=$(level)
check "it is heard in full again (RMS $unmuted of $full)" near "$unmuted" "$full" 0.5

# Drags the handle from 100 % to 40 %, as a hand would, in a few moves.
w=$(popover)
px=$(geometry "$w" X) py=$(geometry "$w" Y)
xdotool mousemove $((px + track_left + track_span)) $((py + track_y)) mousedown 1
for f in 90 75 60 50 40; do
    xdotool mousemove $((px + track_left + track_span * f / 100)) $((py + track_y))
    sleep 0.05
done
xdotool mouseup 1
forty() { python3 -c 'import sys; sys.exit(0 if abs(float(sys.argv[1]) - 0.4) < 0.02 else 1)' \
    "$(player_field volume)"; }
check "dragging the slider sets 40 % ($(player_field volume))" wait_for 50 forty
volume=$(player_field volume)
lowered=$(level)
expected=$(python3 -c "print($full * $volume)")
check "the speakers play it at that volume (RMS $lowered, expected $expected)" \
    near "$lowered" "$expected" 0.5
shot 05-forty
if w=$(popover); then
    xdotool windowfocus --sync "$w" 2>/dev/null
    xdotool key Escape
fi
check "Escape closes the popover" wait_for 50 no_popover

# -- Settings from the tray menu ---------------------------------------------------------------
click_icon 3
check "a right click on the tray icon opens its menu" wait_for 50 tray_menu
shot 06-tray-menu
menu_entry 2
check "the tray menu's Settings… opens Settings" wait_for 100 settings
sleep 0.5
shot 07-settings-general
# The tabs sit centred at the top; the window takes each pane's size.
tab() {
    local w
    w=$(settings) || return 1
    xdotool mousemove $(($(geometry "$w" X) + $(geometry "$w" WIDTH) / 2 + $1 * 80)) \
        $(($(geometry "$w" Y) + 28)) click 1
}
wide() { [ "$(geometry "$(settings)" WIDTH)" = "$1" ]; }
# Where the centred tabs are on the screen: they stay under the pointer as panes change width.
tabs_centre() {
    echo "$(($(geometry "$(settings)" X) + $(geometry "$(settings)" WIDTH) / 2)),$(geometry "$(settings)" Y)"
}
centre=$(tabs_centre)
tab 0
check "the Scenes tab shows the Scenes pane" wait_for 50 wide 780
on_screen() {
    local w
    w=$(settings) || return 1
    [ "$(geometry "$w" Y)" -ge 0 ] && [ $(($(geometry "$w" Y) + $(geometry "$w" HEIGHT))) -le 800 ]
}
check "Settings stays on the screen ($(geometry "$(settings)" HEIGHT) high at $(geometry "$(settings)" Y))" on_screen
check "the tabs stay under the pointer ($(tabs_centre), were $centre)" test "$(tabs_centre)" = "$centre"
sleep 0.5
shot 08-settings-scenes
tab 1
check "the About tab shows the About pane" wait_for 50 wide 520
check "the tabs stay under the pointer ($(tabs_centre), were $centre)" test "$(tabs_centre)" = "$centre"
sleep 0.5
shot 09-settings-about
check "the title stays on every pane" wait_for 1 settings

# -- Quit from the popover ---------------------------------------------------------------------
click_icon
check "a click on the icon opens the popover over Settings" wait_for 50 popover
xdotool key Escape
settings_alone() { no_popover && settings; }
check "Escape closes it, Settings stays open" wait_for 50 settings_alone
click_icon 3
check "the tray menu opens over Settings" wait_for 50 tray_menu
menu_entry 1
check "the tray menu's Open Larkspindle opens the popover" wait_for 50 popover
quit_from_popover() {
    local w
    w=$(popover) || return 1
    wait_for 30 painted "$w"
    click_popover $(($(geometry "$w" WIDTH) - 38)) $(($(geometry "$w" HEIGHT) - 27))
    wait_for 100 program_ended || return 1
    wait "$program_pid"
}
check "Quit in the popover ends the program with status 0" quit_from_popover
if ! program_ended; then
    kill "$program_pid"
    wait "$program_pid" 2>/dev/null
fi
after=$(level)
check "the player is heard in full once the program is gone (RMS $after)" \
    near "$after" "$full" 0.5

# -- No tray: the popover as a window, and a second launch -------------------------------------
kill "$trayer_pid"
wait "$trayer_pid" 2>/dev/null
wait_for 50 bash -c '! xdotool search --name "^panel$"'
start_program
check "without a tray the popover opens as a window at start" wait_for 300 popover
shot 10-no-tray
if w=$(popover); then
    xdotool windowfocus --sync "$w" 2>/dev/null
    xdotool key Escape
    check "Escape closes it" wait_for 50 no_popover
fi
check "the program still runs" bash -c "kill -0 $program_pid"
"$program" >>"$work/program.log" 2>&1
status=$?
check "a second launch hands over and ends with status 0 ($status)" test "$status" -eq 0
check "the second launch opens the popover again" wait_for 100 popover
shot 11-second-launch
check "Quit in that window ends the program with status 0" quit_from_popover

if [ "$failures" -ne 0 ]; then
    say "== $failures checks failed; the program's output:"
    tail -n 40 "$work/program.log"
    exit 1
fi
say "== every check passed"

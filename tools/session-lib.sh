# Shared by the tools/*-session.sh scripts, which source it.

# Exits 2 unless every TOOL is on PATH; NAME starts the message.
lk_require() {
    local name=$1 tool
    shift
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "$name: $tool is missing (run tools/install-deps.sh)" >&2
            exit 2
        fi
    done
}

# Exports HOME and XDG_RUNTIME_DIR (mode 0700) as fresh folders below ROOT.
lk_private_home() {
    export HOME=$1/home
    export XDG_RUNTIME_DIR=$1/run
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
    chmod 0700 "$XDG_RUNTIME_DIR"
}

# Sends SIGNAL to our child PID, gives it TRIES times 20 ms to end, then kills and reaps it.
# An empty PID is nothing to stop.
lk_stop() {
    local signal=$1 tries=$2 pid=$3 i
    [ -n "$pid" ] || return 0
    kill -"$signal" "$pid" 2>/dev/null
    for ((i = 0; i < tries; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.02
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

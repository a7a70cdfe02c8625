# Helpers of the end-to-end test, sourced by run_e2e.sh: a private X server, the
# processes started on it, waiting for conditions, windows, input, screenshots and the
# clipboard. Expects $work (private temporary folder) and $out (output folder).

started_pids=()
app_pid=""
readonly screen_width=1280 screen_height=1024

note() { printf '[%s] %s\n' "$(date +%T)" "$*"; }

fail() {
    printf 'FAIL: %s\n' "$*" >&2
    if [[ -n ${DISPLAY:-} ]]; then
        import -silent -window root "$out/failure.png" 2>/dev/null &&
            printf 'screen at the failure: %s\n' "$out/failure.png" >&2
        local w
        for w in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
            printf 'window %s "%s" %s\n' "$w" "$(xdotool getwindowname "$w" 2>/dev/null)" \
                "$(xprop -id "$w" _NET_WM_PID _NET_WM_WINDOW_TYPE 2>/dev/null | tr '\n' ' ')" >&2
        done
    fi
    exit 1
}

# --- processes --------------------------------------------------------------------

# start_process LOG COMMAND...: runs COMMAND in the background; its id is in $last_pid.
start_process() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 &
    last_pid=$!
    started_pids+=("$last_pid")
}

# Ends one process this test started: TERM, a grace period, then KILL.
stop_process() {
    local pid=$1 i p kept=()
    kill "$pid" 2>/dev/null
    for ((i = 0; i < 50; i++)); do
        process_alive "$pid" || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    for p in "${started_pids[@]}"; do [[ $p == "$pid" ]] || kept+=("$p"); done
    started_pids=("${kept[@]}")
}

# A process runs (a child that has ended stays a zombie until it is reaped).
process_alive() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) && [[ $state != Z* ]]
}
process_ended() { ! process_alive "$1"; }

# Reaps a process that has ended and returns its exit status.
reap_process() {
    local pid=$1 status p kept=()
    wait "$pid"
    status=$?
    for p in "${started_pids[@]}"; do [[ $p == "$pid" ]] || kept+=("$p"); done
    started_pids=("${kept[@]}")
    return "$status"
}

# Ends every process still running, newest first (the X server last), and removes the
# temporary folder. Installed as the EXIT trap.
cleanup() {
    local status=$? i
    trap - EXIT
    for ((i = ${#started_pids[@]} - 1; i >= 0; i--)); do stop_process "${started_pids[i]}"; done
    rm -rf "$work"
    exit "$status"
}

# Starts Xvfb on the first free display number and exports DISPLAY.
start_display() {
    local fifo=$work/displayfd number
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "${screen_width}x${screen_height}x24" -nolisten tcp -noreset \
        3>"$fifo" >"$out/xvfb.log" 2>&1 &
    started_pids+=("$!")
    read -r -t 60 number <"$fifo" || fail "Xvfb did not start (see $out/xvfb.log)"
    export DISPLAY=":$number"
}

# --- waiting ----------------------------------------------------------------------

# wait_until SECONDS WHAT COMMAND...: polls COMMAND until it succeeds. Fails when the
# time is up or the program under test has ended.
wait_until() {
    local seconds=$1 what=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        if [[ -n $app_pid ]] && ! process_alive "$app_pid"; then
            fail "the program ended while waiting for $what (see $out/kestrama.log)"
        fi
        ((SECONDS < deadline)) || fail "no $what within $seconds s"
        sleep 0.1
    done
}

# --- windows ----------------------------------------------------------------------

# Prints X Y WIDTH HEIGHT of a window.
window_geometry() {
    xdotool getwindowgeometry --shell "$1" 2>/dev/null |
        awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{print x, y, w, h}'
}

# The visible windows of the program under test.
app_windows() { xdotool search --all --onlyvisible --pid "$app_pid" --name '' 2>/dev/null; }

# app_window_where PREDICATE: prints the first visible window of the program, other than
# the main window, for which PREDICATE WINDOW holds.
app_window_where() {
    local w
    for w in $(app_windows); do
        [[ $w != "${main_win:-}" ]] && "$1" "$w" && {
            echo "$w"
            return 0
        }
    done
    return 1
}
window_type() { xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null; }
# A message box is a dialog window; the popup menu is an override-redirect window that is
# not a tooltip (Qt gives it no window type of its own).
is_box() { window_type "$1" | grep -q '_NET_WM_WINDOW_TYPE_DIALOG'; }
is_menu() {
    xwininfo -id "$1" 2>/dev/null | grep -q 'Override Redirect State: yes' &&
        ! window_type "$1" | grep -q '_NET_WM_WINDOW_TYPE_TOOLTIP'
}

# Conditions for wait_until; they set $box_win / $menu_win.
box_open() { box_win=$(app_window_where is_box); }
box_closed() { ! app_window_where is_box >/dev/null; }
menu_open() { menu_win=$(app_window_where is_menu); }
menu_closed() { ! app_window_where is_menu >/dev/null; }

# --- input ------------------------------------------------------------------------

# click_at X Y: a left click at a screen position.
click_at() { xdotool mousemove --sync "$1" "$2" click 1; }

press_keys() { xdotool key --clearmodifiers "$@"; }

# Moves the pointer to a corner of the screen, away from every window, so that no hover
# highlight or tooltip changes the picture.
park_pointer() { xdotool mousemove --sync 0 $((screen_height - 1)); }

# Condition: the drag source has printed "ready" and shows its window ($drag_win).
drag_source_ready() {
    grep -q '^ready' "$work/drag.log" &&
        drag_win=$(xdotool search --onlyvisible --name "^$drag_title\$" 2>/dev/null | head -1) &&
        [[ -n $drag_win ]]
}

# drag_folder FOLDER X Y: drags FOLDER from the drag source (another X client) onto the
# screen position X Y, the way a person drags with the mouse. Sets $drag_result to the
# action the drop target chose: copy, move, none or other.
drag_folder() {
    local folder=$1 x=$2 y=$3 log=$work/drag.log
    drag_title="Ordnerquelle $RANDOM"
    start_process "$log" "$drag_source" "$folder" "$drag_title"
    local pid=$last_pid
    wait_until 60 "drag source window" drag_source_ready
    local sx sy sw sh i
    read -r sx sy sw sh < <(window_geometry "$drag_win")
    sx=$((sx + sw / 2))
    sy=$((sy + sh / 2))
    xdotool mousemove --sync "$sx" "$sy"
    xdotool mousedown 1
    # A hand moves in steps; the pauses pace the motion, the drop is awaited below.
    for ((i = 1; i <= 10; i++)); do
        xdotool mousemove "$((sx + (x - sx) * i / 10))" "$((sy + (y - sy) * i / 10))"
        sleep 0.1
    done
    xdotool mouseup 1
    wait_until 60 "end of the drag" grep -q '^drag-end' "$log"
    drag_result=$(sed -n 's/^drag-end action=//p' "$log")
    grep -q '^drop-action move' "$log" && drag_result=move
    stop_process "$pid"
}

# --- screen and clipboard -----------------------------------------------------------

# shoot FILE X Y WIDTH HEIGHT: a screenshot of a screen region.
shoot() { import -silent -window root -crop "${4}x${5}+${2}+${3}" +repage "$1"; }

# A digest of the pixels of a screen region (X Y WIDTH HEIGHT).
region_digest() { import -silent -window root -crop "${3}x${4}+${1}+${2}" +repage rgb:- | md5sum; }

# wait_settled SECONDS WHAT X Y W H [DIGEST]: waits until the region has looked the same
# for about a second (and differs from DIGEST, its look before the action, when given).
wait_settled() {
    local seconds=$1 what=$2 before=${7:-} last="" now same=0
    local deadline=$((SECONDS + seconds))
    park_pointer
    while :; do
        now=$(region_digest "$3" "$4" "$5" "$6")
        if [[ $now == "$last" && $now != "$before" ]]; then
            ((++same >= 4)) && return 0
        else
            same=0
        fi
        last=$now
        process_alive "$app_pid" || fail "the program ended while waiting for $what"
        ((SECONDS < deadline)) || fail "the window did not settle ($what) within $seconds s"
        sleep 0.25
    done
}

# Writes the clipboard's text to FILE; fails when no program owns the clipboard.
read_clipboard() { timeout 10 xclip -o -selection clipboard -t UTF8_STRING >"$1" 2>/dev/null; }

# clipboard_is FILE: the clipboard holds exactly the bytes of FILE.
clipboard_is() { read_clipboard "$work/clipboard.now" && cmp -s "$work/clipboard.now" "$1"; }

# wait_for_clipboard FILE WHAT: waits until the clipboard holds FILE's text; on a
# timeout shows the difference.
wait_for_clipboard() {
    local deadline=$((SECONDS + 60))
    until clipboard_is "$1"; do
        process_alive "$app_pid" || fail "the program ended while waiting for $2"
        if ((SECONDS >= deadline)); then
            diff <(cat -A "$1") <(cat -A "$work/clipboard.now" 2>/dev/null) >&2
            fail "the clipboard did not show $2 (expected < > seen)"
        fi
        sleep 0.1
    done
}

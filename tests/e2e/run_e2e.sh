#!/usr/bin/env bash
# End-to-end test: starts the real program on a private X display and drives it from
# outside as a user would. Folders arrive by drag and drop from another X client (XDND),
# buttons, rows and headers are clicked at their places, boxes and the popup menu are
# answered with the keyboard; the results are read from the clipboard and the two trees.
#
# Usage: run_e2e.sh KESTRAMA DRAG_SOURCE OUTPUT_DIR
# Exit status 77 (skipped) only when no X server or xdotool is installed.
set -uo pipefail

readonly app=$1 drag_source=$2 out=$3

for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || {
        echo "SKIPPED: $tool is not installed (scripts/install-deps.sh installs it)"
        exit 77
    }
done

mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.log "$out"/*.txt
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrama-e2e.XXXXXX") || exit 1
source "$(dirname "$0")/x11_driver.sh"
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

for tool in xclip import xprop xwininfo; do
    command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/install-deps.sh"
done

# A private environment: nothing of the user's session is read or written.
mkdir -m 700 "$work/runtime" "$work/home"
export XDG_RUNTIME_DIR=$work/runtime HOME=$work/home LC_ALL=C.UTF-8 NO_AT_BRIDGE=1
export QT_QPA_PLATFORM=xcb GDK_BACKEND=x11
unset WAYLAND_DISPLAY SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS

# --- the two trees ----------------------------------------------------------------

# The folder names carry a blank and umlauts, so the real drop brings percent-encoded URLs.
left="$work/Erster Stand"
right="$work/Zweiter Stand äöü"
put() { # put FILE TEXT TIME
    mkdir -p "$(dirname "$1")" && printf '%s\n' "$2" >"$1" && touch -d "$3" "$1"
}
t0="2024-03-01 10:00:00"
put "$left/gleich.txt" "gleicher Inhalt" "$t0"
put "$right/gleich.txt" "gleicher Inhalt" "$t0"
put "$left/geaendert.txt" "alt" "$t0"
put "$right/geaendert.txt" "später geändert" "2024-03-01 10:03:00"
put "$left/nur_links.txt" "nur links" "$t0"
put "$right/neu/nur_rechts.txt" "nur rechts, im neuen Ordner" "$t0"
put "$left/Übersicht.txt" "Stand B" "2024-03-01 10:05:00"
put "$right/Übersicht.txt" "Stand A" "$t0"

# --- expected texts ---------------------------------------------------------------

# expect NAME LINE...: writes the lines to $work/NAME, each ending in CR LF.
expect() {
    local name=$1
    shift
    printf '%s\r\n' "$@" >"$work/$name"
}
# expect_box NAME LINE...: the text Ctrl+C copies from a report box.
expect_box() {
    local name=$1 dashes=---------------------------
    shift
    printf '%s\n' "$dashes" Kestrama "$dashes" "$@" "$dashes" "Ja   Nein   " "$dashes" \
        >"$work/$name"
}
tab=$'\t'
underline=$(printf '_%.0s' {1..60})
question="Möchten Sie die Vergleichsliste jetzt in die Zwischenablage kopieren?"

expect_box binary_report.txt "Ergebnis des Binärvergleichs von 5 Dateien:" "$underline" "" \
    "2 Dateien sind verwaist." \
    "1 Dateien haben eine unterschiedliche Länge." \
    "1 Dateien sind zwar gleich groß, aber nicht identisch." \
    "1 Dateien sind absolut identisch." \
    "$underline" "" "$question"
expect binary_list.txt \
    "$tab?${tab}neu/nur_rechts.txt" \
    "geaendert.txt$tab<${tab}geaendert.txt" \
    "gleich.txt$tab=${tab}gleich.txt" \
    "nur_links.txt$tab?$tab" \
    "Übersicht.txt$tab<>${tab}Übersicht.txt"
expect_box age_report.txt "Ergebnis des Versionsvergleichs von 5 Dateien:" "$underline" "" \
    "2 Dateien sind verwaist." \
    "2 Dateien haben ein unterschiedliches Alter." \
    "1 Dateien haben ein gleiches Alter." \
    "$underline" "" "$question"
expect age_list.txt \
    "$tab? <--${tab}neu/nur_rechts.txt" \
    "geaendert.txt$tab<--${tab}geaendert.txt" \
    "gleich.txt$tab=${tab}gleich.txt" \
    "nur_links.txt$tab? -->$tab" \
    "Übersicht.txt$tab-->${tab}Übersicht.txt"
expect_box empty_report.txt "Ergebnis des Versionsvergleichs von 0 Dateien:" "$underline" "" \
    "Beide Verzeichnisse sind vollkommen identisch!" "$underline" "" "$question"
expect_box identical_report.txt "Ergebnis des Versionsvergleichs von 5 Dateien:" "$underline" "" \
    "Beide Verzeichnisse sind vollkommen identisch!" "$underline" "" "$question"
# After the click on header 3 the list stays sorted by the right names.
expect identical_list.txt \
    "geaendert.txt$tab=${tab}geaendert.txt" \
    "gleich.txt$tab=${tab}gleich.txt" \
    "neu/nur_rechts.txt$tab=${tab}neu/nur_rechts.txt" \
    "nur_links.txt$tab=${tab}nur_links.txt" \
    "Übersicht.txt$tab=${tab}Übersicht.txt"

# --- the program ------------------------------------------------------------------

start_display
note "display $DISPLAY"
start_process "$out/kestrama.log" "$app"
app_pid=$last_pid
main_window_shown() {
    main_win=$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Kestrama$' | head -1)
    [[ -n $main_win ]]
}
wait_until 60 "main window" main_window_shown
read -r wx wy ww wh < <(window_geometry "$main_win")
note "main window $main_win at $wx,$wy (${ww}x$wh)"
[[ $ww == 573 && $wh == 403 ]] || fail "the main window is ${ww}x$wh, not 573x403"

# Positions inside the window. The list is at 8,8 with a one-pixel frame; its header ends
# where the first white pixel of the empty viewport begins (looked up once, so that the
# font's height does not matter).
list_x=$((wx + 9)) list_y=$((wy + 9))
viewport_top=$(import -silent -window root -crop "1x120+$((list_x + 263))+$list_y" +repage txt:- |
    awk -F'[,:]' '/#FFFFFFFFFFFF|#FFFFFF /{print $2; exit}')
[[ -n $viewport_top ]] || fail "the list's header could not be measured"
left_drop=($((list_x + 100)) $((list_y + 150)))
right_drop=($((list_x + 400)) $((list_y + 150)))
header3=($((list_x + 252 + 13 + 40)) $((list_y + viewport_top / 2)))
first_row=($((list_x + 120)) $((list_y + viewport_top + 5)))
compare_button=($((wx + 280 + 34)) $((wy + 320 + 12)))
sync_button=($((wx + 352 + 34)) $((wy + 320 + 12)))
end_button=($((wx + 524 + 20)) $((wy + 320 + 12)))
age_option=($((wx + 168 + 40)) $((wy + 320 + 12)))
window_region=("$wx" "$wy" "$ww" "$wh")

# drop FOLDER X Y: a drag from the drag source; a drop refused while a run is still busy
# is tried again. The drop must arrive as a copy and leave the folder where it was.
drop() {
    local attempt
    for attempt in 1 2 3; do
        drag_folder "$@"
        [[ $drag_result == none ]] || break
        note "drop refused (attempt $attempt), once more"
        wait_settled 60 "before the next drag" "${window_region[@]}"
    done
    [[ $drag_result == copy ]] || fail "the drop of $1 ended with action '$drag_result', not copy"
    [[ -d $1 ]] || fail "the dragged folder $1 is gone"
}

# compare_and_read REPORT: clicks "&Vergleich" until the report box is open (a click
# during a drop's last moments finds the button disabled), copies the box with Ctrl+C and
# checks its text.
compare_and_read() {
    local attempt deadline
    for attempt in 1 2 3; do
        box_win=""
        click_at "${compare_button[@]}"
        deadline=$((SECONDS + 20))
        until box_open || ((SECONDS >= deadline)); do sleep 0.1; done
        [[ -n $box_win ]] && break
    done
    [[ -n $box_win ]] || fail "no report box after three clicks on Vergleich"
    press_keys ctrl+c
    wait_for_clipboard "$work/$1" "the report $1"
}

# --- the scenario -----------------------------------------------------------------

note "left and right drop"
drop "$left" "${left_drop[@]}"
before=$(region_digest "${window_region[@]}")
drop "$right" "${right_drop[@]}"
wait_settled 60 "after the drops" "${window_region[@]}" "$before"
shoot "$out/e2e_after_drops.png" "${window_region[@]}"

note "binary compare"
compare_and_read binary_report.txt
read -r bx by bw bh < <(window_geometry "$box_win")
park_pointer
shoot "$out/e2e_report_box.png" $((bx < wx ? bx : wx)) $((by < wy ? by : wy)) \
    $(((bx + bw > wx + ww ? bx + bw : wx + ww) - (bx < wx ? bx : wx))) \
    $(((by + bh > wy + wh ? by + bh : wy + wh) - (by < wy ? by : wy)))
press_keys Return
wait_for_clipboard "$work/binary_list.txt" "the binary comparison list"
wait_until 60 "report box to close" box_closed

note "age compare"
click_at "${age_option[@]}"
compare_and_read age_report.txt
press_keys Return
wait_for_clipboard "$work/age_list.txt" "the age comparison list"
wait_until 60 "report box to close" box_closed

note "popup menu: '<-- kopiere nach links' on the right-only row (first by the left names)"
click_at "${first_row[@]}"
wait_until 60 "popup menu" menu_open
press_keys Down Down Return
wait_until 60 "popup menu to close" menu_closed

note "sort by the right names; '--> kopiere nach rechts' on the left-only row, now first"
before=$(region_digest "${window_region[@]}")
click_at "${header3[@]}"
wait_settled 60 "after the sort" "${window_region[@]}" "$before"
click_at "${first_row[@]}"
wait_until 60 "popup menu" menu_open
press_keys Down Return
wait_until 60 "popup menu to close" menu_closed

note "synchronisation"
trees_equal() {
    box_closed || fail "a box opened during the synchronisation"
    [[ -f "$left/neu/nur_rechts.txt" && -f "$right/nur_links.txt" ]] &&
        diff -r "$left" "$right" >/dev/null
}
before=$(region_digest "${window_region[@]}")
click_at "${sync_button[@]}"
wait_until 60 "identical trees after the synchronisation" trees_equal
wait_settled 60 "after the synchronisation" "${window_region[@]}" "$before"
shoot "$out/e2e_after_sync.png" "${window_region[@]}"
for f in gleich.txt geaendert.txt nur_links.txt neu/nur_rechts.txt Übersicht.txt; do
    [[ $(stat -c %Y "$left/$f") == $(stat -c %Y "$right/$f") ]] ||
        fail "$f: the copy has another modification time"
done
[[ $(cat "$left/geaendert.txt") == "später geändert" ]] &&
    [[ $(cat "$right/Übersicht.txt") == "Stand B" ]] ||
    fail "a copy went the wrong way"

note "the list is empty: an age compare counts 0 files"
compare_and_read empty_report.txt
press_keys Escape
wait_until 60 "report box to close" box_closed

note "new drops, the right one onto header 3, and an age compare: identical"
drop "$left" "${left_drop[@]}"
drop "$right" "${header3[@]}"
compare_and_read identical_report.txt
press_keys Return
wait_for_clipboard "$work/identical_list.txt" "the list of identical files"
wait_until 60 "report box to close" box_closed

note "&Ende ends the program"
click_at "${end_button[@]}"
ended_pid=$app_pid
app_pid=""
wait_until 60 "end of the program" process_ended "$ended_pid"
reap_process "$ended_pid"
status=$?
((status == 0)) || fail "the program ended with status $status (see $out/kestrama.log)"
if grep -E 'AddressSanitizer|runtime error:' "$out/kestrama.log"; then fail "sanitizer report"; fi
note "passed"

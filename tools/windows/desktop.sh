# VELMOR's window under Wine on a virtual screen, driven by xdotool as a user
# would; sourced by the scripts that need it, after common.sh.

# The display's dots per inch, as Windows scales it (96 is 100 %, 144 is 150 %).
display_dpi="${display_dpi:-96}"
# at N: a position laid out at 96 dpi, on this display
at() { echo $(($1 * display_dpi / 96)); }

# start_virtual_screen SCRATCH [WIDTHxHEIGHT]: an Xvfb on a display number it picks
# itself, so that runs side by side do not meet; sets DISPLAY and xvfb_pid (the
# caller stops it). The screen has that many pixels, or 1024x768 at 96 dpi as many.
start_virtual_screen() {
    local number_file="$1/display" tries=40 size="${2:-$(at 1024)x$(at 768)}"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -dpi "$display_dpi" -nolisten tcp 3> "$number_file" > /dev/null 2>&1 &
    xvfb_pid=$!
    while [ ! -s "$number_file" ] && [ "$tries" -gt 0 ]; do
        sleep 0.25
        tries=$((tries - 1))
    done
    [ -s "$number_file" ] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$(head -n1 "$number_file")"
}

# Wine without Windows' fonts gives the dialog font a line height of 46 pixels,
# which makes the status bar so tall that it covers the verdict; Windows' own
# fonts are not to be had here, so the screen's DejaVu Sans stands in for them.
# For the prefix in WINEPREFIX.
use_readable_dialog_font() {
    local font
    for font in "MS Shell Dlg" "MS Shell Dlg 2" Tahoma; do
        wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
            /v "$font" /t REG_SZ /d "DejaVu Sans" /f > /dev/null 2>&1
    done
}

# Wine 8 takes the display's DPI from here first (then from HKLM's Hardware
# Profiles\Current\Software\Fonts); written every time, so no earlier run's scale
# stays. For the prefix in WINEPREFIX.
use_display_dpi() {
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$display_dpi" /f > /dev/null 2>&1
}

# window_named PATTERN SECONDS: the first window whose title matches, once it is there
window_named() {
    local found="" tries=$(( $2 * 2 ))
    while [ "$tries" -gt 0 ]; do
        found="$(xdotool search --name "$1" 2> /dev/null | head -n1 || true)"
        [ -n "$found" ] && break
        sleep 0.5
        tries=$((tries - 1))
    done
    echo "$found"
}

# click_in_window WINDOW X Y
click_in_window() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
    sleep 1
}

# convert_card_in_window WINDOW CARD: Browse, type the folder, Open, tick Fully
# Automatic, Convert!. Positions are within the window and the folder dialog as
# Wine draws them on a screen without a window manager.
convert_card_in_window() {
    local window="$1" card="$2"
    click_in_window "$window" "$(at 348)" "$(at 169)"     # Browse
    [ -n "$(window_named '^Open Directory$' 15)" ] || { echo "the folder dialog did not come up" >&2; return 1; }
    sleep 2
    # The dialog opens with the keyboard in its file name field.
    xdotool type --delay 20 "$(winepath_of "$card")"
    xdotool key Return          # into the folder
    sleep 3
    xdotool key Return          # and choose it
    click_in_window "$window" "$(at 29)" "$(at 207)"     # Fully Automatic
    click_in_window "$window" "$(at 348)" "$(at 199)"    # Convert!
}

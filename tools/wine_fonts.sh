#!/bin/sh
# Gives the Wine prefix in $WINEPREFIX the fonts the configuration program names, with metrics
# like those on Windows. Run after `wineboot -u`; running it again changes nothing.
#   "MS Sans Serif"    Wine's own bitmap font (fonts-wine). Debian's Wine does not load its own
#                      fonts from its data folder, so they are copied into the prefix, where a
#                      normal Wine installation has them.
#   "Arial", "Times New Roman", "Courier New"
#                      Liberation Sans, Serif and Mono (fonts-liberation): same widths and heights.
#   "Verdana"          DejaVu Sans (fonts-dejavu): the nearest free face; not metric-compatible,
#                      which is harmless because the dialog measures its lines in it.
set -eu
: "${WINEPREFIX:?WINEPREFIX must name the prefix}"

fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
for f in /usr/share/wine/fonts/*; do
    [ -e "$f" ] || continue
    [ -e "$fonts/${f##*/}" ] || cp "$f" "$fonts/"
done

reg=$(mktemp "${TMPDIR:-/tmp}/vk-fonts.XXXXXX.reg")
trap 'rm -f "$reg"' EXIT
printf '%s\r\n' 'REGEDIT4' '' \
    '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
    '"Arial"="Liberation Sans"' \
    '"Times New Roman"="Liberation Serif"' \
    '"Courier New"="Liberation Mono"' \
    '"Verdana"="DejaVu Sans"' >"$reg"
wine regedit /S "$reg" >/dev/null 2>&1
wineserver -w

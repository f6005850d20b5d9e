#!/usr/bin/env bash
# Checks the printed manuals: A4, several pages numbered in the footer, every chapter, the text to the
# last line, and every screenshot of the HTML source embedded.
#   check_manuals.sh PDF_DIR HTML_DIR
set -euo pipefail
pdf_dir=$1
html_dir=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

min_pages=8
common=(
  "sudo usermod -aG dialout \$USER" "ID_MM_DEVICE_IGNORE" "systemctl stop ModemManager"
  "pelmar --port /dev/ttyACM0" "PELMAR_PORTS=/dev/ttyACM0" "fuser -v /dev/ttyACM0"
  "~/.local/state/pelmar/pelmar.log" "--trace" "LANG=de_DE.UTF-8 pelmar"
  "pelmar-checksum stamp" "pelmar-cli --help" "pelmar-sim --state" "****CRC32:XXXXXXXX"
)
titles_en=(
  "Pelmar+ User Manual" "1 Starting the tool" "2 The main window" "3 Reading and writing the converter"
  "4 The settings page" "5 Live run and live trend" "6 Input simulation" "7 The calibration page"
  "8 The fluid page" "9 The graph window" "10 Projects (*.lin) and \"PRINT pdf\""
  "11 The factory page (Ctrl+Shift+E) and the CAN page" "12 Firmware update (Ctrl+Shift+U)"
  "13 The simulated converter" "14 pelmar-cli, the command-line companion" "15 pelmar-checksum"
  "16 Support log and language" "17 Troubleshooting on Linux"
  "open the manual from /usr/share/doc/pelmar/ directly."
)
titles_de=(
  "Pelmar+ Benutzerhandbuch" "1 Programmstart" "2 Das Hauptfenster" "3 Den Umformer lesen und schreiben"
  "4 Die Seite Einstellungen" "5 Live-Betrieb und Live-Verlauf" "6 Eingangssimulation"
  "7 Die Seite Kalibrierdaten" "8 Die Seite Fluiddaten" "9 Das Graph-Fenster"
  "10 Projekte (*.lin) und „PDF drucken“" "11 Die Werksseite (Strg+Umschalt+E) und die CAN-Seite"
  "12 Firmware-Update (Strg+Umschalt+U)" "13 Der simulierte Umformer"
  "14 pelmar-cli, das Kommandozeilenwerkzeug" "15 pelmar-checksum" "16 Support-Protokoll und Sprache"
  "17 Fehlersuche unter Linux" "öffnen Sie das Handbuch direkt aus /usr/share/doc/pelmar/."
)

# One line of text; ligatures undone, a line broken after a hyphen or slash joined again.
flat_text() {
  pdftotext -enc UTF-8 "$1" - | sed 's/ﬀ/ff/g; s/ﬁ/fi/g; s/ﬂ/fl/g; s/ﬃ/ffi/g' |
    awk '{ if (prev ~ /[-\/]$/) printf "%s", $0; else printf " %s", $0; prev = $0 }'
}

for language in en de; do
  pdf=$pdf_dir/manual_$language.pdf
  html=$html_dir/manual_$language.html
  [[ -s $pdf ]] || { fail "$pdf missing"; continue; }

  info=$(pdfinfo "$pdf")
  pages=$(awk '/^Pages:/ {print $2}' <<< "$info")
  (( pages >= min_pages )) || fail "$pdf has $pages pages, expected at least $min_pages"
  grep -q '^Page size:.*(A4)' <<< "$info" || fail "$pdf is not A4: $(grep '^Page size' <<< "$info")"

  text=$(flat_text "$pdf")
  if [[ $language == en ]]; then
    titles=("${titles_en[@]}"); footer="page $pages of $pages"
  else
    titles=("${titles_de[@]}"); footer="Seite $pages von $pages"
  fi
  for wanted in "${titles[@]}" "${common[@]}" "$footer"; do
    grep -qF -- "$wanted" <<< "$text" || fail "$pdf lacks \"$wanted\""
  done

  # Every screenshot the source names is in the PDF (one image object each, however often drawn).
  sources=$(grep -o '<img [^>]*src="[^"]*"' "$html" | sed 's/.*src="//; s/"$//' | sort -u | wc -l)
  embedded=$(pdfimages -list "$pdf" | awk 'NR > 2 {print $11}' | sort -u | wc -l)
  (( sources >= 1 )) || fail "$html names no screenshot"
  (( embedded == sources )) || fail "$pdf embeds $embedded images, its source names $sources"
  echo "manual_$language.pdf: $pages A4 pages, ${#titles[@]} titles, $embedded of $sources images"
done

# Both languages tell the same: the same chapters and the same screenshots.
count() { grep -o "$1" "$html_dir/manual_$2.html" | sort | uniq -c; }
[[ $(count '<h[23][ >]' en) == "$(count '<h[23][ >]' de)" ]] || fail "the manuals have different sections"
# The German manual may show the German window: "name-de.png" stands for "name.png".
shots() { grep -o 'src="[^"]*"' "$html_dir/manual_$1.html" | sed 's/-de\.png"$/.png"/' | sort | uniq -c; }
[[ $(shots en) == "$(shots de)" ]] || fail "the manuals show different screenshots"

(( failures == 0 )) || exit 1

#!/usr/bin/env bash
# Checks the Windows package that `cpack -G ZIP` made in build-windows:
#
#   scripts/check_windows_zip.sh build-windows/qx-2.0.0-win64.zip
#
# It must hold one folder named as the zip, and in it qx.exe (a Windows
# program), README.txt, README-de.txt, LICENSE.txt and the manuals qx.txt,
# qx.html, qx-de.txt, qx-de.html, none of them empty; the texts with CR LF
# ending every line, the READMEs and the licence in lines of at most 78
# characters, the READMEs plain text (no Markdown) for cmd users, naming
# PATH, set QX_G=1, %errorlevel% and the manuals; no text with a command or
# a thing that only Linux has; every manual with the NAME section of its
# page in man/. Prints the list.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
zip=${1:?usage: check_windows_zip.sh ZIP}
[[ -f $zip ]] || { echo "windows: no package $zip" >&2; exit 1; }
command -v unzip >/dev/null || "$root/scripts/install_missing.sh" unzip

fail() {
  echo "windows: package $(basename "$zip"): $*" >&2
  exit 1
}

folder=$(basename "$zip" .zip)
unzip -l "$zip"
# unzip -Z1 lists one name a line.
while IFS= read -r name; do
  [[ $name == "$folder/"* ]] || fail "$name lies outside the folder $folder/"
done < <(unzip -Z1 "$zip")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work"
dir=$work/$folder

listing=()
texts=(README.txt README-de.txt LICENSE.txt qx.txt qx-de.txt)
for file in qx.exe "${texts[@]}" qx.html qx-de.html; do
  [[ -f $dir/$file ]] || fail "$folder/$file is missing"
  [[ -s $dir/$file ]] || fail "$folder/$file is empty"
  listing+=("$file ($(stat -c %s "$dir/$file") bytes)")
done
[[ $(head -c 2 "$dir/qx.exe") == MZ ]] || fail "qx.exe is no Windows program"
# A text's lines as a reader counts them: without the byte order mark of
# a UTF-8 text and without the CR of its line ends. grep counts characters
# in a UTF-8 locale.
shown() {
  sed $'1s/^\xEF\xBB\xBF//' "$dir/$1" | tr -d '\r'
}
# The first of the lines that grep -n found, as "number: line". grep reads
# its input to the end: one that stopped at the first match (-m 1) could
# break the pipe that feeds it, and pipefail would then lose the finding.
first() {
  local found=${1%%$'\n'*}
  printf '%s: %s' "${found%%:*}" "${found#*:}"
}
for file in "${texts[@]}"; do
  [[ $(tail -c 2 "$dir/$file" | od -An -tx1 | tr -d ' \n') == 0d0a ]] ||
    fail "$file does not end in CR LF"
  line=$(grep -n -m 1 -v $'\r$' "$dir/$file") &&
    fail "$file has a line without CR LF: ${line%%:*}"
done
# mandoc lays the manuals out in 78 columns; a literal example of a
# message may run beyond them there.
for file in README.txt README-de.txt LICENSE.txt; do
  line=$(shown "$file" | LC_ALL=C.UTF-8 grep -n -E '^.{79}') &&
    fail "$file has a line of more than 78 characters: ${line%%:*}"
done
for file in README.txt README-de.txt; do
  line=$(shown "$file" | grep -n -E '`|^#+ |^ *[|]|[*][*]|[]][(]') &&
    fail "$file is Markdown, not plain text, in line $(first "$line")"
  for wanted in PATH 'set QX_G=1' '%errorlevel%' qx.txt qx-de.txt; do
    grep -qF -- "$wanted" "$dir/$file" || fail "$file does not mention $wanted"
  done
done

# What only Linux has, in any of the texts a Windows user reads: the
# commands of a Linux install, the paths of a Linux system, the file
# system's own terms (device and inode, FIFOs, a closed pipe), ./--help
# and the Linux pages of SEE ALSO. An HTML manual is read without its tags.
linux_only='apt-get|dpkg|\bsudo\b|cmake|\bbash\b|completion|Vervollst'
linux_only+='|\bman (-L|qx)\b|[.]deb\b|/usr/|/var/|/home/|/proc'
linux_only+='|inode|fifo|closed pipe|geschlossene Pipe|[.]/--help'
linux_only+='|split[(]1[)]|cat[(]1[)]'
for file in "${texts[@]}" qx.html qx-de.html; do
  line=$(shown "$file" | sed 's/<[^>]*>//g' | grep -n -i -E -- "$linux_only") &&
    fail "$file speaks of Linux in line $(first "$line")"
done

# Each manual holds its page's NAME section (BEZEICHNUNG in German): the
# heading, and the line behind .SH NAME as mandoc writes it, wherever it
# breaks the line (every run of white space read as one blank).
check_manual() {
  local page=$1 section=$2 source=$3 line
  line=$(sed -n "/^\\.SH $section\$/{n;s/\\\\-/-/g;p;q}" "$root/man/$source")
  [[ -n $line ]] || fail "man/$source has no section $section"
  for file in "$page.txt" "$page.html"; do
    grep -qF "$section" "$dir/$file" || fail "$file lacks the section $section"
    tr -s "[:space:]" " " <"$dir/$file" | grep -F "$line" >/dev/null ||
      fail "$file lacks the line: $line"
  done
  grep -qF "id=\"$section\"" "$dir/$page.html" ||
    fail "$page.html has no heading $section"
}
check_manual qx NAME qx.1
check_manual qx-de BEZEICHNUNG de/qx.1

list=$(printf '%s, ' "${listing[@]}")
echo "windows: package $(basename "$zip") built: $folder/ with ${list%, }"

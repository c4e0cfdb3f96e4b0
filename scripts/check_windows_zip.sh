#!/usr/bin/env bash
# Checks the Windows package that `cpack -G ZIP` made in build-windows:
#
#   scripts/check_windows_zip.sh build-windows/qx-2.0.0-win64.zip
#
# It must hold one folder named as the zip, and in it qx.exe (a Windows
# program), README.txt, LICENSE.txt and the manuals qx.txt, qx.html,
# qx-de.txt, qx-de.html, none of them empty; the texts with CR LF line ends,
# every manual with the NAME section of its page in man/. Prints the list.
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
for file in qx.exe README.txt LICENSE.txt qx.txt qx.html qx-de.txt qx-de.html; do
  [[ -f $dir/$file ]] || fail "$folder/$file is missing"
  [[ -s $dir/$file ]] || fail "$folder/$file is empty"
  listing+=("$file ($(stat -c %s "$dir/$file") bytes)")
done
[[ $(head -c 2 "$dir/qx.exe") == MZ ]] || fail "qx.exe is no Windows program"
for file in README.txt LICENSE.txt qx.txt qx-de.txt; do
  head -n 1 "$dir/$file" | grep -q $'\r$' || fail "$file has no CR LF line ends"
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

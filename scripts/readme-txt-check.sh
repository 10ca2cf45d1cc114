#!/usr/bin/env bash
# Follows README.txt of the Windows zip as a player does, under Wine: unpacks
# the zip, then runs every command that README.txt shows indented on a line
# of its own (rostrix, findstr, if errorlevel), in order, in cmd in the
# unpacked folder. Every rostrix command must exit 0 and print nothing on
# standard error, and an output that README.txt shows (the indented lines after
# a paragraph that says what a command "shows ...:") must be what the command
# before it printed, its columns compared whatever the spaces between them.
# scripts/release.sh runs it on the zip it packs. README-ja.txt shows the same
# commands and outputs (the readme_ja test keeps them equal), so they run once.
#
# Usage: scripts/readme-txt-check.sh ZIP
# Exit status: 0 when the walk passed (or was skipped for want of Wine
# outside CI), 1 otherwise, 2 for a wrong command line.
set -uo pipefail
if [[ $# -ne 1 || ! -f $1 ]]; then
  echo "usage: $0 ZIP (the Windows release zip)" >&2
  exit 2
fi
zip=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
if [[ ! -x $wine ]]; then
  if [[ ${CI-} == true ]]; then
    echo "readme-txt-check: FAIL: Wine is not installed (CI=true)"
    exit 1
  fi
  echo "readme-txt-check: skipped: Wine is not installed"
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/rostrix-readme-XXXXXX")
export WINEPREFIX=$work/wine WINEDEBUG=-all
trap '"$wineserver" -k >/dev/null 2>&1 || true; "$wineserver" -w >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work/unzipped"
folder=$(find "$work/unzipped" -mindepth 1 -maxdepth 1 -type d | head -n 1)
[[ -f $folder/README.txt ]] || { echo "readme-txt-check: FAIL: no README.txt in $zip"; exit 1; }
# Wine's first start prints set-up notes; they are no message of rostrix's.
"$wine" wineboot --init >/dev/null 2>&1

failures=0
fail() {
  echo "readme-txt-check: FAIL: $*"
  failures=$((failures + 1))
}

# README.txt as blocks: "C" for a block of commands, "O" for an output it
# shows, each line of a block after its kind, a line "-" between blocks.
awk '
  { sub(/\r$/, "") }
  /^  [^ ]/ {
    line = substr($0, 3)
    if (!inblock) {
      inblock = 1
      if (line ~ /^(rostrix|findstr|if) /) kind = "C"
      else if (said ~ /shows .*:$/) kind = "O"
      else kind = ""
      if (kind != "") print "-"
    }
    if (kind != "") print kind line
    next
  }
  { inblock = 0; kind = "" }
  /[^ ]/ { said = $0 }
' "$folder/README.txt" >"$work/blocks"

commands=0
last_output=""
# Runs the cmd lines of a block (in $@) as one batch file, each rostrix
# command followed by a line with its exit status, and checks them.
run_batch() {
  local batch=$work/block.bat n line
  printf '@echo off\r\n' >"$batch"
  local lines=("$@") i
  for ((i = 0; i < ${#lines[@]}; i++)); do
    printf '%s\r\n' "${lines[i]}" >>"$batch"
    # A line that tests the status is left its own: echo changes none, but
    # the status line comes after the test.
    if [[ ${lines[i]} == rostrix\ * && ${lines[i + 1]-} != if\ * ]]; then
      printf 'echo ::status %%ERRORLEVEL%%\r\n' >>"$batch"
    fi
  done
  (cd "$folder" && "$wine" cmd /c "$batch" >"$work/out" 2>"$work/err")
  tr -d '\r' <"$work/out" >"$work/out.lf"
  if [[ -s $work/err ]]; then
    fail "$(printf '%s; ' "${lines[@]}")printed on standard error:"
    cat "$work/err"
  fi
  # The output of the last command with a status line: what it printed
  # after the status line before it.
  last_output=$(awk '/^::status / { out = text; text = ""; next } { text = text $0 "\n" } END { printf "%s", out }' \
    "$work/out.lf")
  n=0
  while read -r status; do
    n=$((n + 1))
    [[ $status == 0 ]] || fail "rostrix command $n of the block \"${lines[0]}\" exited $status"
  done < <(sed -n 's/^::status //p' "$work/out.lf")
  # A test of the status must take the branch of success.
  for line in "${lines[@]}"; do
    if [[ $line =~ ^if\ errorlevel\ 1\ \(echo\ (.*)\)\ else\ \(echo\ (.*)\)$ ]]; then
      grep -qxF "${BASH_REMATCH[2]}" "$work/out.lf" || fail "$line: it did not say \"${BASH_REMATCH[2]}\""
    fi
  done
  cat "$work/out.lf" >>"$work/transcript"
  commands=$((commands + ${#lines[@]}))
}

# Collapses the spaces and tabs between columns, for comparing a shown
# output with a printed one.
columns() { sed -E 's/[[:space:]]+/ /g; s/^ //; s/ $//' | sed '/^$/d'; }

block=() kind=""
flush() {
  if [[ $kind == C ]]; then
    local segment=() line
    for line in "${block[@]}"; do
      if [[ $line == findstr\ * ]]; then
        ((${#segment[@]})) && run_batch "${segment[@]}"
        segment=()
        # Wine's findstr is a stub: "findstr /v WORD FILE > OUT" keeps the
        # lines of FILE that lack WORD, which grep -v does alike.
        if [[ $line =~ ^findstr\ /v\ ([^ ]+)\ ([^ ]+)\ \>\ ([^ ]+)$ ]]; then
          (cd "$folder" && grep -v -- "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" >"${BASH_REMATCH[3]}") ||
            fail "$line: nothing kept"
          commands=$((commands + 1))
        else
          fail "$line: no findstr of this form can be followed here"
        fi
      else
        segment+=("$line")
      fi
    done
    ((${#segment[@]})) && run_batch "${segment[@]}"
  elif [[ $kind == O ]]; then
    if ! diff -u --label "README.txt shows" --label "rostrix printed" \
      <(printf '%s\n' "${block[@]}" | columns) <(printf '%s\n' "$last_output" | columns) >"$work/diff"; then
      fail "an output differs from the one README.txt shows"
      cat "$work/diff"
    fi
  fi
  block=() kind=""
}
while IFS= read -r line; do
  if [[ $line == - ]]; then
    flush
    continue
  fi
  kind=${line:0:1}
  block+=("${line:1}")
done <"$work/blocks"
flush

if ((commands == 0)); then
  fail "README.txt shows no command"
fi
if ((failures)); then
  echo "readme-txt-check: $failures failure(s); what the commands printed:"
  cat "$work/transcript" 2>/dev/null
  exit 1
fi
echo "readme-txt-check: README.txt's $commands commands ran under Wine as it shows"
exit 0

#!/usr/bin/env bash
# Checks the user documentation and the installed files against a built
# rostrix, in sections (the name of each in brackets):
#   - [manual-page] the manual page renders without a warning (groff -man
#     -ww), passes mandoc -T lint, and its synopsis breaks only between
#     arguments at 80 columns;
#   - [demo] scripts/demo.sh runs on the build and shows the round trip;
#   - [examples:DOCUMENT] every shell block of README.md, CONTRIBUTING.md or
#     docs/*.md marked "<!-- docs-check: run -->" runs, and prints what the
#     block marked "<!-- docs-check: output -->" after it shows (a
#     document whose examples use jq or python3 is skipped where that is
#     missing);
#   - [links] every relative link of those documents names a file that
#     exists, and a heading of it after a "#";
#   - [install] cmake --install --strip installs the executable stripped, the
#     manual page, the three completions, the licence, the examples and the
#     schema of --json;
#   - [manual-examples] every "$ command" of the manual page's EXAMPLES runs
#     (on the installed examples) and prints the lines shown under it;
#   - [completions] the bash, zsh and fish completions offer what rostrix
#     takes at the cursor;
#   - [help] every option that rostrix --help shows is offered by the three
#     completions and described in the manual page's OPTIONS and in
#     docs/command-line.md, and none of them offers or describes another;
#   - [package] cpack makes a .deb holding what it should, with a stripped
#     executable, that lintian passes without an error or a warning (not for
#     a sanitizer build).
# Usage: scripts/docs-check.sh BUILD_DIR [SECTION...]
#          (rostrix and samples/ built there; every section when none is named)
#        scripts/docs-check.sh --list   (the sections, one a line)
# The test suite runs each section as its own test, docs_check.SECTION.
# Exit status: 0 when every check passed or was skipped, 1 otherwise (2 for a
# wrong command line). With CI=true, a check whose tool is missing fails
# instead of being skipped.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The documents whose marked examples are run, and the sections of the check.
documents=(README.md CONTRIBUTING.md)
for doc in "$root"/docs/*.md; do
  [[ -e $doc ]] && documents+=("docs/$(basename "$doc")")
done
all_sections=(manual-page demo "${documents[@]/#/examples:}" links install manual-examples completions help package)
if [[ ${1-} == --list ]]; then
  printf '%s\n' "${all_sections[@]}"
  exit 0
fi
if [[ $# -lt 1 || ! -x $1/rostrix || ! -d $1/samples ]]; then
  echo "usage: $0 BUILD_DIR [SECTION...] (a build directory with rostrix and samples/ built)" >&2
  echo "       $0 --list (the sections)" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
shift
for section in "$@"; do
  if [[ " ${all_sections[*]} " != *" $section "* ]]; then
    echo "docs-check: no section $section; the sections are: ${all_sections[*]}" >&2
    exit 2
  fi
done
sections=("$@")
# Whether a section is to be checked: every one when none is named.
wants() { [[ ${#sections[@]} -eq 0 || " ${sections[*]} " == *" $1 "* ]]; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The examples run as in a usual terminal: UTF-8, with English system error
# texts (where the C.UTF-8 locale is missing, the C locale).
if locale -a 2>/dev/null | grep -qixE 'c\.utf-?8'; then
  export LC_ALL=C.UTF-8
else
  export LC_ALL=C
fi

failures=0
ok() { echo "ok: $*"; }
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
skip() { echo "skipped: $*"; }
# A check that cannot run for want of a tool ($1): skipped on a developer's
# machine, a failure under CI, which installs every tool the checks need.
missing_tool() {
  if [[ ${CI-} == true ]]; then
    fail "$1 is not installed (CI=true): $2"
  else
    skip "$1 is not installed: $2"
  fi
}
# Whether an ELF file still holds its symbol table.
has_symbols() { readelf -S "$1" 2>/dev/null | grep -q '\.symtab'; }

# The date stamped into every written file changes the checksum that -V shows.
mask_checksums() { sed -E 's/Checksum:[0-9a-f]{8}/Checksum:XXXXXXXX/'; }
# Automatic team names are drawn at random: column 10 of a team-script line
# and the name in an "add Team" message.
mask_team_names() {
  awk -F'\t' -v OFS='\t' 'NF == 13 { $10 = "*" } { print }' |
    sed -E 's/^(add Team [0-9]+:).*\(/\1*(/'
}

# Compares the output of one example ($3) with what the document shows ($2);
# $1 names the example, $4 is "vary" when team names may differ.
compare() {
  local name=$1 shown=$2 got=$3 vary=${4-}
  if [[ $vary == vary ]]; then
    mask_checksums <"$shown" | mask_team_names >"$shown.masked"
    mask_checksums <"$got" | mask_team_names >"$got.masked"
  else
    mask_checksums <"$shown" >"$shown.masked"
    mask_checksums <"$got" >"$got.masked"
  fi
  if diff -u --label "$name (shown)" --label "$name (printed)" "$shown.masked" "$got.masked" >"$work/diff"; then
    return 0
  fi
  fail "$name: the output differs from the one shown"
  cat "$work/diff"
  return 1
}

# A scratch copy of a build directory: the executable and the sample saves.
scratch() {
  mkdir -p "$1"
  ln -s "$build/rostrix" "$1/rostrix"
  ln -s "$build/samples" "$1/samples"
}

# --- the manual page renders without warnings --------------------------------
if wants manual-page; then
if command -v groff >/dev/null; then
  warnings=$(groff -man -ww -z "$root/docs/rostrix.1" 2>&1)
  if [[ -z $warnings ]]; then
    ok "groff -man -ww renders docs/rostrix.1 without a warning"
  else
    fail "groff -man -ww warns about docs/rostrix.1:"
    echo "$warnings"
  fi
  # At 80 columns (78 for the text, as man sets it) a synopsis line must not
  # end inside an argument, as "[vek-" before "script]" would.
  broken=$(groff -man -Tascii -P-cbou -rLL=78n "$root/docs/rostrix.1" 2>&1 |
    awk '/^SYNOPSIS/ { inside = 1; next } /^[A-Z]/ { inside = 0 } inside && /[-[|]$/')
  if [[ -z $broken ]]; then
    ok "the synopsis breaks only between arguments at 80 columns"
  else
    fail "the synopsis breaks inside an argument at 80 columns:"
    echo "$broken"
  fi
else
  missing_tool groff "the manual page is not rendered"
fi
if command -v mandoc >/dev/null; then
  lint=$(mandoc -T lint "$root/docs/rostrix.1" 2>&1)
  if [[ -z $lint ]]; then
    ok "mandoc -T lint reports nothing about docs/rostrix.1"
  else
    fail "mandoc -T lint reports about docs/rostrix.1:"
    echo "$lint"
  fi
else
  missing_tool mandoc "the manual page is not linted"
fi
fi

# --- scripts/demo.sh -----------------------------------------------------------
if wants demo; then
"$root/scripts/demo.sh" --no-build "$build" >"$work/demo.out" 2>&1
status=$?
demo_lines=(
  $'samples/knights.sqd\t0\t1\t1\t0\t4\t2\t7\t'  # -l of a sample
  $'samples/sky.sqd\t4\t1\t'                     # -k of a sample
  $'add Team 3:Dragoons(Skyler)'                 # -m under -V
  $'\t円卓\t'                                   # a name in UTF-8 after -u
  $'demo/made.sqd\t2\t6\t1\t7\t4\t8\t7\t'         # -l of the -m result
  $'[Automatic TeamName Enabled]'                # -b -a2 under -V
  $'demo/built.sqd\t0\t0\t4\t1\t5\t2\t3\t'        # -l of the -b result, cells repaired
)
missing=()
for line in "${demo_lines[@]}"; do
  grep -qF -- "$line" "$work/demo.out" || missing+=("$line")
done
if [[ $status -eq 0 && ${#missing[@]} -eq 0 && $(grep -c '^Completed$' "$work/demo.out") -eq 2 ]]; then
  ok "scripts/demo.sh runs the round trip on the sample saves"
else
  fail "scripts/demo.sh: exit status $status; lines missing: ${missing[*]-none}"
  cat "$work/demo.out"
fi
fi

# --- the documents' examples ---------------------------------------------------
# Checks the marked blocks of one document ($1, relative to the repository):
# its run blocks run in order in one scratch copy of the build, beside the
# example scripts, and print what the output blocks after them show.
check_examples() {
  local doc=$1 blocks=$work/blocks/${1//\//_} scratch_dir=$work/examples/${1//\//_}
  # Each marked block goes to a numbered file: NNN.run, NNN.output or NNN.vary.
  mkdir -p "$blocks"
  if ! awk -v dir="$blocks" -v doc="$doc" '
      /^<!-- docs-check: run -->$/ { mode = "run"; next }
      /^<!-- docs-check: output -->$/ { mode = "output"; next }
      /^<!-- docs-check: output, team names vary -->$/ { mode = "vary"; next }
      /^<!-- docs-check:/ { print doc ":" NR ": unknown marker"; bad = 1; next }
      mode != "" && !inside {
        if ($0 !~ /^```/) { print doc ":" NR ": a marker must stand right above a block"; bad = 1; mode = ""; next }
        inside = 1; n++; file = sprintf("%s/%03d.%s", dir, n, mode); printf "" >file; next
      }
      inside && /^```$/ { inside = 0; mode = ""; close(file); next }
      inside { print >file }
      END { exit bad }' "$root/$doc"; then
    fail "$doc: misplaced docs-check markers"
  fi
  # The tools some examples read rostrix's output with (--json): without
  # one, the document's examples are not run.
  local tool
  for tool in jq python3; do
    if cat "$blocks"/*.run 2>/dev/null | grep -qw -- "$tool" && ! command -v "$tool" >/dev/null; then
      missing_tool "$tool" "the examples of $doc are not run"
      return
    fi
  done
  scratch "$scratch_dir/build"
  ln -s "$root/examples" "$scratch_dir/examples"
  local ran=0 last= before=$failures block name status
  for block in "$blocks"/*; do
    [[ -e $block ]] || break
    name="$doc block $(basename "$block")"
    case $block in
      *.run)
        ran=$((ran + 1))
        last=$block.printed
        (cd "$scratch_dir/build" && bash -o pipefail "$block") >"$last" 2>&1
        status=$?
        [[ $status -eq 0 ]] || { fail "$name: exit status $status"; cat "$last"; }
        ;;
      *.output | *.vary)
        if [[ -z $last ]]; then
          fail "$name: an output block without a run block before it"
        else
          compare "$name" "$block" "$last" "${block##*.}"
        fi
        last=
        ;;
    esac
  done
  if [[ $ran -eq 0 && $doc == README.md ]]; then
    fail "README.md: no example marked to run"
  elif [[ $failures -eq $before && $ran -gt 0 ]]; then
    ok "$doc: $ran example blocks run and print what is shown"
  fi
}
for doc in "${documents[@]}"; do
  wants "examples:$doc" && check_examples "$doc"
done

# --- the documents' links ------------------------------------------------------
if wants links; then
# The anchors of a document's headings, as GitHub makes them: lower case,
# without punctuation, spaces turned into dashes.
anchors() {
  awk '/^```/ { inside = !inside; next } !inside && /^#+ / { sub(/^#+ /, ""); print }' "$1" |
    tr '[:upper:]' '[:lower:]' | sed -E 's/[^[:alnum:] _-]//g; s/ /-/g'
}
before=$failures count=0
for doc in "${documents[@]}"; do
  dir=$(dirname "$doc")
  while IFS= read -r link; do
    [[ $link == *://* || $link == mailto:* ]] && continue
    count=$((count + 1))
    path=${link%%#*} anchor=
    [[ $link == *#* ]] && anchor=${link#*#}
    target=$doc
    [[ -n $path ]] && target=$dir/$path
    if [[ ! -e $root/$target ]]; then
      fail "$doc: the link ($link) names no file"
    elif [[ -n $anchor ]] && ! anchors "$root/$target" | grep -qxF -- "$anchor"; then
      fail "$doc: the link ($link) names no heading of $target"
    fi
  done < <(grep -oE '\]\([^) ]+\)' "$root/$doc" | sed -E 's/^\]\(//; s/\)$//')
done
[[ $failures -eq $before ]] && ok "${#documents[@]} documents: $count relative links name files and headings that exist"
fi

# --- cmake --install ----------------------------------------------------------
# Installed as a package would be (prefix /usr) into a scratch root; the
# manual page's examples run on the installed examples.
installed=$work/root/usr
examples=$installed/share/doc/rostrix/examples
if wants manual-examples && ! wants install; then
  DESTDIR=$work/root cmake --install "$build" --prefix /usr >/dev/null 2>&1 || fail "cmake --install failed"
fi
if wants install; then
if ! DESTDIR=$work/root cmake --install "$build" --prefix /usr --strip >"$work/install.out" 2>&1; then
  fail "cmake --install --strip failed:"
  cat "$work/install.out"
else
  missing=()
  for path in bin/rostrix share/man/man1/rostrix.1.gz share/bash-completion/completions/rostrix \
    share/zsh/vendor-completions/_rostrix share/fish/vendor_completions.d/rostrix.fish \
    share/doc/rostrix/LICENSE share/doc/rostrix/rostrix-json.schema.json share/doc/rostrix/examples/team-script.txt \
    share/doc/rostrix/examples/vek-script.txt share/doc/rostrix/examples/samples/knights.sqd \
    share/doc/rostrix/examples/samples/ronin.sqd share/doc/rostrix/examples/samples/sky.sqd; do
    # The manual page is gzipped where the build found gzip.
    [[ -e $installed/$path || -e $installed/${path%.gz} ]] || missing+=("$path")
  done
  if [[ ${#missing[@]} -ne 0 ]]; then
    fail "cmake --install: missing ${missing[*]}"
  elif ! command -v readelf >/dev/null; then
    missing_tool readelf "the installed executable is not checked for symbols"
  elif has_symbols "$installed/bin/rostrix"; then
    fail "cmake --install --strip: usr/bin/rostrix keeps its symbol table"
  else
    ok "cmake --install --strip installs a stripped rostrix, its manual page, completions, licence, examples and schema"
  fi
  # Installed under another prefix, zsh's completion goes where every zsh looks.
  if DESTDIR=$work/local cmake --install "$build" --prefix /usr/local >/dev/null 2>&1 &&
    [[ -e $work/local/usr/local/share/zsh/site-functions/_rostrix ]]; then
    ok "under /usr/local, the zsh completion goes to share/zsh/site-functions"
  else
    fail "under /usr/local, no share/zsh/site-functions/_rostrix"
  fi
fi
fi

# --- the manual page's examples ------------------------------------------------
if wants manual-examples; then
# In EXAMPLES, between .EX and .EE, a line "$ command" is run, all of them in
# one session (a cd holds for the commands after it), with the installed
# examples above in place of /usr/share/doc/rostrix/examples; the lines after
# a command, up to the next one, are its output.
mkdir -p "$work/man/bin" "$work/man-examples"
ln -s "$build/rostrix" "$work/man/bin/rostrix"
awk -v dir="$work/man-examples" '
    /^\.SH / { examples = ($0 ~ /^\.SH "?EXAMPLES"?$/); next }
    !examples { next }
    /^\.EX/ { inside = 1; next }
    /^\.EE/ { inside = 0; next }
    !inside { next }
    { gsub(/\\&/, ""); gsub(/\\-/, "-"); gsub(/\\\(aq/, "\047"); gsub(/\\\(dq/, "\""); gsub(/\\e/, "\\") }
    /^\$ / { n++; file = sprintf("%s/%03d", dir, n); print substr($0, 3) >(file ".run"); printf "" >(file ".output"); next }
    n { print >(file ".output") }' "$root/docs/rostrix.1"
count=0 before=$failures
echo "$work/man" >"$work/man-cwd"
for command in "$work"/man-examples/*.run; do
  [[ -e $command ]] || break
  count=$((count + 1))
  shown=${command%.run}.output
  text=$(cat "$command")
  printf '%s\n' "${text//\/usr\/share\/doc\/rostrix\/examples/$examples}" >"$command.sh"
  (cd "$(cat "$work/man-cwd")" && PATH="$work/man/bin:$PATH" bash -o pipefail -c \
    'source "$1"; status=$?; pwd >"$2"; exit $status' _ "$command.sh" "$work/man-cwd") >"$command.printed" 2>&1
  status=$?
  if [[ $status -ne 0 ]]; then
    fail "rostrix.1 example \"$text\": exit status $status"
    cat "$command.printed"
  else
    compare "rostrix.1 example \"$text\"" "$shown" "$command.printed"
  fi
done
if [[ $count -eq 0 ]]; then
  fail "docs/rostrix.1: no example command found in EXAMPLES"
elif [[ $failures -eq $before ]]; then
  ok "docs/rostrix.1: $count example commands run and print what is shown"
fi
fi

# --- the bash completion -------------------------------------------------------
if wants completions; then
mkdir -p "$work/complete/dir"
touch "$work/complete/a.sqd" "$work/complete/b.txt"
completion_cases=(
  # words before the cursor | what is offered
  "rostrix -a|-a -a4 -a3 -a2"
  "rostrix -l |a.sqd dir"
  "rostrix -V -k a.sqd |a.sqd dir"
  "rostrix -l a.sqd -- |"
  "rostrix -o |a.sqd b.txt dir"
  "rostrix -o -l |-v --version -h --help -V -u --utf8 --json -e -a -a4 -a3 -a2 -o -l -k -c --check -m -b -rv -rh"
  "rostrix --|--version --help --utf8 --json --check"
  "rostrix -c |a.sqd dir"
  "rostrix -b |a.sqd b.txt dir"
  "rostrix -v |"
  "rostrix --help |"
)
# Compares what a completion offered for a command line ($3, sorted words)
# with what it should offer ($4, words in any order); a mismatch fails the
# check and marks the completion bad.
check_completion() {
  local want_sorted
  want_sorted=$(tr ' ' '\n' <<<"$4" | sed '/^$/d' | sort | paste -s -d ' ' -)
  if [[ $3 != "$want_sorted" ]]; then
    fail "$1 of \"$2\": offers \"$3\", expected \"$want_sorted\""
    bad_completion=1
  fi
}

bad_completion=0
for case in "${completion_cases[@]}"; do
  line=${case%%|*} want=${case#*|}
  got=$(cd "$work/complete" && bash --norc --noprofile -c '
    source "$1"
    read -ra COMP_WORDS <<<"$2"
    [[ $2 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _rostrix
    printf "%s\n" "${COMPREPLY[@]}" | sort | paste -s -d " " -' _ "$root/completions/rostrix" "$line" 2>&1)
  check_completion "completion" "$line" "$got" "$want"
done
[[ $bad_completion -eq 0 ]] && ok "completions/rostrix: ${#completion_cases[@]} command lines complete as rostrix reads them"

# --- the zsh completion --------------------------------------------------------
# zsh's completion system cannot run without a terminal, so its functions are
# stood in for: _files and _describe report what they were asked to offer.
# The cases are those of bash; "files" stands for any file, "sqd" for save
# files and folders, and the options are offered whatever the word begun.
all_options="-v --version -h --help -V -u --utf8 --json -e -a -a4 -a3 -a2 -o -l -k -c --check -m -b -rv -rh"
zsh_cases=(
  "rostrix -a|$all_options"
  "rostrix -l |sqd"
  "rostrix -V -k a.sqd |sqd"
  "rostrix -c a.sqd |sqd"
  "rostrix -l -|sqd --"
  "rostrix -l a.sqd -- |"
  "rostrix -o |files"
  "rostrix -o -l |$all_options"
  "rostrix -b |files"
  "rostrix -v |"
  "rostrix --help |"
)
if command -v zsh >/dev/null; then
  bad_completion=0
  for case in "${zsh_cases[@]}"; do
    line=${case%%|*} want=${case#*|}
    got=$(zsh -f -c '
      reply=()
      _files() { if [[ $1 == -g ]]; then reply+=(sqd); else reply+=(files); fi }
      compadd() { [[ $1 == -- ]] && shift; reply+=("$@") }
      _describe() { local -a described; described=("${(@P)4}"); reply+=("${(@)described%%:*}") }
      words=(rostrix "") CURRENT=2 PREFIX=
      source "$1" >/dev/null 2>&1
      words=(${(z)2}); [[ $2 == *" " ]] && words+=("")
      CURRENT=${#words} PREFIX=${words[CURRENT]} reply=()
      _rostrix
      print -rl -- $reply' _ "$root/completions/_rostrix" "$line" 2>&1 | sort | paste -s -d ' ' -)
    check_completion "zsh completion" "$line" "$got" "$want"
  done
  [[ $bad_completion -eq 0 ]] && ok "completions/_rostrix: ${#zsh_cases[@]} command lines complete as rostrix reads them"
else
  missing_tool zsh "the zsh completion is not checked"
fi

# --- the fish completion -------------------------------------------------------
# fish completes a command line given to complete -C, as it would at the
# prompt, in a folder holding a.sqd, C.SQD, b.txt and dir/.
fish_cases=(
  "rostrix -a|-a -a4 -a3 -a2"
  "rostrix -l |a.sqd C.SQD dir/ --"
  "rostrix -V -k a.sqd d|dir/"
  "rostrix -c |a.sqd C.SQD dir/ --"
  "rostrix -l a.sqd -- |"
  "rostrix -o |a.sqd b.txt C.SQD dir/"
  "rostrix -o -l |$all_options"
  "rostrix -b |a.sqd b.txt C.SQD dir/"
  "rostrix --|--version --help --utf8 --json --check"
  "rostrix -? |"
  "rostrix --version |"
)
if command -v fish >/dev/null; then
  touch "$work/complete/C.SQD"
  mkdir -p "$work/fish-home"
  bad_completion=0
  for case in "${fish_cases[@]}"; do
    line=${case%%|*} want=${case#*|}
    got=$(cd "$work/complete" && HOME=$work/fish-home XDG_CONFIG_HOME=$work/fish-home XDG_DATA_HOME=$work/fish-home \
      fish -c 'source $argv[1]; complete -C $argv[2]' "$root/completions/rostrix.fish" "$line" 2>&1 |
      cut -f 1 | sort | paste -s -d ' ' -)
    check_completion "fish completion" "$line" "$got" "$want"
  done
  [[ $bad_completion -eq 0 ]] && ok "completions/rostrix.fish: ${#fish_cases[@]} command lines complete as rostrix reads them"
else
  missing_tool fish "the fish completion is not checked"
fi
fi

# --- --help against the completions and the manuals --------------------------
if wants help; then
# The options --help shows: the first word of each comma-separated item of
# the lines that begin with two spaces and a hyphen ("-" and "--" stand for
# standard streams and the end of the files, not options; "-?" is a pattern
# to a shell, so no completion offers it).
help_options=$("$build/rostrix" --help | awk '
    /^  -/ { term = substr($0, 3); sub(/  .*/, "", term); n = split(term, items, ", ");
             for (i = 1; i <= n; i++) { split(items[i], words, " "); print words[1] } }' |
  grep -vxF -e - -e -- -e '-?' | sort -u | paste -s -d ' ' -)
before=$failures
if [[ -z $help_options ]]; then
  fail "rostrix --help shows no option"
else
  # Offered by each completion where an option may stand.
  bash_offers=$(bash --norc --noprofile -c '
    source "$1"; COMP_WORDS=(rostrix ""); COMP_CWORD=1; _rostrix
    printf "%s\n" "${COMPREPLY[@]}" | sort -u | paste -s -d " " -' _ "$root/completions/rostrix" 2>&1)
  [[ $bash_offers == "$help_options" ]] ||
    fail "completions/rostrix offers \"$bash_offers\", --help shows \"$help_options\""
  zsh_offers=$(sed -n "s/^    '\(-[^:]*\):.*/\1/p" "$root/completions/_rostrix" | sort -u | paste -s -d ' ' -)
  [[ $zsh_offers == "$help_options" ]] ||
    fail "completions/_rostrix offers \"$zsh_offers\", --help shows \"$help_options\""
  fish_offers=$(grep -oE "(^for option in| )-[-a-zA-Z0-9]+:" "$root/completions/rostrix.fish" |
    sed -E 's/^(for option in)? *//; s/:$//' | sort -u | paste -s -d ' ' -)
  [[ $fish_offers == "$help_options" ]] ||
    fail "completions/rostrix.fish offers \"$fish_offers\", --help shows \"$help_options\""
  # Described in the manual page's OPTIONS (as a tag) and in the option table
  # of docs/command-line.md.
  man_tags=$(awk '/^\.SH OPTIONS/ { inside = 1; next } /^\.SH / { inside = 0 } inside && prev == ".TP" { print } { prev = $0 }' \
    "$root/docs/rostrix.1" | grep -oE '\\-(\\-)?[a-zA-Z0-9?]+' | sed 's/\\//g' | sort -u | paste -s -d ' ' -)
  table=$(grep -E '^\| `-' "$root/docs/command-line.md" | cut -d '|' -f 2 | grep -oE '`-[^` ]*' | tr -d '`' |
    sort -u | paste -s -d ' ' -)
  for option in $help_options; do
    [[ " $man_tags " == *" $option "* ]] || fail "docs/rostrix.1: OPTIONS does not describe $option, which --help shows"
    [[ " $table " == *" $option "* ]] || fail "docs/command-line.md: the option table lacks $option, which --help shows"
  done
  for option in $man_tags; do
    [[ " $help_options - -- -? " == *" $option "* ]] || fail "docs/rostrix.1: OPTIONS describes $option, which --help does not show"
  done
  for option in $table; do
    [[ " $help_options -? " == *" $option "* ]] || fail "docs/command-line.md: the option table has $option, which --help does not show"
  done
  [[ $failures -eq $before ]] &&
    ok "rostrix --help shows $(wc -w <<<"$help_options") options: the completions offer them, and the manual page and docs/command-line.md describe them"
fi
fi

# --- the Debian package --------------------------------------------------------
if wants package; then
if grep -q '^ROSTRIX_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  skip "a sanitizer build is not packaged"
elif ! command -v cpack >/dev/null || ! command -v dpkg-deb >/dev/null; then
  missing_tool "cpack or dpkg-deb" "the package is not built"
elif [[ ! -f $build/CPackConfig.cmake ]]; then
  fail "no CPackConfig.cmake in $build"
elif ! (cd "$build" && cpack -G DEB -B "$work/package") >"$work/cpack.out" 2>&1; then
  fail "cpack -G DEB failed:"
  cat "$work/cpack.out"
else
  deb=$(ls "$work"/package/rostrix_*.deb 2>/dev/null | head -n 1)
  contents=$(dpkg-deb -c "$deb" 2>&1 | awk '{ print $NF }')
  missing=()
  # The manual page is gzipped where the build found gzip.
  for path in './usr/bin/rostrix' './usr/share/man/man1/rostrix\.1(\.gz)?' \
    './usr/share/bash-completion/completions/rostrix' './usr/share/zsh/vendor-completions/_rostrix' \
    './usr/share/fish/vendor_completions.d/rostrix\.fish' './usr/share/doc/rostrix/copyright' \
    './usr/share/doc/rostrix/changelog\.gz' './usr/share/doc/rostrix/rostrix-json\.schema\.json' \
    './usr/share/doc/rostrix/examples/team-script\.txt' \
    './usr/share/doc/rostrix/examples/vek-script\.txt' './usr/share/doc/rostrix/examples/samples/sky\.sqd'; do
    grep -qxE "$path" <<<"$contents" || missing+=("$path")
  done
  # The copyright file takes the place of LICENSE.
  grep -qxF './usr/share/doc/rostrix/LICENSE' <<<"$contents" && missing+=("no LICENSE beside copyright")
  package=$(dpkg-deb -f "$deb" Package 2>/dev/null)
  depends=$(dpkg-deb -f "$deb" Depends 2>/dev/null)
  # A dynamically linked executable needs the C library named in Depends; a
  # statically linked one needs nothing.
  dynamic=false
  if command -v readelf >/dev/null &&
    dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/bin/rostrix >"$work/packaged-rostrix" &&
    readelf -d "$work/packaged-rostrix" 2>/dev/null | grep -q NEEDED; then
    dynamic=true
  fi
  if $dynamic && [[ $depends != *libc6* ]]; then
    missing+=("libc6 in Depends")
  fi
  if [[ -s $work/packaged-rostrix ]] && has_symbols "$work/packaged-rostrix"; then
    missing+=("a stripped usr/bin/rostrix")
  fi
  # The changelog's latest entry is the package's version.
  version=$(dpkg-deb -f "$deb" Version 2>/dev/null)
  if ! dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/rostrix/changelog.gz 2>/dev/null |
    gzip -dc | head -n 1 | grep -qF "rostrix ($version) "; then
    missing+=("changelog.gz whose first entry is $version")
  fi
  if [[ -n $deb && ${#missing[@]} -eq 0 && $package == rostrix ]]; then
    ok "cpack -G DEB: $(basename "$deb") holds a stripped rostrix, its manual page, completions, copyright, changelog, examples and schema"
  else
    fail "package ${deb:-(none)}: Package '$package', Depends '$depends', missing: ${missing[*]-none}"
    echo "$contents"
  fi
  if ! command -v lintian >/dev/null; then
    missing_tool lintian "the package is not linted"
  elif [[ -n $deb ]]; then
    # Informational tags are listed, errors and warnings fail.
    lintian --no-cfg "$deb" >"$work/lintian.out" 2>&1
    if grep -qE '^[EW]: ' "$work/lintian.out"; then
      fail "lintian reports about $(basename "$deb"):"
      cat "$work/lintian.out"
    else
      ok "lintian reports no error or warning about $(basename "$deb")"
      grep -E '^[IPXO]: ' "$work/lintian.out" || true
    fi
  fi
fi
fi

if [[ $failures -ne 0 ]]; then
  echo "docs-check: $failures check(s) failed"
  exit 1
fi
echo "docs-check: all checks passed"

#!/usr/bin/env bash
# Makes every file a user downloads, in dist/, from the commit checked out:
#   rostrix-VERSION-linux-x86_64.tar.gz  the static, stripped executable, its
#                                        manual page, completions, README and
#                                        the docs it links to, LICENSE,
#                                        CHANGELOG, examples, sample saves
#                                        and an INSTALL note
#   rostrix_VERSION_amd64.deb            the Debian package
#   rostrix-VERSION-windows-x64.zip      rostrix.exe, the page, README.txt,
#                                        README-ja.txt, LICENSE.txt,
#                                        examples, sample saves
#   rostrix.html                         the offline page
#   rostrix-VERSION-src.tar.gz           the commit's source (git archive)
#   SHA256SUMS                           the checksums of the five above
# VERSION is the project's version in CMakeLists.txt. One commit gives the
# same bytes every time: every time stamp inside is the commit's
# (SOURCE_DATE_EPOCH), every owner root, entries go in name order, and no
# path of the build machine is left in an executable.
#
# Usage:
#   scripts/release.sh [--dirty]
#       builds the Linux, Windows and browser versions from scratch (in
#       build-dist/), packs them into dist/ and checks what dist/ holds.
#       Refuses a working tree with uncommitted changes, whose files would not
#       be the commit's; --dirty packs it anyway, for trying this script.
#   scripts/release.sh --repack NATIVE_BUILD WINDOWS_BUILD PAGE
#       packs existing builds twice, under another umask and time zone the
#       second time, checks that both give the same bytes and what they hold
#       (CI runs this on its own builds; nothing is written to dist/).
# Installs what it lacks (as root on Debian). Under CI=true, a missing tool
# that a check needs fails it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))

mode=release dirty=false
case ${1-} in
  --repack)
    [[ $# -eq 4 ]] || { echo "usage: $0 --repack NATIVE_BUILD WINDOWS_BUILD PAGE" >&2; exit 2; }
    mode=repack native=$(cd "$2" && pwd) windows=$(cd "$3" && pwd) page=$(cd "$(dirname "$4")" && pwd)/$(basename "$4")
    ;;
  --dirty) dirty=true ;;
  "") ;;
  *) echo "usage: $0 [--dirty] | --repack NATIVE_BUILD WINDOWS_BUILD PAGE" >&2; exit 2 ;;
esac

# The Linux archive and the package are named for x86-64.
if [[ $(uname -m) != x86_64 ]]; then
  echo "release.sh: the release files are made on x86-64, not $(uname -m)" >&2
  exit 1
fi
version=$(sed -n 's/^project(rostrix VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[[ -n $version ]] || { echo "release.sh: no version in CMakeLists.txt" >&2; exit 1; }
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
linux_name=rostrix-$version-linux-x86_64
windows_name=rostrix-$version-windows-x64
release_files=("$linux_name.tar.gz" "rostrix_${version}_amd64.deb" "$windows_name.zip" rostrix.html
               "rostrix-$version-src.tar.gz")

need=()
command -v git >/dev/null || need+=(git)
command -v zip >/dev/null || need+=(zip)
command -v unzip >/dev/null || need+=(unzip)
command -v dpkg-deb >/dev/null || need+=(dpkg)
command -v readelf >/dev/null || need+=(binutils)
command -v x86_64-w64-mingw32-strip >/dev/null || need+=(binutils-mingw-w64-x86-64)
command -v lintian >/dev/null || need+=(lintian)
# Runs rostrix.exe for the walk through README.txt.
[ -x /usr/lib/wine/wine64 ] || need+=(wine64)
if [[ $mode == release ]]; then
  command -v cmake >/dev/null || need+=(cmake)
  command -v g++ >/dev/null || need+=(g++)
  command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64)
  command -v emcc >/dev/null || need+=(emscripten)
  command -v node >/dev/null || need+=(nodejs)
fi
if [[ ${#need[@]} -gt 0 ]]; then
  if [[ $(id -u) -ne 0 ]]; then
    echo "release.sh: missing ${need[*]}; install them (apt-get install ${need[*]}) or run as root" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/rostrix-release-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Gives every file and folder below $1 the commit's time and the usual
# permissions (executables 755, the rest 644), whatever the umask was.
normalise() {
  find "$1" -type d -exec chmod 755 {} +
  find "$1" -type f -exec chmod 644 {} +
  for exe in "${@:2}"; do chmod 755 "$exe"; done
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# A file made with LF line ends, given CRLF ones for Windows.
crlf() { sed 's/\r*$/\r/' "$1" >"$2"; }

# A UTF-8 file made with LF line ends, given a byte order mark and CRLF ones:
# without the mark, Notepad of an older Windows reads it as the ANSI code page
# and garbles its Japanese.
bom_crlf() { { printf '\357\273\277'; sed 's/\r*$/\r/' "$1"; } >"$2"; }

# An example script $1 as the Windows zip holds it, in $2: CRLF line ends for
# Notepad, and its comment on how to run it says what to type in a Command
# Prompt in the rostrix folder, $3 (the lines of the Linux commands go).
windows_example() {
  command=$3 awk '
    skipping && /^#/ { next }
    /It names the sample saves/ {
      sub(/It names the sample saves.*/, "It names the sample saves in the")
      print
      print "# samples folder: run it in a Command Prompt in the rostrix folder,"
      print "#   " ENVIRON["command"]
      skipping = 1
      next
    }
    { skipping = 0; print }' "$1" | sed 's/\r*$/\r/' >"$2"
}

# Packs the builds $1 (native), $2 (Windows) and the page $3 into folder $4.
pack() {
  local native=$1 windows=$2 page=$3 out=$4 stage
  stage=$(mktemp -d "$work/stage-XXXXXX")
  mkdir -p "$out"

  # The Linux archive. The executable must not depend on the libraries of
  # the machine it runs on.
  local dir=$stage/$linux_name
  mkdir -p "$dir/completions" "$dir/docs" "$dir/examples" "$dir/samples"
  if [[ $(readelf -lW "$native/rostrix") == *'program interpreter'* ]]; then
    echo "release.sh: $native/rostrix is not statically linked" >&2
    return 1
  fi
  cp "$native/rostrix" "$dir/rostrix"
  strip --strip-all "$dir/rostrix"
  cp docs/rostrix.1 README.md LICENSE CHANGELOG.md "$dir/"
  sed "s/@VERSION@/$version/g" release/INSTALL >"$dir/INSTALL"
  cp completions/rostrix completions/_rostrix completions/rostrix.fish "$dir/completions/"
  # The pages the README links to, the screenshots one of them shows, and
  # the schema of --json that another describes.
  cp docs/*.md docs/*.png docs/*.json "$dir/docs/"
  cp examples/team-script.txt examples/vek-script.txt "$dir/examples/"
  cp "$native"/samples/*.sqd "$dir/samples/"
  normalise "$dir" "$dir/rostrix"
  tar -C "$stage" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
    --format=gnu -cf - "$linux_name" | gzip -9n >"$out/$linux_name.tar.gz"

  # The Debian package: cpack's, packed again by dpkg-deb with every time
  # the commit's, root as owner and the entries in name order.
  rm -rf "$stage/deb"
  (cd "$native" && cpack -G DEB -B "$stage/deb") >"$stage/cpack.out" 2>&1 || { cat "$stage/cpack.out" >&2; return 1; }
  local deb
  deb=$(ls "$stage"/deb/rostrix_*.deb)
  dpkg-deb -R "$deb" "$stage/deb/root"
  normalise "$stage/deb/root" "$stage/deb/root/usr/bin/rostrix"
  chmod 755 "$stage/deb/root/DEBIAN"
  dpkg-deb --root-owner-group -Zxz -b "$stage/deb/root" "$out/rostrix_${version}_amd64.deb" >/dev/null

  # The Windows zip: one folder, the READMEs and licence with CRLF line ends
  # for Notepad (the Japanese README with a byte order mark too), the names in sorted order, the times in UTC (a zip keeps
  # local times) and no Unix owners or extra times.
  dir=$stage/$windows_name
  mkdir -p "$dir/examples" "$dir/samples"
  cp "$windows/rostrix.exe" "$dir/rostrix.exe"
  x86_64-w64-mingw32-strip --strip-all "$dir/rostrix.exe"
  cp "$page" "$dir/rostrix.html"
  sed "s/@VERSION@/$version/g" release/README.txt >"$stage/README.txt"
  crlf "$stage/README.txt" "$dir/README.txt"
  sed "s/@VERSION@/$version/g" release/README-ja.txt >"$stage/README-ja.txt"
  bom_crlf "$stage/README-ja.txt" "$dir/README-ja.txt"
  crlf LICENSE "$dir/LICENSE.txt"
  windows_example examples/team-script.txt "$dir/examples/team-script.txt" \
    'rostrix.exe -o example-teams.sqd -m examples\team-script.txt'
  windows_example examples/vek-script.txt "$dir/examples/vek-script.txt" \
    'rostrix.exe -rv -o example-units.sqd -b examples\vek-script.txt'
  cp "$native"/samples/*.sqd "$dir/samples/"
  normalise "$dir" "$dir/rostrix.exe"
  rm -f "$out/$windows_name.zip"
  (cd "$stage" && find "$windows_name" | LC_ALL=C sort | TZ=UTC zip -X -9 -q -@ "$out/$windows_name.zip")

  cp "$page" "$out/rostrix.html"
  chmod 644 "$out/rostrix.html"
  git archive --format=tar --prefix="rostrix-$version/" HEAD | gzip -9n >"$out/rostrix-$version-src.tar.gz"
  (cd "$out" && sha256sum "${release_files[@]}" >SHA256SUMS)
}

# Checks the release files in folder $1: their checksums, what each archive
# holds, the zip's README.txt in CRLF and every command it shows run under
# Wine, its README-ja.txt in UTF-8 with a byte order mark and CRLF, and the
# Linux executable run from the unpacked archive.
check() {
  local out=$1 failures=0 unpacked=$work/unpacked
  fail() { echo "release.sh: FAIL: $*" >&2; failures=$((failures + 1)); }
  (cd "$out" && sha256sum --quiet -c SHA256SUMS) || fail "sha256sum -c SHA256SUMS"

  local want got
  want=$(printf '%s\n' "$linux_name/" "$linux_name/"{CHANGELOG.md,INSTALL,LICENSE,README.md,rostrix,rostrix.1} \
    "$linux_name/completions/" "$linux_name/completions/"{_rostrix,rostrix,rostrix.fish} \
    "$linux_name/docs/" $(cd docs && printf "$linux_name/docs/%s\n" *.md *.png *.json) \
    "$linux_name/examples/" "$linux_name/examples/"{team-script.txt,vek-script.txt} \
    "$linux_name/samples/" "$linux_name/samples/"{knights.sqd,ronin.sqd,sky.sqd})
  want=$(LC_ALL=C sort <<<"$want")
  got=$(tar -tzf "$out/$linux_name.tar.gz" | LC_ALL=C sort)
  [[ $got == "$want" ]] || fail "$linux_name.tar.gz holds:"$'\n'"$got"$'\n'"expected:"$'\n'"$want"
  # Owners and times: root and the commit's.
  got=$(tar -tvzf "$out/$linux_name.tar.gz" --numeric-owner --full-time | awk '{ print $2 }' | sort -u)
  [[ $got == 0/0 ]] || fail "$linux_name.tar.gz: owners $got"

  want=$(printf '%s\n' "$windows_name/" "$windows_name/"{LICENSE.txt,README-ja.txt,README.txt} \
    "$windows_name/examples/" "$windows_name/examples/"{team-script.txt,vek-script.txt} \
    "$windows_name/rostrix.exe" "$windows_name/rostrix.html" \
    "$windows_name/samples/" "$windows_name/samples/"{knights.sqd,ronin.sqd,sky.sqd})
  want=$(LC_ALL=C sort <<<"$want")
  got=$(unzip -Z1 "$out/$windows_name.zip" | LC_ALL=C sort)
  [[ $got == "$want" ]] || fail "$windows_name.zip holds:"$'\n'"$got"$'\n'"expected:"$'\n'"$want"
  local readme lines
  readme=$(unzip -p "$out/$windows_name.zip" "$windows_name/README.txt" | od -An -c | tr -s ' \n' ' ')
  lines=$(unzip -p "$out/$windows_name.zip" "$windows_name/README.txt" | grep -c '' || true)
  if [[ $lines -lt 10 || $(unzip -p "$out/$windows_name.zip" "$windows_name/README.txt" | grep -c $'\r$') -ne $lines ]] ||
    [[ $readme != *'\r \n'* ]]; then
    fail "$windows_name.zip: README.txt does not end every line with CRLF"
  fi
  # README-ja.txt: one byte order mark, UTF-8 throughout, CRLF line ends and
  # the version filled in. Its commands are README.txt's (the readme_ja test
  # compares them), so they are run once, from README.txt, below.
  local ja=$work/README-ja.txt
  unzip -p "$out/$windows_name.zip" "$windows_name/README-ja.txt" >"$ja"
  lines=$(grep -c '' "$ja" || true)
  local start
  start=$(head -c 6 "$ja" | od -An -tx1 | tr -d ' \n')
  if [[ $start != efbbbf* || $start == efbbbfefbbbf ]] || ! iconv -f UTF-8 -t UTF-8 "$ja" >/dev/null ||
    [[ $lines -lt 10 || $(grep -c $'\r$' "$ja") -ne $lines ]] || grep -q '@VERSION@' "$ja"; then
    fail "$windows_name.zip: README-ja.txt is not UTF-8 with one byte order mark and CRLF line ends, version filled in"
  fi
  local example
  for example in team-script.txt vek-script.txt; do
    example=$(unzip -p "$out/$windows_name.zip" "$windows_name/examples/$example")
    [[ $(grep -c '' <<<"$example") -eq $(grep -c $'\r$' <<<"$example") && $example == *'rostrix.exe '*'examples\'* ]] ||
      fail "$windows_name.zip: examples/$example lacks CRLF line ends or the Windows command"
  done
  cmp -s <(unzip -p "$out/$windows_name.zip" "$windows_name/rostrix.html") "$out/rostrix.html" ||
    fail "$windows_name.zip: rostrix.html is not the page released beside it"
  # README.txt as a player follows it: every command it shows, under Wine.
  "$root/scripts/readme-txt-check.sh" "$out/$windows_name.zip" || fail "$windows_name.zip: README.txt's commands"

  got=$(dpkg-deb -c "$out/rostrix_${version}_amd64.deb" | awk '{ print $2 " " $NF }' | grep -v '/$' | sort)
  for path in ./usr/bin/rostrix ./usr/share/man/man1/rostrix.1.gz ./usr/share/doc/rostrix/copyright \
    ./usr/share/doc/rostrix/changelog.gz ./usr/share/doc/rostrix/examples/samples/sky.sqd; do
    grep -qxF "root/root $path" <<<"$got" || fail "rostrix_${version}_amd64.deb lacks $path owned by root"
  done
  [[ $(dpkg-deb -f "$out/rostrix_${version}_amd64.deb" Version) == "$version" ]] ||
    fail "rostrix_${version}_amd64.deb: not version $version"
  if command -v lintian >/dev/null; then
    got=$(lintian --no-cfg "$out/rostrix_${version}_amd64.deb" 2>&1)
    if grep -E '^[EW]: ' <<<"$got"; then
      fail "lintian reports an error or a warning about rostrix_${version}_amd64.deb"
    fi
  elif [[ ${CI-} == true ]]; then
    fail "lintian is not installed (CI=true)"
  fi

  got=$(tar -tzf "$out/rostrix-$version-src.tar.gz")
  [[ $(sed -n 1p <<<"$got") == "rostrix-$version/" ]] && grep -qxF "rostrix-$version/CMakeLists.txt" <<<"$got" ||
    fail "rostrix-$version-src.tar.gz does not hold the source in rostrix-$version/"

  rm -rf "$unpacked"
  mkdir -p "$unpacked"
  tar -C "$unpacked" -xzf "$out/$linux_name.tar.gz"
  got=$(cd "$unpacked/$linux_name" && ./rostrix -v | sed -n 1p)
  [[ $got == "Torvanel TEAM converter Version $version" ]] || fail "./rostrix -v in $linux_name prints \"$got\""
  [[ $(readelf -SW "$unpacked/$linux_name/rostrix") == *'.symtab'* ]] && fail "$linux_name/rostrix is not stripped"
  got=$(cd "$unpacked/$linux_name" && ./rostrix -l samples/sky.sqd | sed -n 1p | cut -f 1-2)
  [[ $got == $'samples/sky.sqd\t0' ]] || fail "./rostrix -l samples/sky.sqd in $linux_name prints \"$got\""

  [[ $failures -eq 0 ]]
}

# Lists the release files with their sizes and checksums.
show() {
  (cd "$1" && for f in "${release_files[@]}"; do
    printf '%10d  %s  %s\n' "$(stat -c %s "$f")" "$(sha256sum "$f" | cut -d ' ' -f 1)" "$f"
  done)
}

if [[ $mode == repack ]]; then
  pack "$native" "$windows" "$page" "$work/a"
  # The second time, anything taken from the packing machine would show:
  # another second, another umask and another time zone.
  sleep 1
  (umask 077 && TZ=Asia/Tokyo pack "$native" "$windows" "$page" "$work/b")
  differ=()
  for f in "${release_files[@]}" SHA256SUMS; do
    cmp -s "$work/a/$f" "$work/b/$f" || differ+=("$f")
  done
  if [[ ${#differ[@]} -ne 0 ]]; then
    kept=$(mktemp -d "${TMPDIR:-/tmp}/rostrix-differ-XXXXXX")
    mv "$work/a" "$work/b" "$kept/"
    echo "release.sh: packed twice from one build, these differ: ${differ[*]}" >&2
    echo "both packings are kept: diffoscope $kept/a/${differ[0]} $kept/b/${differ[0]} shows where" >&2
    exit 1
  fi
  check "$work/a"
  echo "release.sh: packed twice from one build, the same bytes:"
  show "$work/a"
  exit 0
fi

if [[ -n $(git status --porcelain --untracked-files=no) ]] && ! $dirty; then
  echo "release.sh: the working tree has uncommitted changes; commit them (or use --dirty to try)" >&2
  exit 1
fi

# Every build from scratch, with nothing of this machine's earlier builds.
# What the builds print goes to build-dist/build.log, shown when one fails.
build=$root/build-dist
rm -rf "$build" "$root/dist"
mkdir -p "$build"
log=$build/build.log
run() {
  "$@" >>"$log" 2>&1 || { tail -n 40 "$log" >&2; echo "release.sh: failed: $*" >&2; exit 1; }
}
echo "release.sh: building rostrix $version (commit $(git rev-parse --short HEAD)) for Linux, Windows and the browser"
run cmake -S . -B "$build/linux" -DCMAKE_BUILD_TYPE=Release -DROSTRIX_TESTS=OFF -DROSTRIX_WERROR=ON \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
run cmake --build "$build/linux" -j"$jobs"
# Only rostrix.exe: the sample saves are the native build's, byte for byte
# the same, so the Windows build needs no Wine here.
run cmake -S . -B "$build/windows" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DROSTRIX_TESTS=OFF -DROSTRIX_WERROR=ON
run cmake --build "$build/windows" -j"$jobs" --target rostrix
# Debian's Emscripten finds its own Node modules only there.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# The page's bundler, as web/package-lock.json pins it.
(cd web && run npm ci --no-audit --no-fund --loglevel=error)
run emcmake cmake -S . -B "$build/web" -DCMAKE_BUILD_TYPE=MinSizeRel -DROSTRIX_WERROR=ON
run cmake --build "$build/web" -j"$jobs" --target page

pack "$build/linux" "$build/windows" "$build/web/rostrix.html" "$root/dist"
check "$root/dist"
echo "release.sh: rostrix $version, commit $(git rev-parse --short HEAD), in dist/:"
show "$root/dist"

#!/usr/bin/env bash
# Hand-picked one-line mutations of the product code, each of which the test
# suite must notice. For each one the script changes one line of a scratch
# copy of the tree, rebuilds it, runs the suite and says whether a test
# failed (killed) or not (survived); the last line is "N killed, M survived".
# Exits non-zero when any mutant survived or could not be applied or built.
#
#   scripts/mutants.sh           every mutant
#   scripts/mutants.sh PATTERN   only the mutants whose file or reason
#                                contains PATTERN (grep -E)
#
# Not part of CI: it rebuilds once per mutant. The copy and its build folder
# live in build-mutants/ and are rebuilt incrementally, within a run and from
# one run to the next. The
# suite is the GoogleTest suite; the docs check is left out, so that what a
# mutant breaks must show in a test.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
only=${1:-}

# ---------------------------------------------------------------------------
# The mutants: one line each.
#   mutant FILE SED-EXPRESSION REASON
# The expression must change exactly one line of FILE.
files=() edits=() reasons=()
mutant() { files+=("$1") edits+=("$2") reasons+=("$3"); }

# Layout offsets.
mutant src/sqd/layout.h 's/kVekBlockOffset = 48;/kVekBlockOffset = 52;/' \
  'a composed team takes its 576-byte block from byte 48 of its first unit'
mutant src/sqd/layout.h 's/kTeamNameOffset = 592;/kTeamNameOffset = 596;/' \
  'the team name is at byte 592 of a team record'
mutant src/sqd/layout.h 's/kSlotStride = 48;/kSlotStride = 44;/' \
  'the slots of a team record are 48 bytes apart'
mutant src/sqd/layout.h 's/kTeamDateOffset = 800;/kTeamDateOffset = 802;/' \
  'the date stamp is at byte 800 of a team record'
mutant src/sqd/layout.h 's/kVacantVekFill = 0xCD;/kVacantVekFill = 0xCC;/' \
  'a vacant unit record is marked with 0xCD'
# The option table.
mutant src/cli/options.cpp 's/autoNameChars = 4;/autoNameChars = 3;/' \
  '-a and -a4 take 4 double-byte characters (8 bytes) of each unit name'
mutant src/cli/options.cpp 's/autoNameChars = 3;/autoNameChars = 2;/' \
  '-a3 takes 3 double-byte characters (6 bytes)'
mutant src/cli/options.cpp 's/repositionFn = repositionInColumn;/repositionFn = repositionInRow;/' \
  '-rv repairs a formation within the column'
mutant src/cli/run.cpp 's/repositionFn = repositionInRow;/repositionFn = repositionInColumn;/' \
  'without -rv or -rh a formation is repaired within the row'
# Formation tables.
mutant src/teams/formation.cpp 's/repositionAlong(team, slot, occupied, 0, 1);/repositionAlong(team, slot, occupied, 0, 2);/' \
  'a displaced unit tries the next cells to the right first, wrapping in its row'
mutant src/teams/formation.cpp 's/if (team.vek\[k\] == nullptr || occupied\[team.position\[k\]\]) continue;/if (team.vek[k] == nullptr) continue;/' \
  'the lowest slot on a shared cell keeps it; later ones move'
# Name widths and Shift_JIS boundaries.
mutant src/teams/auto_name.cpp 's/kMaxPiece = 8;/kMaxPiece = 6;/' \
  'a piece of an automatic name is at most 8 bytes'
mutant src/text/shift_jis.h 's/(c >= 0x81 \&\& c <= 0x9F)/(c >= 0x81 \&\& c < 0x9F)/' \
  '0x9F is the last lead byte of the first Shift_JIS range'
mutant src/text/shift_jis.h 's/(c >= 0xE0 \&\& c <= 0xFC)/(c > 0xE0 \&\& c <= 0xFC)/' \
  '0xE0 is the first lead byte of the second Shift_JIS range'
mutant src/text/shift_jis.cpp 's/if (used + width > limit || used + width > length) break;/if (used + width > limit) break;/' \
  'a lead byte followed by the terminator is no character'
mutant src/sqd/image.cpp 's/    if (length <= width) {/    if (true) {/' \
  'a name given in a vek-script is cut between characters, never inside one'
# Names between Shift_JIS and UTF-8, and scripts by their byte order mark.
mutant src/text/shift_jis_code.cpp 's/return {0, trail < 0x80 ? 1u : 2u, false};/return {0, 2, false};/' \
  'after a lead byte that makes no character, an ASCII byte is a character of its own'
mutant src/text/shift_jis_code.cpp 's/constexpr std::size_t kUnwrittenFirst = 8272;/constexpr std::size_t kUnwrittenFirst = 8460;/' \
  'the NEC-selected rows yield to the IBM rows when a name is written'
mutant src/text/script_text.cpp 's/if (!isHighSurrogate(unit)) return unit;/return unit;/' \
  'a surrogate pair of a UTF-16 script is one character'
mutant src/text/script_text.cpp 's/        d.pendingCount = 0;/        d.pendingCount = 3;/' \
  'a UTF-8 byte order mark is dropped from the script'
# The checksum and the date stamp.
mutant src/sqd/writer.cpp 's/    std::size_t i = 0;/    std::size_t i = 1;/' \
  'the checksum sums every byte before it, the first included'
mutant src/sqd/writer.cpp 's/for (; i < end; ++i) sum += file\[i\];/for (; i + 1 < end; ++i) sum += file[i];/' \
  'the checksum sums the bytes after the last whole word'
mutant src/sqd/writer.cpp 's/kWordsPerEmptying = 256;/kWordsPerEmptying = 300;/' \
  'the checksum empties its lanes before one carries into the next'
mutant src/sqd/writer.cpp 's/odd += (word >> 8) \& kByteLanes;/odd += (word >> 16) \& kByteLanes;/' \
  'the checksum adds the odd bytes of each word'
mutant src/sqd/writer.cpp 's/static_cast<std::uint16_t>(local->tm_mon + 1)/static_cast<std::uint16_t>(local->tm_mon)/' \
  'the stamped month counts from 1'
# The check's judgement.
mutant src/sqd/verdict.cpp 's/            if (unit >= kVekCount) {/            if (unit > kVekCount) {/' \
  'unit 32 is the first that no save file has'
mutant src/sqd/verdict.cpp 's/            } else if (cell >= kCellCount) {/            } else if (cell > kCellCount) {/' \
  'cell 9 is off the grid'
mutant src/sqd/verdict.cpp 's/        if (readLe16(record + kTeamStatusOffset) == 0) continue;/        if (false) continue;/' \
  'the slots of a team not in use are not judged'
mutant src/cli/run.cpp 's/                    if (verdict != 0) fellShort = true;/                    ;/' \
  'a check that finds a file wanting exits with status 1'
mutant src/cli/run.cpp 's/                if (status > 0) fellShort = true;/                ;/' \
  'a listing that could not read a file exits with status 1'
mutant src/teams/check.cpp 's/    const bool escapeBackslash = !platform::backslashSeparatesFolders();/    const bool escapeBackslash = false;/' \
  'a backslash in the path of a check line is written \\x5C'
mutant src/sqd/verdict.cpp "s/ || c == '\\\\\\\\' || isLeadByte(c)) {/ || isLeadByte(c)) {/" \
  'a backslash standing alone in the player of a check line is written \\x5C'
mutant src/sqd/reader.cpp 's/const long start = report != nullptr ? std::ftell(file) : -1;/const long start = 0;/' \
  'a save on a stream is measured from where the stream stood'
# Listing columns.
mutant src/teams/listing.cpp "s/line.put('\\\\t').number(t).put('\\\\t');/line.put('\\\\t').number(t + 1).put('\\\\t');/" \
  'a team-script line numbers the team from 0'
mutant src/teams/listing.cpp "s/line.number(-1).put('\\\\t').number(-1).put('\\\\t');/line.number(-1).put('\\\\t').number(255).put('\\\\t');/" \
  'an empty slot lists as -1 and -1'
# Interning.
mutant src/teams/assembly.cpp 's/candidate.sourceIndex == vek.sourceIndex && std::strcmp(candidate.sourcePath, vek.sourcePath) == 0/candidate.sourceIndex == vek.sourceIndex/' \
  'a unit is stored once per file and index; the same index of another file is another unit'
# Capacity limits.
mutant src/teams/assembly.cpp 's/if (frame.teamCount == kTeamCount || frame.vekCount == kVekCount) {/if (frame.teamCount == kTeamCount) {/' \
  'once 32 units are stored, any further team line aborts'
mutant src/teams/assembly.cpp 's/if (frame.teamCount == kTeamCount ||/if (frame.teamCount == kTeamCount - 1 ||/' \
  'a new save holds up to 16 teams'
# The save-output rules.
mutant src/teams/assembly.cpp 's/} else if (aborted || frame.teamCount == 0) {/} else if (frame.teamCount == 0) {/' \
  'an aborted task writes nothing'
mutant src/cli/output_file.cpp 's/    if (kind != platform::FileKind::Other \&\& !platform::sameFile(path, streams.err)) {/    if (false) {/' \
  'an existing output is replaced by a complete new file, never emptied first'
mutant src/cli/run.cpp 's/            complete = taskStatus == kSaveWritten;/            complete = true;/' \
  'an assembly that writes nothing leaves an existing output as it was'
mutant src/teams/assembly.cpp 's/        say(Note("no-team-data"), "no team data!\\n");/        sayProgress(Note("no-team-data"), "no team data!\\n");/' \
  'a run that writes no save says "no team data!" without -V too'
mutant src/teams/assembly.cpp 's/    int status = frame.linesSkipped ? kSaveWrittenWithout : kSaveWritten;/    int status = kSaveWritten;/' \
  'a save written without the lines it skipped exits with status 1'
mutant src/teams/vek_script.cpp 's/    if (leftOut > 0 \&\& filled == 0) return LineOutcome::Skipped;/    ;/' \
  'a vek-script line that lost every unit it named adds no team'
mutant src/teams/team_script.cpp 's/    if (t < 0 || t >= kTeamCount) {/    if (t < 0 || t > kTeamCount) {/' \
  'team 16 is the first that no save file has'
mutant src/platform/temporary_file.cpp 's/        if (fileKind(target.c_str()) == FileKind::Regular) stream = createSpool(binary, \&name);/        stream = createSpool(binary, \&name);/' \
  'an output that can never be made is refused before the run starts, and leaves nothing'
mutant src/platform/platform_posix.cpp 's/bool canWriteExisting(const char\* path) { return access(path, W_OK) == 0; }/bool canWriteExisting(const char* path) { std::FILE* f = std::fopen(path, "ab"); if (f) std::fclose(f); return f != nullptr; }/' \
  'an existing output is checked without O_CREAT, which fs.protected_regular refuses in a sticky folder'
mutant src/platform/temporary_file.cpp 's/^    holdEndingSignals();$/    ;/' \
  'an ending signal waits until a save written over in place is whole'
mutant src/platform/temporary_file.cpp 's/    if (error != 0 \&\& touched) {/    if (false) {/' \
  'a failed in-place write keeps the whole new content and names it'
mutant src/platform/platform_posix.cpp 's/        if (fchmod(fd, status.st_mode \& 07777) != 0) {/        if (false) {/' \
  'a replaced output keeps its permission bits'
mutant src/platform/temporary_file.cpp 's/    armedName.store(copy);/    armedName.store(nullptr);/' \
  'an interrupted run leaves no temporary file beside the output'
mutant src/platform/platform_posix.cpp 's/SIGHUP,  SIGQUIT, SIGXFSZ/SIGHUP,  SIGXFSZ/' \
  'SIGQUIT leaves no temporary file beside the output'
mutant src/platform/platform_posix.cpp 's/SIGXFSZ,   SIGPIPE,/SIGXFSZ,/' \
  'SIGPIPE (a reader that went away) leaves no temporary file beside the output'
mutant src/platform/platform_posix.cpp 's/        if (ftruncate(to, length) != 0) error = errno;//' \
  'content written over an output in place is cut to its own length'
mutant src/platform/platform_posix.cpp 's/std::min(room, nameRoom - kMarkLength - 1)/room/' \
  'the temporary name beside a long output name is cut short to fit'
mutant src/platform/temporary_file.cpp 's/        if (fileKind(target.c_str()) == FileKind::Regular) stream = createSpool(binary, \&name);/        stream = nullptr;/' \
  'where no file can be made beside a save, it is written over in place once whole'
mutant src/platform/platform_posix.cpp 's/        if (fchown(fd, status.st_uid, status.st_gid) != 0 \&\&$/        if (true \&\&/' \
  'a replaced output keeps its owner and group'
mutant src/platform/platform_posix.cpp 's/        if (lstat(current.c_str(), \&status) != 0 || !S_ISLNK(status.st_mode)) return current;/        return current;/' \
  'a symbolic link as output is followed: its target is replaced and the link stays'
mutant src/cli/output_file.cpp 's/    if (platform::sameFile(path, streams.out)) {/    if (false) {/' \
  'standard output'"'"'s own file, by any name, is written through it, never replaced'
mutant src/platform/platform_posix.cpp 's/fd == 0 ? O_WRONLY : O_RDONLY/fd == 0 ? O_RDONLY : O_WRONLY/' \
  'a closed standard stream still fails when used'
mutant src/support/write_errors.cpp 's/    if (const int first = firstWriteError(stream); first != 0) return first;//' \
  'the closing message names the first failed write'"'"'s error'
mutant src/platform/platform_posix.cpp 's/        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;/        continue;/' \
  'a closed standard stream is reserved, so no message lands inside an output'
mutant src/cli/run.cpp 's/    if (platform::isTerminal(streams.out)) {/    if (false) {/' \
  'a save file never goes to a terminal'
mutant src/sqd/cache.cpp 's/        std::exit(1);/        return nullptr;/' \
  'a source that cannot be kept for want of memory ends the task with status 1'
mutant src/cli/options.cpp 's/line.outputPath = next != nullptr \&\& !is(next, "-") ? next : nullptr;/line.outputPath = next;/' \
  '-o - is standard output'
mutant src/cli/run.cpp 's/return taskStatus != 0 || fellShort || !closed ? 1 : 0;/return taskStatus != 0 || fellShort ? 1 : 0;/' \
  'an output lost on its way out gives exit status 1'
mutant src/sqd/writer.cpp 's/if (written == kSaveFileSize && flushed) return 0;/if (written == kSaveFileSize) return 0;/' \
  'a save that could not be flushed is a failed write'
mutant src/cli/input_output.cpp 's/            read = platform::sameFile(line.outputPath, line.scriptStream);/            read = false;/' \
  'a build never writes over its own script'
mutant src/platform/platform_posix.cpp 's/    return first.st_dev == second.st_dev \&\& first.st_ino == second.st_ino;/    return std::strcmp(a, b) == 0;/' \
  'a listing never writes over a save it reads, by whatever name or link'
mutant src/sqd/cache.cpp 's/    const bool whole = read \&\& report.size >= kSaveFileSize;/    const bool whole = read \&\& report.size + 1 >= kSaveFileSize;/' \
  'a source one byte shorter than a save is not loaded'
mutant src/sqd/cache.cpp 's/        std::memcpy(ploadBuffer, bufferBeforeRead, kSaveFileSize);//' \
  'a source that is not loaded leaves the new save the bytes of the last whole one'
# Text in UTF-8.
mutant src/teams/assembly.cpp 's/frame.utf8Script = utf8Text != 0 || isUtf8Script(scriptEncoding(reader.decoder));/frame.utf8Script = utf8Text != 0;/' \
  'a script that begins with a byte order mark is UTF-8 text without -u'
mutant src/teams/vek_script.cpp 's/copyNameField(team.name, name.c_str(), kTeamNameSize);/copyNameField(team.name, nameColumn, kTeamNameSize);/' \
  'a team name goes into the save converted to Shift_JIS, and is cut to its field after that'
mutant src/text/script_encoding.cpp 's/        if (c.length >= 3) wideCharacter_ = true;/        if (c.length >= 2) wideCharacter_ = true;/' \
  'a script whose only characters beyond ASCII are two-byte UTF-8 (Shift_JIS half-width katakana) is read as Shift_JIS'
mutant src/text/script_encoding.cpp 's/            notUtf8_ = true;/            ;/' \
  'a script with a field that is no UTF-8 is not UTF-8 text'
mutant src/text/name_text.cpp 's/if (isNonAsciiUtf8(text) \&\& !isShiftJisText(text)) {/if (isNonAsciiUtf8(text)) {/' \
  'UTF-8 that is Shift_JIS too stands in a script read as bytes'
mutant src/text/name_text.cpp "s/ \&\& c.code != '\\\\\\\\') {/) {/" \
  'after -u a backslash of a player name still shows escaped in a check line'
# JSON Lines (--json).
mutant src/text/json.cpp 's/    if (!keeps) this->bytes(name, bytes);/    ;/' \
  'a name whose text would not give its bytes back has them in hex beside it'
mutant src/text/json.cpp 's/                whole = false;/                ;/' \
  'a string that is no UTF-8 has its bytes in hex beside it'
mutant src/text/json.cpp 's/            if (c < 0x20 || c == 0x7F) {/            if (c == 0x7F) {/' \
  'a control character inside a JSON string is escaped'
mutant src/text/shift_jis_code.cpp 's/                pointerOf(bytes\[0\], bytes\[1\]) == p) {/                true) {/' \
  'a code that Shift_JIS writes with other bytes (0xED40) does not give its bytes back as text'
mutant src/cli/option_table.cpp 's/        if (form->takes == Takes::NextArgument) ++i;/        ;/' \
  'the look for -u and --json before the parser passes over the path after -o, -m and -b'
mutant src/teams/check.cpp 's/            number("want", 1);/            number("want", 0);/' \
  'a size reason of --json -c holds the wanted size'
mutant src/teams/assembly.cpp 's/                         .number("teams", frame.teamCount)/                         .number("teams", frame.vekCount)/' \
  'a limit message of --json holds the teams placed'

# ---------------------------------------------------------------------------
scratch="$root/build-mutants"
copy="$scratch/tree"
build="$scratch/build"
jobs=${MUTANT_JOBS:-2}

# The copy follows the working tree as it stands (tracked files and untracked
# ones git does not ignore). Only files that differ are copied again, so the
# build folder, made once, is rebuilt incrementally; a file a mutant touched
# in an earlier run is built again whatever happened to that run.
mkdir -p "$copy"
git ls-files -z --cached --others --exclude-standard | sort -z >"$scratch/files"
while IFS= read -r -d '' file; do
  [ -f "$file" ] || continue
  if ! cmp -s "$file" "$copy/$file"; then
    mkdir -p "$(dirname "$copy/$file")"
    cp "$file" "$copy/$file"
  fi
done <"$scratch/files"
(cd "$copy" && find . -type f -printf '%P\0' | sort -z) |
  comm -z -23 - "$scratch/files" | (cd "$copy" && xargs -0 -r rm -f --)
if [ -f "$scratch/touched" ]; then
  while IFS= read -r file; do [ -f "$copy/$file" ] && touch "$copy/$file"; done <"$scratch/touched"
fi
: >"$scratch/touched"
# Unoptimized and without debug information: each mutant costs a compile and
# a few links, and the suite is quick either way.
cmake -S "$copy" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DCMAKE_C_FLAGS_DEBUG=-O0 \
  >"$scratch/configure.log" 2>&1 ||
  { tail -n 20 "$scratch/configure.log" >&2; exit 2; }

build_and_test() {
  cmake --build "$build" -j"$jobs" >"$scratch/build.log" 2>&1 || return 2
  ctest --test-dir "$build" -j"$jobs" -E '^docs_check\.' --timeout 120 >"$scratch/test.log" 2>&1 || return 1
  return 0
}

echo "== building the unchanged copy"
if ! build_and_test; then
  echo "the unchanged copy does not build or pass its suite; see $scratch/*.log" >&2
  exit 2
fi

killed=0 survived=0 broken=0
for n in "${!files[@]}"; do
  file=${files[$n]} edit=${edits[$n]} reason=${reasons[$n]}
  if [ -n "$only" ] && ! printf '%s %s\n' "$file" "$reason" | grep -Eq -- "$only"; then continue; fi
  target="$copy/$file"
  echo "$file" >>"$scratch/touched"
  cp "$target" "$scratch/original"
  sed -i -e "$edit" "$target"
  changed=$(diff "$scratch/original" "$target" | grep -c '^>' || true)
  if [ "$changed" -ne 1 ]; then
    echo "NOT APPLIED  $file: $reason ($changed lines changed by: $edit)"
    broken=$((broken + 1))
  else
    set +e
    build_and_test
    outcome=$?
    set -e
    case $outcome in
      1)
        # The first failed test names what killed it.
        first=$(sed -n '/The following tests FAILED:/{n;p;q}' "$scratch/test.log" | sed 's/^[[:space:]]*[0-9]* - //; s/ (.*//')
        count=$(sed -n '/The following tests FAILED:/,$p' "$scratch/test.log" | grep -c ' - ' || true)
        echo "killed       $file: $reason [$first${count:+, $count failed}]"
        killed=$((killed + 1)) ;;
      0)
        echo "SURVIVED     $file: $reason"
        survived=$((survived + 1)) ;;
      *)
        echo "NOT BUILT    $file: $reason (see $scratch/build.log)"
        tail -n 5 "$scratch/build.log" | sed 's/^/    /'
        broken=$((broken + 1)) ;;
    esac
  fi
  # cp gives the restored file a new time, so the next build sees it.
  cp "$scratch/original" "$target"
done

[ "$broken" -eq 0 ] || echo "$broken mutants could not be applied or built"
echo "$killed killed, $survived survived"
[ "$survived" -eq 0 ] && [ "$broken" -eq 0 ]

// What the fuzz targets add to the tests' harness (fixtures/tool_state.h): a
// private scratch directory holding a few fixed source saves (made by
// SaveBuilder), memory-backed streams on it, and a way to report a broken
// property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace rostrix::fuzz {

// The fixed files of the scratch directory, by name relative to it:
//   a.sqd  odd units and teams: shared units, unterminated 25/29/39-byte
//          fields, Shift_JIS names cut inside a character, unit-index bytes
//          7, 31, 40 and 254, cell 200, absent and unit-less teams;
//   b.sqd  32 units in 16 teams, so scripts reach both limits quickly;
//   c.sqd  a save cut short inside its first team record;
//   d      a directory;
//   t.txt  a team-script over the three saves;
//   v.txt  a vek-script over the three saves.
// missing.sqd never exists.

// The scratch directory's absolute path. The first call makes the directory
// and its files; it is removed when the process exits normally.
const std::string& scratchPath();
// Writes the fixed files again, after a run that may have overwritten one.
void restoreFixedFiles();
// Whether `name` is one of the fixed files.
bool isFixedFile(const std::string& name);
// Removes every entry of the scratch directory that is not a fixed file.
void removeStrayFiles();
// Writes `size` bytes to `name` inside the scratch directory.
void writeScratchFile(const char* name, const std::uint8_t* data, std::size_t size);

// A stream that discards what it is given (opened once, never closed).
std::FILE* nullStream();

// A new read-write file of the scratch directory with no name, like
// tmpfile() but on the scratch directory's file system: a file system that
// flushes a file emptied and written again (ext4 does) would make every input
// wait. For a CapturedStream that serves every input.
std::FILE* anonymousFile();

// Ends the process the way a sanitizer report would, so that libFuzzer
// records the input: a broken property of the tool.
[[noreturn]] void fail(const char* what);

}  // namespace rostrix::fuzz

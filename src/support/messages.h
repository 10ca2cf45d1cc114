// The message stream: every progress report and failure message of the tool
// goes through here, so the choice of stream (-e), the -V gating and the
// voice (text, or a JSON object a line after --json) live in one place. Only
// main (or a test standing in for it) sets these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "text/json.h"

namespace rostrix {

// Where messages go: standard error, or standard output after -e.
extern std::FILE* msgStream;
// Nonzero after -V: progress messages are written too.
extern int verbose;

// What a message is, for a program reading --json: its stable code and its
// values, typed. Nothing is built unless --json was given.
class Note {
public:
    // A message.
    explicit Note(const char* code);
    // A part of a message (why a line was skipped): an object of its own,
    // with its code, that a message holds.
    static Note part(const char* code);
    Note& number(const char* key, std::int64_t value);
    Note& flag(const char* key, bool value);
    Note& string(const char* key, std::string_view text);
    // A name field of a save file: up to its first NUL, at most `width` bytes.
    Note& name(const char* key, const char* field, std::size_t width);
    // A value written as JSON already.
    Note& raw(const char* key, std::string_view json);
    // A system error: its text ("error") and its symbolic name ("errno",
    // such as "ENOENT"; null for one this tool does not name).
    Note& error(int errorNumber);
    // The object with `text` as its last field; empty without --json.
    std::string object(std::string_view text);
    // The same, and a newline: the message's line.
    std::string line(std::string_view text);

private:
    Note() = default;
    std::optional<JsonObject> object_;
};

// The symbolic name of a system error number ("ENOENT"), or null.
const char* errorName(int errorNumber);

// Writes a message, formatted: its text, or after --json the note's object
// with the text (less its last newline) as "text".
void say(Note note, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same, written only under -V. (Under --json a note costs its building:
// a caller that says it often tests `verbose` first.)
void sayProgress(Note note, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same to `stream` rather than the message stream: where the message
// stream is the very output that failed.
void sayTo(std::FILE* stream, Note note, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace rostrix

/*
 * Reads script input a line at a time into one heap buffer, splits a line in place into fields,
 * and reads decimal numbers from them. The buffer is reused and grown from line to line until
 * closeLineReader frees it.
 */
#include "teams/script_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace rostrix {

LineReader openLineReader(std::FILE* stream) { return LineReader{openScriptDecoder(stream), nullptr, 0, 0, false}; }

bool readScriptLine(LineReader& reader) {
    std::size_t length = 0;
    // A line's text ends at its first NUL, so nothing after it is kept: an
    // endless run of NULs (a device, say) then costs no memory.
    bool ended = false;
    for (;;) {
        // Two bytes are kept free: one for the next byte and one for the NUL written after the
        // loop. The buffer starts at 2048 bytes and doubles. If realloc fails, the old buffer
        // stays in reader.text for closeLineReader to free.
        if (reader.capacity - length < 2) {
            const std::size_t grown = reader.capacity == 0 ? 2048 : reader.capacity * 2;
            char* text = static_cast<char*>(std::realloc(reader.text, grown));
            if (text == nullptr) {
                reader.outOfMemory = true;
                return false;
            }
            reader.text = text;
            reader.capacity = grown;
        }
        // Cleared so that errno after a failed read is the stream's own; when the stream sets
        // none, EIO is reported.
        errno = 0;
        const int c = nextScriptByte(reader.decoder);
        if (c == EOF) {
            if (std::ferror(reader.decoder.stream)) {
                reader.readError = errno != 0 ? errno : EIO;
                return false;
            }
            // A last line without a newline is still returned; only EOF with nothing read ends the
            // input.
            if (length == 0) return false;
            break;
        }
        // After a NUL, bytes are dropped up to the newline, which ends the line but is not stored.
        if (c == '\n' && ended) break;
        if (ended) continue;
        reader.text[length++] = static_cast<char>(c);
        if (c == '\n') break;
        ended = c == '\0';
    }
    reader.text[length] = '\0';
    return true;
}

void closeLineReader(LineReader& reader) {
    std::free(reader.text);
    reader.text = nullptr;
    reader.capacity = 0;
}

namespace {

bool isDelimiter(char c) { return c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

const char* nextField(FieldCursor& cursor) {
    char* p = cursor.rest;
    while (isDelimiter(*p)) ++p;
    if (*p == '\0') {
        cursor.rest = p;
        return nullptr;
    }
    char* field = p;
    while (*p != '\0' && !isDelimiter(*p)) ++p;
    // The delimiter becomes the field's NUL and the cursor moves past it. At the line's end, rest
    // stays on the final NUL, so the next call returns nullptr.
    if (*p != '\0') *p++ = '\0';
    cursor.rest = p;
    return field;
}

std::int32_t scriptNumber(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    std::uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + static_cast<std::uint32_t>(*p - '0');
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);  // modulo 2^32, as C++20 defines it
}

}  // namespace rostrix

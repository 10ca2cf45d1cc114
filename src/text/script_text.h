// The text of a script, whichever way it was saved: a script that begins with
// a byte order mark says its encoding, and is given on as UTF-8 (UTF-8 with
// the mark dropped, UTF-16 of either byte order decoded); any other script is
// given on byte for byte. A reader takes the bytes one at a time, as from
// getc, so a script of any length costs no more memory than its lines.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace rostrix {

enum class ScriptEncoding {
    Bytes,              // no byte order mark: the bytes as they stand
    Utf8,               // a UTF-8 byte order mark
    Utf16LittleEndian,  // a UTF-16 byte order mark, FF FE
    Utf16BigEndian,     // a UTF-16 byte order mark, FE FF
};

// Whether a script of this encoding is UTF-8 text as read.
inline bool isUtf8Script(ScriptEncoding encoding) { return encoding != ScriptEncoding::Bytes; }

struct ScriptDecoder {
    std::FILE* stream;         // the script, or nullptr when it is `memory`
    std::string_view memory;   // the script's bytes when it has no stream
    std::size_t memoryRead;    // bytes of `memory` taken so far
    ScriptEncoding encoding;   // known once `started`
    bool started;              // the byte order mark (or its absence) was read
    bool ended;                // the UTF-16 text has ended
    long heldUnit;             // a UTF-16 unit read ahead, or -1
    unsigned char pending[4];  // bytes read or decoded but not yet given
    int pendingCount;
    int pendingNext;
};

// Starts reading a script from `stream`, or from bytes in memory (which must
// outlive the decoder). Nothing is read until the first call below.
ScriptDecoder openScriptDecoder(std::FILE* stream);
ScriptDecoder openScriptDecoder(std::string_view bytes);

// The script's encoding; reads its first bytes if none were read yet.
ScriptEncoding scriptEncoding(ScriptDecoder& decoder);

// The next byte of the script's text (0..255), or EOF at its end and on a
// read error, which ferror(stream) and errno then tell as getc's would. In
// UTF-16 a unit that is half of a surrogate pair without the other half, and
// an odd byte at the end, each read as U+FFFD.
int nextScriptByte(ScriptDecoder& decoder);

// The whole text of a script held in memory, as nextScriptByte gives it, and
// its encoding in `encoding` when that is not null.
std::string decodeScriptText(std::string_view bytes, ScriptEncoding* encoding = nullptr);

}  // namespace rostrix

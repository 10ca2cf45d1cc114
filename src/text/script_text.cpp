/*
 * Gives a script's text one byte a call, from a stream or from memory. The first call runs start,
 * which reads a byte order mark and queues in `pending` any bytes that proved to be none. Later
 * bytes pass through as they stand. In UTF-16, units are instead paired into characters, and each
 * character is re-encoded into `pending` as UTF-8 and given out one byte a call.
 */
#include "text/script_text.h"

#include "text/utf8.h"

namespace rostrix {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

int rawByte(ScriptDecoder& d) {
    if (d.stream != nullptr) return std::getc(d.stream);
    // A script in memory ends once all of its bytes are taken.
    if (d.memoryRead == d.memory.size()) return EOF;
    return static_cast<unsigned char>(d.memory[d.memoryRead++]);
}

void queue(ScriptDecoder& d, int byte) { d.pending[d.pendingCount++] = static_cast<unsigned char>(byte); }

// Reads the byte order mark. Bytes that turn out to be no mark are kept to be
// given first.
void start(ScriptDecoder& d) {
    d.started = true;
    d.encoding = ScriptEncoding::Bytes;
    const int first = rawByte(d);
    if (first == EOF) return;
    // Only 0xEF, 0xFF and 0xFE can begin a mark; any other first byte is queued to be given first.
    if (first != 0xEF && first != 0xFF && first != 0xFE) {
        queue(d, first);
        return;
    }
    const int second = rawByte(d);
    if (first == 0xFF && second == 0xFE) {
        d.encoding = ScriptEncoding::Utf16LittleEndian;
        return;
    }
    if (first == 0xFE && second == 0xFF) {
        d.encoding = ScriptEncoding::Utf16BigEndian;
        return;
    }
    // Not a UTF-16 mark. For example, EF BB 41 queues all three bytes and stays Bytes, so the
    // script reads as it stands.
    queue(d, first);
    if (second == EOF) return;
    queue(d, second);
    if (first != 0xEF || second != 0xBB) return;
    const int third = rawByte(d);
    if (third == 0xBF) {
        d.encoding = ScriptEncoding::Utf8;
        // For EF BB BF, the queued mark bytes are dropped.
        d.pendingCount = 0;
    } else if (third != EOF) {
        queue(d, third);
    }
}

// The next UTF-16 unit, or -1 at the end (or on a read error); an odd byte
// before the end reads as U+FFFD and ends the text.
long nextUnit(ScriptDecoder& d) {
    if (d.heldUnit >= 0) {
        const long unit = d.heldUnit;
        d.heldUnit = -1;
        return unit;
    }
    if (d.ended) return -1;
    const int a = rawByte(d);
    if (a == EOF) {
        d.ended = true;
        return -1;
    }
    const int b = rawByte(d);
    if (b == EOF) {
        d.ended = true;
        return kReplacement;
    }
    return d.encoding == ScriptEncoding::Utf16LittleEndian ? a | (b << 8) : (a << 8) | b;
}

bool isHighSurrogate(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The next character of UTF-16 text, or -1 at its end.
long nextUtf16Character(ScriptDecoder& d) {
    const long unit = nextUnit(d);
    if (unit < 0) return -1;
    // A low surrogate with no high one before it.
    if (isLowSurrogate(unit)) return kReplacement;
    if (!isHighSurrogate(unit)) return unit;
    const long next = nextUnit(d);
    // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
    if (isLowSurrogate(next)) return 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
    // The unit after a lone high surrogate is a character of its own.
    if (next >= 0) d.heldUnit = next;
    return kReplacement;
}

ScriptDecoder makeDecoder(std::FILE* stream, std::string_view memory) {
    return ScriptDecoder{stream, memory, 0, ScriptEncoding::Bytes, false, false, -1, {}, 0, 0};
}

}  // namespace

ScriptDecoder openScriptDecoder(std::FILE* stream) { return makeDecoder(stream, {}); }

ScriptDecoder openScriptDecoder(std::string_view bytes) { return makeDecoder(nullptr, bytes); }

ScriptEncoding scriptEncoding(ScriptDecoder& decoder) {
    if (!decoder.started) start(decoder);
    return decoder.encoding;
}

int nextScriptByte(ScriptDecoder& d) {
    if (!d.started) start(d);
    if (d.pendingNext < d.pendingCount) return d.pending[d.pendingNext++];
    // Emptied so that the next character is written into `pending` from its start.
    d.pendingNext = d.pendingCount = 0;
    if (d.encoding != ScriptEncoding::Utf16LittleEndian && d.encoding != ScriptEncoding::Utf16BigEndian) {
        return rawByte(d);
    }
    const long code = nextUtf16Character(d);
    if (code < 0) return EOF;
    // encodeUtf8 writes 1 to 4 bytes, which `pending` holds; the first is given now and the rest
    // on later calls.
    d.pendingCount = encodeUtf8(static_cast<char32_t>(code), d.pending);
    return d.pending[d.pendingNext++];
}

std::string decodeScriptText(std::string_view bytes, ScriptEncoding* encoding) {
    ScriptDecoder decoder = openScriptDecoder(bytes);
    std::string text;
    for (int c = nextScriptByte(decoder); c != EOF; c = nextScriptByte(decoder)) text += static_cast<char>(c);
    // The loop has already run start, so this only reads the field.
    if (encoding != nullptr) *encoding = scriptEncoding(decoder);
    return text;
}

}  // namespace rostrix

/*
 * Builds JSON text in a std::string. It has escapers for text already in UTF-8 and for bytes that
 * may not be UTF-8, and a hex writer. JsonObject appends keyed members to one shared string: key()
 * puts a comma before every member but the first, and close() appends the closing brace. When a
 * string is not valid UTF-8, or a Shift_JIS name does not convert cleanly, an extra "<name>_bytes"
 * member follows with the original bytes in hex.
 */
#include "text/json.h"

#include "text/escape.h"
#include "text/shift_jis_text.h"
#include "text/utf8.h"

namespace rostrix {

int jsonOutput = 0;

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Appends the escape of an ASCII byte that JSON does not take as it is, or
// the byte.
inline void appendAscii(std::string& out, unsigned char c) {
    switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                const char escape[6] = {'\\', 'u', '0', '0', kHexDigits[c >> 4], kHexDigits[c & 0xF]};
                out.append(escape, sizeof escape);
            } else {
                out += static_cast<char>(c);
            }
    }
}

}  // namespace

void appendJsonText(std::string& out, std::string_view text) {
    out += '"';
    std::size_t plain = 0;  // the start of the run of bytes that stand as they are
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        const auto c = static_cast<unsigned char>(text[pos]);
        // Bytes of 0x80 and up pass unchecked, so the text must already be UTF-8. Each run of
        // plain bytes is copied with one append.
        if (c >= 0x80 || (c >= 0x20 && c != 0x7F && c != '"' && c != '\\')) continue;
        out.append(text.substr(plain, pos - plain));
        appendAscii(out, c);
        plain = pos + 1;
    }
    out.append(text.substr(plain));
    out += '"';
}

bool appendJsonString(std::string& out, std::string_view text) {
    bool whole = true;
    out += '"';
    for (std::size_t pos = 0; pos < text.size();) {
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c >= 0x80) {
            const Utf8Character character = decodeUtf8Character(text, pos);
            // A byte that starts no valid UTF-8 character is kept as the tool's \xHH escape, one
            // byte at a time, and decoding resumes at the next byte. For example, 0xFF reads as
            // \xFF once the JSON is decoded.
            if (character.length == 0) {
                // A backslash of its own must be escaped inside JSON.
                out += '\\';
                appendByteEscape(out, c);
                // False makes string() add the hex member.
                whole = false;
                ++pos;
            } else {
                out.append(text.substr(pos, character.length));
                pos += character.length;
            }
            continue;
        }
        ++pos;
        appendAscii(out, c);
    }
    out += '"';
    return whole;
}

void appendHex(std::string& out, std::string_view bytes) {
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        out += kHexDigits[c >> 4];
        out += kHexDigits[c & 0xF];
    }
}

void JsonObject::key(std::string_view name) {
    std::string& text = *text_;
    if (!first_) text += ',';
    first_ = false;
    text += '"';
    text.append(name);
    text += "\":";
}

JsonObject& JsonObject::number(std::string_view name, std::int64_t value) {
    key(name);
    // The digits backwards from the unsigned magnitude, which also holds the
    // most negative value; no formatting engine for a listing's many numbers.
    char digits[20];
    std::size_t count = 0;
    // For INT64_MIN the magnitude is 9223372036854775808, 19 digits, which fits in the 20-byte
    // buffer.
    std::uint64_t magnitude = value < 0 ? 0u - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *text_ += '-';
    while (count > 0) *text_ += digits[--count];
    return *this;
}

JsonObject& JsonObject::boolean(std::string_view name, bool value) {
    key(name);
    *text_ += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::null(std::string_view name) {
    key(name);
    *text_ += "null";
    return *this;
}

JsonObject& JsonObject::string(std::string_view name, std::string_view text) {
    key(name);
    // For example, a path with a bad byte gives "path":"..." followed by "path_bytes":"<hex>".
    if (!appendJsonString(*text_, text)) bytes(name, text);
    return *this;
}

JsonObject& JsonObject::name(std::string_view name, std::string_view bytes) {
    key(name);
    // Names are short: their text fits on the stack.
    char shortText[64 * kUtf8PerShiftJisByte];
    std::string longText;
    char* text = shortText;
    if (bytes.size() > 64) {
        longText.resize(bytes.size() * kUtf8PerShiftJisByte);
        text = longText.data();
    }
    bool keeps = true;
    const std::size_t length = writeShiftJisAsUtf8(bytes, text, &keeps);
    appendJsonText(*text_, std::string_view(text, length));
    // this-> is needed because the parameter named bytes hides the member function.
    if (!keeps) this->bytes(name, bytes);
    return *this;
}

void JsonObject::bytes(std::string_view name, std::string_view bytes) {
    // The value is two lower-case hex digits per byte; for example, 0x82 0xA0 gives "82a0".
    key(std::string(name) + "_bytes");
    *text_ += '"';
    appendHex(*text_, bytes);
    *text_ += '"';
}

JsonObject& JsonObject::raw(std::string_view name, std::string_view json) {
    key(name);
    // The text is appended unchecked, so the caller must pass valid JSON.
    text_->append(json);
    return *this;
}

// The caller writes the value itself into the returned string, as the listing does for its slots
// array.
std::string& JsonObject::value(std::string_view name) {
    key(name);
    return *text_;
}

const std::string& JsonObject::close() {
    *text_ += '}';
    return *text_;
}

}  // namespace rostrix

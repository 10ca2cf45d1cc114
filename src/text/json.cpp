#include "text/json.h"

#include "text/escape.h"
#include "text/shift_jis_code.h"
#include "text/shift_jis_text.h"
#include "text/utf8.h"

namespace rostrix {

int jsonOutput = 0;

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Whether the UTF-8 text that shiftJisToUtf8 makes of `bytes` converts back
// to exactly them: every byte is part of a Shift_JIS character, and no
// character is one that Shift_JIS writes with other bytes (the duplicates of
// the IBM and NEC extensions).
bool nameTextKeepsBytes(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        const auto first = static_cast<unsigned char>(bytes[pos]);
        if (first < 0x80) {
            ++pos;
            continue;
        }
        const ShiftJisCharacter c = decodeShiftJisCharacter(bytes, pos);
        if (!c.valid) return false;
        unsigned char written[2];
        const int n = encodeShiftJisCharacter(c.code, written);
        if (static_cast<std::size_t>(n) != c.length) return false;
        for (int i = 0; i < n; ++i) {
            if (written[i] != static_cast<unsigned char>(bytes[pos + static_cast<std::size_t>(i)])) return false;
        }
        pos += c.length;
    }
    return true;
}

}  // namespace

bool appendJsonString(std::string& out, std::string_view text) {
    bool whole = true;
    out += '"';
    for (std::size_t pos = 0; pos < text.size();) {
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c >= 0x80) {
            const Utf8Character character = decodeUtf8Character(text, pos);
            if (character.length == 0) {
                // A backslash of its own must be escaped inside JSON.
                out += '\\';
                appendByteEscape(out, c);
                whole = false;
                ++pos;
            } else {
                out.append(text.substr(pos, character.length));
                pos += character.length;
            }
            continue;
        }
        ++pos;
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

void JsonObject::key(std::string_view key) {
    if (text_.size() > 1) text_ += ',';
    text_ += '"';
    text_.append(key);
    text_ += "\":";
}

JsonObject& JsonObject::number(std::string_view name, std::int64_t value) {
    key(name);
    text_ += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::boolean(std::string_view name, bool value) {
    key(name);
    text_ += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::null(std::string_view name) {
    key(name);
    text_ += "null";
    return *this;
}

JsonObject& JsonObject::string(std::string_view name, std::string_view text) {
    key(name);
    if (appendJsonString(text_, text)) return *this;
    key(std::string(name) + "_bytes");
    text_ += '"';
    appendHex(text_, text);
    text_ += '"';
    return *this;
}

JsonObject& JsonObject::name(std::string_view name, std::string_view bytes) {
    key(name);
    appendJsonString(text_, shiftJisToUtf8(bytes));
    if (nameTextKeepsBytes(bytes)) return *this;
    key(std::string(name) + "_bytes");
    text_ += '"';
    appendHex(text_, bytes);
    text_ += '"';
    return *this;
}

JsonObject& JsonObject::raw(std::string_view name, std::string_view json) {
    key(name);
    text_.append(json);
    return *this;
}

const std::string& JsonObject::close() {
    text_ += '}';
    return text_;
}

}  // namespace rostrix

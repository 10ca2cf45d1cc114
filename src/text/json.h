// JSON Lines as the tool writes them under --json: one object a line, UTF-8,
// every string lossless. A string that is not UTF-8 text has each byte that
// is no part of a character written \xHH, and its key gets a partner,
// KEY_bytes, holding the exact bytes in hexadecimal; a name read from a save
// file is written as UTF-8 text (the same \xHH for a byte that is no
// Shift_JIS), with KEY_bytes whenever that text would not give the field's
// bytes back. A reader takes KEY_bytes where it is present, and the text
// otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rostrix {

// Nonzero after --json: every listing line, check line and message is a JSON
// object. Set by main.
extern int jsonOutput;

// Appends `text` as a JSON string, quotes included: UTF-8 characters as they
// are, the quote, the backslash and control characters escaped, and each byte
// that is no UTF-8 written \xHH (as "\\xHH" in JSON). Returns whether every
// byte was UTF-8, that is whether the string gives `text` back.
bool appendJsonString(std::string& out, std::string_view text);

// The same for `text` known to be UTF-8 (made by this tool's own
// conversions): only what JSON escapes is looked at.
void appendJsonText(std::string& out, std::string_view text);

// Appends the bytes as lower-case hexadecimal digits, two a byte.
void appendHex(std::string& out, std::string_view bytes);

// One JSON object, built field by field in the order given: in a string of
// its own, or appended to one given (a line, or an array that holds it).
class JsonObject {
public:
    JsonObject() : text_(&own_) { own_ += '{'; }
    explicit JsonObject(std::string& into) : text_(&into) { into += '{'; }
    // Goes on with an object begun in `into` whose fields so far were written
    // by another builder (the same first fields of many lines, made once).
    static JsonObject resume(std::string& into) {
        JsonObject object(into, false);
        return object;
    }
    JsonObject(const JsonObject& other) : own_(other.own_), text_(other.text_ == &other.own_ ? &own_ : other.text_), first_(other.first_) {}
    JsonObject& operator=(const JsonObject& other) {
        own_ = other.own_;
        text_ = other.text_ == &other.own_ ? &own_ : other.text_;
        first_ = other.first_;
        return *this;
    }
    JsonObject& number(std::string_view key, std::int64_t value);
    JsonObject& boolean(std::string_view key, bool value);
    JsonObject& null(std::string_view key);
    // A string; KEY_bytes follows it when `text` is no UTF-8 text.
    JsonObject& string(std::string_view key, std::string_view text);
    // A name field of a save file (its bytes up to the first NUL), as UTF-8
    // text; KEY_bytes follows it when the text does not convert back to
    // exactly these bytes.
    JsonObject& name(std::string_view key, std::string_view bytes);
    // A value already written as JSON (an object, an array).
    JsonObject& raw(std::string_view key, std::string_view json);
    // Starts the value of `key`, which the caller then appends to the string
    // returned (an array of objects built over it, say).
    std::string& value(std::string_view key);
    // Closes the object and returns the string that holds it; the builder is
    // not used afterwards.
    const std::string& close();

private:
    JsonObject(std::string& into, bool first) : text_(&into), first_(first) {}
    void key(std::string_view key);
    // KEY_bytes: the exact bytes of the string just written as `name`.
    void bytes(std::string_view name, std::string_view bytes);
    std::string own_;
    std::string* text_;
    bool first_ = true;
};

}  // namespace rostrix

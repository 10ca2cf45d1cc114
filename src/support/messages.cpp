/*
 * Builds and writes the program's messages: say formats a printf-style text and writes it with one
 * fwrite, either as it is or, when jsonOutput is set, as the "text" field of the JSON object a
 * Note has gathered. A Note made while jsonOutput is off holds no object, so its chained adders do
 * nothing. say writes to msgStream, sayProgress does so only when verbose is nonzero, and sayTo
 * writes to a given stream; whether each write went through is handed to noteWrite.
 */
#include "support/messages.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>
#include <utility>

#include "support/write_errors.h"
#include "text/name_text.h"

namespace rostrix {

std::FILE* msgStream = stderr;
int verbose = 0;

Note::Note(const char* code) {
    if (!jsonOutput) return;
    object_.emplace();
    object_->string("type", "message").string("code", code);
}

// Unlike the constructor, a part carries only its code, with no "type" member.
Note Note::part(const char* code) {
    Note note;
    if (jsonOutput) note.object_.emplace().string("code", code);
    return note;
}

Note& Note::number(const char* key, std::int64_t value) {
    if (object_) object_->number(key, value);
    return *this;
}

Note& Note::flag(const char* key, bool value) {
    if (object_) object_->boolean(key, value);
    return *this;
}

Note& Note::string(const char* key, std::string_view text) {
    if (object_) object_->string(key, text);
    return *this;
}

Note& Note::name(const char* key, const char* field, std::size_t width) {
    if (object_) object_->name(key, fieldText(field, width));
    return *this;
}

Note& Note::raw(const char* key, std::string_view json) {
    if (object_) object_->raw(key, json);
    return *this;
}

// The "error" member holds the strerror text, and "errno" holds the symbolic name, or JSON null
// for a number errorName does not list.
Note& Note::error(int errorNumber) {
    if (!object_) return *this;
    object_->string("error", std::strerror(errorNumber));
    const char* name = errorName(errorNumber);
    if (name != nullptr) {
        object_->string("errno", name);
    } else {
        object_->null("errno");
    }
    return *this;
}

std::string Note::object(std::string_view text) {
    if (!object_) return {};
    // One trailing newline is dropped, since line() adds its own after the closed object.
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    return object_->string("text", text).close();
}

std::string Note::line(std::string_view text) {
    std::string json = object(text);
    json += '\n';
    return json;
}

const char* errorName(int errorNumber) {
    struct Named {
        int number;
        const char* name;
    };
    static const Named names[] = {
        {ENOENT, "ENOENT"}, {EACCES, "EACCES"}, {EPERM, "EPERM"},   {EISDIR, "EISDIR"},
        {ENOTDIR, "ENOTDIR"}, {EIO, "EIO"},     {ENOSPC, "ENOSPC"}, {EROFS, "EROFS"},
        {EEXIST, "EEXIST"}, {EBADF, "EBADF"},   {EINVAL, "EINVAL"}, {ENAMETOOLONG, "ENAMETOOLONG"},
        {ELOOP, "ELOOP"},   {EMFILE, "EMFILE"}, {ENFILE, "ENFILE"}, {ENOMEM, "ENOMEM"},
        {EFBIG, "EFBIG"},   {EPIPE, "EPIPE"},   {EBUSY, "EBUSY"},   {ETXTBSY, "ETXTBSY"},
        {EXDEV, "EXDEV"},   {EAGAIN, "EAGAIN"}, {EINTR, "EINTR"},   {ENXIO, "ENXIO"},
        {ENODEV, "ENODEV"},
    };
    for (const Named& named : names) {
        if (named.number == errorNumber) return named.name;
    }
    return nullptr;
}

namespace {

void write(std::FILE* stream, Note& note, const char* format, va_list args) {
    // The text is made first and written with one request, as a fixed text
    // is: a formatted write may reach the system at once, and where standard
    // output turns binary for a save after the start message (-e), that
    // message must be written as the rest are.
    va_list again;
    va_copy(again, args);
    // A null buffer makes vsnprintf return only the length it needs, and this pass uses up args,
    // so the second pass formats from the copy. A negative length leaves the text empty.
    const int length = std::vsnprintf(nullptr, 0, format, args);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    // Passing size()+1 lets vsnprintf's terminator land on the string's own NUL, so all of the
    // characters are kept; for example, a length of 12 passes 13.
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    // In JSON mode the formatted text becomes the object's "text" field, and line() adds the
    // newline.
    const std::string line = jsonOutput ? note.line(text) : std::move(text);
    noteWrite(stream, std::fwrite(line.data(), 1, line.size(), stream) == line.size());
}

}  // namespace

void say(Note note, const char* format, ...) {
    va_list args;
    va_start(args, format);
    write(msgStream, note, format, args);
    va_end(args);
}

void sayProgress(Note note, const char* format, ...) {
    if (!verbose) return;
    va_list args;
    va_start(args, format);
    write(msgStream, note, format, args);
    va_end(args);
}

void sayTo(std::FILE* stream, Note note, const char* format, ...) {
    va_list args;
    va_start(args, format);
    write(stream, note, format, args);
    va_end(args);
}

}  // namespace rostrix

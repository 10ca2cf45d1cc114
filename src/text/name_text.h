// Names as the user reads and writes them. A save file holds names in
// Shift_JIS; after -u, listings and -V messages write them as UTF-8 and
// scripts are read as UTF-8; a script that begins with a byte order mark is
// UTF-8 text whatever the option says.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rostrix {

// Nonzero after -u: listings and scripts are UTF-8 text. Set by main.
extern int utf8Text;

// A name field's bytes: up to its first NUL, or all `width` bytes.
std::string_view fieldText(const char* field, std::size_t width);

// A name field as a listing or a -V message writes it: its bytes as they
// stand, or after -u or --json as UTF-8, a byte that is no part of a
// Shift_JIS character written \xHH.
std::string listedName(const char* field, std::size_t width);

// The player name of a check line after -u: UTF-8, where every backslash
// begins a \xHH that stands for one byte of the field: a byte that is no part
// of a Shift_JIS character, a control byte (0x80 too), 0x7F or the backslash
// itself. So
// no name can forge a column or a line, nor show as another name.
std::string checkedPlayerName(const char* field, std::size_t width);

// Why a name column of a script cannot be stored.
struct NameProblem {
    enum Kind {
        None,        // it can be stored
        Utf8Text,    // UTF-8 text in a script of bytes (without -u)
        NotUtf8,     // a byte that is no UTF-8 in a UTF-8 script: `byte`
        Unwritable,  // a character Shift_JIS cannot write: `character`, `code`
    } kind = None;
    unsigned char byte = 0;
    std::string character;  // as UTF-8
    char32_t code = 0;
    std::string reason;  // for "skipped line N: ..."; empty for None
};

// Makes `text`, a name column of a script, the bytes its field takes. A UTF-8
// script's name is converted to Shift_JIS. A script of bytes keeps them,
// unless they are UTF-8 holding bytes beyond ASCII and no Shift_JIS: the
// mark of a script saved as UTF-8 and read without -u. Returns why the name
// cannot be stored (kind None when it can); `what` is "player name" or "team
// name".
NameProblem scriptName(std::string& text, bool utf8Script, const char* what);

}  // namespace rostrix

// A script's encoding, decided once for the whole script from the text of its
// names (and, where paths are text, its paths): a script that says nothing of
// its encoding (no -u, no byte order mark) but whose text is UTF-8 throughout
// was typed in a UTF-8 editor (Notepad saves so), whatever one name alone
// would suggest. Many Japanese names in UTF-8 are well-formed Shift_JIS too
// (アーサー, 騎士団, プレイヤー), so no one name can tell.
#pragma once

#include <string_view>

namespace rostrix {

class ScriptEncodingEvidence {
public:
    // Takes one text field of the script.
    void field(std::string_view text);

    // Whether the script is UTF-8 text: every byte of 0x80 or more in its
    // fields is part of a well-formed UTF-8 character, and at least one
    // character takes three bytes or more (every kana and kanji does; a pair
    // of Shift_JIS half-width katakana can read as a two-byte one).
    bool utf8Text() const { return !notUtf8_ && wideCharacter_; }

private:
    bool notUtf8_ = false;
    bool wideCharacter_ = false;
};

// Whether `text`, which was to be UTF-8, is no UTF-8 but well-formed
// Shift_JIS: a Shift_JIS script read as UTF-8.
bool looksLikeShiftJis(std::string_view text);

}  // namespace rostrix

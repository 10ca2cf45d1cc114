// File names as the systems that run the shown commands compare them. On
// Windows (NTFS) and macOS (APFS) two names that differ only in case are
// one file, and on macOS so are two that differ only in how an accented
// letter is composed ("é" as one character, or "e" and an accent); Windows
// also drops dots and spaces at the end of a name. A name the page writes
// must not meet a name it reads in any of these ways, or the command would
// write over that file.
//
// Case is folded one character at a time, as both systems do: NTFS by its
// table of capitals, APFS by Unicode's case folding, which may be the full
// one: there "ß" folds to "ss". A name either system may take for an open
// file's is refused, and refusing asks only for another name, so the fold
// here joins what either joins: a character whose capital is more than one
// character folds to that capital's lower case ("ß" to "ss", "ﬁ" to "fi").
// It follows no language: "İ" (I with a dot) is not "i", and the Turkish
// dotless "ı" is not "i" either (NTFS and Unicode's folding both keep it
// apart, though its capital is "I"). Full-width letters fold to full-width
// letters ("Ａ" is "ａ", as NTFS has it) and never meet the ASCII ones.
//
// The browser has no case folding of its own but in regular expressions:
// with the flags "iu" a pattern matches a character exactly when the two
// fold alike. A character folds to its lower case, or to the lower case of
// its capital where that is the same letter by the expression's folding
// ("ſ", the long s, folds to "s"; "ς", the final sigma, to "σ"; "µ", the
// micro sign, to "μ"); a lower case of more than one character ("İ" has "i"
// and a dot) is no fold.

/**
 * @param {string} a one character
 * @param {string} b one character
 */
const foldAlike = (a, b) => new RegExp(`^\\u{${/** @type {number} */ (a.codePointAt(0)).toString(16)}}$`, 'iu').test(b);

/** @param {string} s */
const single = (s) => s.length === 1 || (s.length === 2 && /** @type {number} */ (s.codePointAt(0)) > 0xffff);

/** @param {string} c one character */
function foldCharacter(c) {
  const lower = c.toLowerCase();
  const capital = c.toUpperCase();
  const viaCapital = capital.toLowerCase();
  if (!single(capital)) return viaCapital;
  if (viaCapital !== lower && single(viaCapital) && foldAlike(c, viaCapital)) return viaCapital;
  return single(lower) ? lower : c;
}

// Every change to the new save compares its names with those of the open
// files, a thousand of them at times: each name's form is kept once made.
/** @type {Map<string, string>} */
const known = new Map();
const KNOWN_MOST = 20000;

/**
 * The form of a file name that two names share exactly when Windows or
 * macOS takes them for the same file: decomposed, each character folded,
 * composed again, without the dots and spaces Windows drops at its end.
 * @param {string} name
 * @returns {string}
 */
export function fileKey(name) {
  let key = known.get(name);
  if (key === undefined) {
    key = Array.from(name.normalize('NFD'), foldCharacter).join('').normalize('NFC').replace(/[. ]+$/u, '');
    if (known.size >= KNOWN_MOST) known.clear();
    known.set(name, key);
  }
  return key;
}

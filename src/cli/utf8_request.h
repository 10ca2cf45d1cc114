// Whether a command line asks for UTF-8 text (-u), found before the options
// are parsed: on some systems the arguments themselves must then be taken
// again, as UTF-8, before anything reads them.
#pragma once

namespace rostrix {

// true when -u or --utf8 stands among the options, read as parseOptions
// reads them: the value of -o and the script after -m or -b are paths, and
// everything after -l, -k or -c is a save file, whatever it looks like.
bool asksForUtf8Text(int argc, char** argv);

}  // namespace rostrix

// Keeping a run's output apart from what it reads: a listing or a check
// written over a save it lists, or a save file written over its own script,
// would destroy the very file the run was asked about.
#pragma once

#include "cli/options.h"

namespace rostrix {

// Whether the output named by -o may be written: false, after saying so,
// when it is one of the files the task reads (the files after -l, -k or -c,
// standard input for "-"; the script of -m or -b), however it is named. A
// save that -m or -b reads as a source may be its output: that is an edit in
// place. An output that is not a regular file (nothing yet, a device) is
// never refused here. Nothing is read, created or changed.
bool outputApartFromInputs(const CommandLine& line, int argc, char** argv, const StandardStreams& streams);

}  // namespace rostrix

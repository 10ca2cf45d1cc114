/*
 * Keeps one table of option spellings and looks arguments up in it by exact, case-sensitive match.
 * asksFor walks the command line the way the parser does: it skips the argument an option takes,
 * and it stops at the first option that takes the rest or ends the run.
 */
#include "cli/option_table.h"

#include <cstring>

namespace rostrix {

namespace {

// Each spelling appears once, so the first match is the only one; several spellings may share one
// Option.
constexpr OptionForm kOptions[] = {
    {"-v", Option::Version, Takes::Ends},
    {"--version", Option::Version, Takes::Ends},
    {"-h", Option::Usage, Takes::Ends},
    {"-?", Option::Usage, Takes::Ends},
    {"--help", Option::Help, Takes::Ends},
    {"-V", Option::Verbose, Takes::Nothing},
    {"-e", Option::MessagesToOut, Takes::Nothing},
    {"-u", Option::Utf8, Takes::Nothing},
    {"--utf8", Option::Utf8, Takes::Nothing},
    {"--json", Option::Json, Takes::Nothing},
    {"-a", Option::AutoName4, Takes::Nothing},
    {"-a4", Option::AutoName4, Takes::Nothing},
    {"-a3", Option::AutoName3, Takes::Nothing},
    {"-a2", Option::AutoName2, Takes::Nothing},
    {"-o", Option::Output, Takes::NextArgument},
    {"-l", Option::List, Takes::Rest},
    {"-k", Option::ListUnits, Takes::Rest},
    {"-c", Option::Check, Takes::Rest},
    {"--check", Option::Check, Takes::Rest},
    {"-m", Option::TeamScript, Takes::NextArgument},
    {"-b", Option::VekScript, Takes::NextArgument},
    {"-rv", Option::RepairColumns, Takes::Nothing},
    {"-rh", Option::RepairRows, Takes::Nothing},
};

}  // namespace

const OptionForm* findOption(const char* argument) {
    for (const OptionForm& form : kOptions) {
        if (std::strcmp(argument, form.spelling) == 0) return &form;
    }
    return nullptr;
}

// For {prog, -o, -u}, -o takes -u as its path, so asking for Utf8 gives false. For {prog, -l, -u},
// the scan stops at -l. An unknown argument never takes the one after it.
bool asksFor(int argc, char** argv, Option option) {
    for (int i = 1; i < argc; ++i) {
        const OptionForm* form = findOption(argv[i]);
        if (form == nullptr) continue;
        if (form->option == option) return true;
        if (form->takes == Takes::NextArgument) ++i;
        if (form->takes == Takes::Rest || form->takes == Takes::Ends) return false;
    }
    return false;
}

}  // namespace rostrix

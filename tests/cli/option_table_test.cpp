// Which command lines ask for UTF-8 text (or JSON) before the options are
// read: -u and --utf8 (--json) among the options, never a path that looks
// like one.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cli/option_table.h"

namespace rostrix {
namespace {

struct Case {
    std::vector<std::string> args;
    bool asks;
    Option option = Option::Utf8;
};

// A case names itself by its command line (the struct's padding bytes, which
// a byte dump would show, are never set).
void PrintTo(const Case& c, std::ostream* os) {
    for (const std::string& arg : c.args) *os << arg << ' ';
    *os << (c.asks ? "asks" : "does not ask");
}

class Utf8Request : public ::testing::TestWithParam<Case> {};

TEST_P(Utf8Request, FindsTheOptionOnly) {
    std::vector<std::string> args = GetParam().args;
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    EXPECT_EQ(asksFor(static_cast<int>(args.size()), argv.data(), GetParam().option), GetParam().asks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Request,
    ::testing::Values(Case{{"rostrix", "-u", "-l", "a.sqd"}, true}, Case{{"rostrix", "--utf8", "-c", "a.sqd"}, true},
                      Case{{"rostrix", "-e", "-o", "out.sqd", "-u", "-m", "s.txt"}, true},
                      Case{{"rostrix", "-b", "-", "-u"}, true}, Case{{"rostrix", "-l", "a.sqd"}, false},
                      // Paths, whatever they look like.
                      Case{{"rostrix", "-l", "-u"}, false}, Case{{"rostrix", "-k", "a.sqd", "--utf8"}, false},
                      Case{{"rostrix", "--check", "-u"}, false}, Case{{"rostrix", "-o", "-u", "-m", "s.txt"}, false},
                      Case{{"rostrix", "-m", "-u"}, false}, Case{{"rostrix", "-b", "--utf8", "-o", "x"}, false},
                      Case{{"rostrix", "-uu"}, false}, Case{{"rostrix"}, false},
                      // The run ends at -v: nothing after it is read.
                      Case{{"rostrix", "-v", "-u"}, false},
                      Case{{"rostrix", "-e", "--json", "-c", "a.sqd"}, true, Option::Json},
                      Case{{"rostrix", "-o", "--json", "-l", "a.sqd"}, false, Option::Json},
                      Case{{"rostrix", "-u", "-k", "--json"}, false, Option::Json}));

}  // namespace
}  // namespace rostrix

// Which built-in calls the assembly redirects to the guarded versions, and which it leaves.
#include <gtest/gtest.h>

#include "framework/ShaderAssembly.h"
#include "framework/shaders/EffectLibrary.h"
#include "framework/shaders/WrapperMain.h"

namespace {

// One input and its expected output; the name identifies the row when a check fails.
struct RewriteCase {
    const char* name;
    const char* text;
    const char* rewritten;
};

TEST(RewriteSafeMath, RedirectsOnlyRealCalls) {
    // A name is redirected when no letter, digit, underscore or dot stands directly before it and
    // an opening parenthesis follows, with only spaces or tabs between. Those blanks are kept, and
    // a newline there blocks the match. The rows that end in a name or in blanks make the search
    // for the parenthesis run into the end of the text, and "skipped then rewritten" checks that a
    // rejected match does not stop the scan. GLSL comments get no special treatment.
    const RewriteCase cases[] = {
        {"call", "x = pow(a, b);", "x = fxPow(a, b);"},
        {"space before the parenthesis", "x = pow (a, b);", "x = fxPow (a, b);"},
        {"tab before the parenthesis", "x = pow\t(a, b);", "x = fxPow\t(a, b);"},
        {"spaces and tabs", "pow \t \t(a, b)", "fxPow \t \t(a, b)"},
        {"newline before the parenthesis", "x = pow\n(a, b);", "x = pow\n(a, b);"},
        {"identifier ending in the name", "mypow(a, b)", "mypow(a, b)"},
        {"underscore before", "_pow(a, b)", "_pow(a, b)"},
        {"member access", "x.pow(a, b)", "x.pow(a, b)"},
        {"digit before", "x2pow(a, b)", "x2pow(a, b)"},
        {"longer identifier", "powf(a, b)", "powf(a, b)"},
        {"inversesqrt", "inversesqrt(x)", "inversesqrt(x)"},
        {"sqrt at the start of the text", "sqrt(x)", "fxSqrt(x)"},
        {"after an operator", "1.0-sqrt(x)", "1.0-fxSqrt(x)"},
        {"log2 before log", "log2(x) + log(y)", "fxLog2(x) + fxLog(y)"},
        {"atan2 is not atan", "atan2(y, x)", "atan2(y, x)"},
        {"normalized is not normalize", "normalized(v)", "normalized(v)"},
        {"name at the very end", "y = pow", "y = pow"},
        {"name and blanks at the very end", "y = pow \t", "y = pow \t"},
        {"name followed by something else", "float pow = 1.0; pow;", "float pow = 1.0; pow;"},
        {"nested calls", "pow(pow(x, 2.0), 3.0)", "fxPow(fxPow(x, 2.0), 3.0)"},
        {"skipped then rewritten", "mypow(a) + pow(b)", "mypow(a) + fxPow(b)"},
        {"comments are rewritten too", "// pow(x)", "// fxPow(x)"},
        {"all seven",
         "smoothstep(a) normalize(b) sqrt(c) pow(d) atan(e) log2(f) log(g)",
         "fxSmoothstep(a) fxNormalize(b) fxSqrt(c) fxPow(d) fxAtan(e) fxLog2(f) fxLog(g)"},
        {"case-sensitive", "Pow(x) SQRT(x)", "Pow(x) SQRT(x)"},
        {"empty text", "", ""},
    };
    for (const RewriteCase& c : cases) EXPECT_EQ(vyrfx::RewriteSafeMath(c.text), c.rewritten) << c.name;
}

// Already-guarded names never match again (fxLog2 holds "Log2", not "log2"), so the body of
// the main program comes out of a second rewrite unchanged.
TEST(RewriteSafeMath, IsStableOnItsOwnOutput) {
    // Uses the real library and wrapper, so calls in shapes the table above does not list are
    // covered too.
    const std::string body = vyrfx::EffectLibraryText() + vyrfx::kWrapperMain;
    const std::string once = vyrfx::RewriteSafeMath(body);
    // If a guarded name could match again, a second pass would add another prefix and call a
    // function that does not exist.
    EXPECT_EQ(vyrfx::RewriteSafeMath(once), once);
    // Keeps the check above from passing trivially, as it would if the rewrite changed nothing.
    EXPECT_NE(once, body);  // the library does call the guarded built-ins
}

}  // namespace

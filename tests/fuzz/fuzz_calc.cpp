// The calculator's expression engine on arbitrary input: each line of the
// input is evaluated in turn in one session (so variables and `ans` carry
// over), its result formatted at several digit counts.
//
// Checked: no crash, sanitizer report or escaping exception; an error's
// position and length lie within the line (the caret may sit one past its
// end); a value's text is a bounded, NUL-free string.
#include <cstdint>
#include <string>

#include "calc.hpp"
#include "fuzz_util.hpp"

using fz::fail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    calc::Session session;
    std::string input(reinterpret_cast<const char *>(data), size);
    size_t start = 0;
    while (start <= input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos)
            end = input.size();
        std::string line = input.substr(start, end - start);
        start = end + 1;

        calc::Outcome out = session.evaluate(line);
        switch (out.kind) {
        case calc::Outcome::kError:
            if (out.error.pos > line.size() || out.error.len == 0 ||
                out.error.pos + out.error.len > line.size() + 1)
                fail("error at %zu+%zu outside a line of %zu bytes: %s", out.error.pos, out.error.len,
                     line.size(), out.error.message.c_str());
            if (out.error.message.empty())
                fail("error without a message");
            break;
        case calc::Outcome::kValue:
            for (int digits : {1, 32, 60}) {
                std::string text = calc::format(out.value, digits);
                if (text.empty() || text.size() > 2 * 130 + 8 || text.find('\0') != std::string::npos)
                    fail("value text of %zu bytes", text.size());
            }
            break;
        case calc::Outcome::kEmpty:
            break;
        default:
            fail("unknown outcome kind %d", (int)out.kind);
        }
    }
    return 0;
}

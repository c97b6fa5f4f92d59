// tandra-calc -- a 32-digit calculator on the tandra class layer.
//
//   tandra-calc [--exact] [--digits N] EXPRESSION...   one result per argument
//   tandra-calc [--exact] [--digits N]                 one expression per line of stdin
//
// Results go to standard output, one line each; errors go to standard error
// with the line or argument, the column and a caret under it.  On arguments
// the first error ends the run with status 2; on standard input the next line
// is read, and the status at the end is 1 if any line failed.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "calc.hpp"
#include "tandra_io.h"

#if TANDRA_CALC_LIBEDIT
#include <editline/readline.h>
#endif

namespace {

const char kProgram[] = "tandra-calc";

// The writer's digit limits, as the help text and the messages state them.
static_assert(TANDRA_MIN_DIGITS == 1 && TANDRA_MAX_DIGITS == 60 && TANDRA_DEFAULT_DIGITS == 32,
              "the help text below names the digit limits and the default");
// Quoted when --digits is the last argument and has no value; the text reads "1 to 60".
const std::string kDigitRange =
    std::to_string(TANDRA_MIN_DIGITS) + " to " + std::to_string(TANDRA_MAX_DIGITS);

// The HELP delimiter is needed because the examples contain a parenthesis followed by a quote, as
// in "exp(1)", which would end a plain raw string. Backslashes stay literal, so the printf example
// shows \n as typed. The assertion above ties 1, 60 and 32 to the macros; the 800 is written by
// hand and has to follow calc::kMaxExactDigits.
const char kHelp[] = R"HELP(Usage: tandra-calc [--exact] [--digits N] [--] [EXPRESSION...]

A calculator that works with about 32 significant decimal digits
(double-double numbers: the sum of two binary64 doubles).

Each EXPRESSION argument is evaluated and its result printed on its own line.
Without arguments, expressions are read from standard input, one per line;
on a terminal with a prompt and line editing.  An empty line is skipped,
and '#' starts a comment.  Type quit, exit or Ctrl-D to leave.

Options:
  --digits N   print N significant digits, 1 to 60 (default 32); digits
               are cut, never rounded
  --exact      print the exact digits of each result's value, rounded to
               nearest, in scientific form; --digits then takes 1 to 800
  -h, --help   show this text
  --           treat every later argument as an expression

An argument is an option only when it is -h or starts with '--' and a
letter; any other argument, such as -2^2 or --1, is an expression.

Numbers:      42  0.1  .5  5.  1.5e-10  2E+3   (0.1 is read as the nearest
              double-double to 1/10, not as the double 0.1)
Imaginary:    2i  3+4i  i
Operators:    + - * /  and ^ for power, right-associative and binding
              tighter than a sign: -2^2 = -4, 2^3^2 = 512, 2^-1 = 0.5;
              parentheses group
Constants:    pi  e  sqrt2  ln2  i  inf  nan
Functions:    exp log sqrt sin cos tan asin acos atan sinh cosh tanh
              abs floor ceil trunc round rint  (one argument)
              log1p expm1 log2 log10 exp2 cbrt asinh acosh atanh
              erf erfc tgamma lgamma
              pow(b, x)  atan2(y, x)  fmod(a, b)  hypot(a, b)
              complex arguments: exp log sqrt sin cos tan sinh cosh tanh,
              asin acos atan asinh acosh atanh, pow and ^ (principal
              branches), abs and abs_sqr (real results), re and im (the
              parts)
Variables:    x = 2 stores a value for later lines; ans is the previous result

A result with an imaginary part prints as "re + imi" or "re - imi".
Real-only functions refuse complex arguments.

Examples:
  $ tandra-calc "exp(1)"
  2.7182818284590452353602874713526
  $ tandra-calc 1/3 "sqrt(2)"
  0.3333333333333333333333333333333
  1.4142135623730950488016887242096
  $ tandra-calc --digits 10 pi
  3.141592653
  $ tandra-calc --exact --digits 40 0.7
  7.000000000000000000000000000000024651903e-1
  $ tandra-calc "(1+2i)*(3-i)"
  5.0000000000000000000000000000000 + 5.0000000000000000000000000000000i
  $ printf 'r = 2\npi*r^2\nans/2\n' | tandra-calc
  2.0000000000000000000000000000000
  12.566370614359172953850573533118
  6.2831853071795864769252867665590

Exit status: 0 on success; 2 for a bad option or when an expression given as
an argument has an error (the first error stops the run); 1 when some line
of standard input had an error (the other lines are still evaluated).
)HELP";

void print_error(const std::string &where, const std::string &line, const calc::Error &err)
{
    std::fflush(stdout); // keep results and errors in order when both go to one file
    std::string msg = std::string(kProgram) + ": " + where + "column " +
                      std::to_string(calc::column_of(line, err.pos)) + ": " + err.message + "\n" +
                      calc::caret_lines(line, err, "    ");
    std::fputs(msg.c_str(), stderr);
}

// How results print: the writer's digits (cut) or the exact ones (rounded).
struct Style {
    // Holds the count as parsed, possibly out of range, until main has read every option and
    // checked it.
    int digits = TANDRA_DEFAULT_DIGITS;
    bool exact = false;
};

// Leaves the text in stdout's buffer; print_error, the interactive loop and the end of main do the
// flushing.
void print_value(const calc::Value &v, const Style &style)
{
    const std::string text = style.exact ? calc::format_exact(v, style.digits) : calc::format(v, style.digits);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

// Called only while main handles options, before any expression is evaluated, so no result has
// been printed when it exits.
[[noreturn]] void usage_error(const std::string &msg)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram, msg.c_str(),
                 kProgram);
    std::exit(2);
}

// The count after --digits; its range is checked once every option is read
// (it depends on --exact).  Whole decimal numbers only: no sign, no blanks,
// no trailing text.
int parse_digits(const std::string &text)
{
    // At most four characters keeps the value at 9999 or below, so atoi cannot overflow. Length
    // counts, not value: "0800" gives 800, but "00032" is refused. The empty text left by
    // "--digits=" is refused too.
    bool ok = !text.empty() && text.size() <= 4;
    for (char c : text) ok = ok && c >= '0' && c <= '9';
    if (!ok)
        usage_error("--digits needs a whole number, not '" + text + "'");
    return std::atoi(text.c_str());
}

// The word must stand alone on the line: "quit = 2" and "quit # done" go to the evaluator instead.
bool is_quit(const std::string &line)
{
    std::size_t a = line.find_first_not_of(" \t");
    std::size_t b = line.find_last_not_of(" \t");
    // A blank line has no first or last character to cut between, so it must leave before substr
    // is called with npos.
    if (a == std::string::npos) return false;
    // b is the index of the last character kept, hence the + 1: for "  quit " a is 2, b is 5 and
    // the length is 4.
    const std::string word = line.substr(a, b - a + 1);
    return word == "quit" || word == "exit";
}

// Reads one line: with line editing on a terminal, plainly otherwise.
bool read_line(bool interactive, std::string &line)
{
#if TANDRA_CALC_LIBEDIT
    if (interactive) {
        // readline returns a malloc'ed line without its newline, which the caller must free, or
        // null at end of input.
        char *text = readline("> ");
        if (!text) {
            std::fputc('\n', stdout);
            return false;
        }
        line = text;
        std::free(text);
        if (line.find_first_not_of(" \t") != std::string::npos) add_history(line.c_str());
        return true;
    }
#else
    if (interactive) {
        // The prompt has no newline, so it needs the flush to be sure of showing before the read
        // waits.
        std::fputs("> ", stdout);
        std::fflush(stdout);
    }
#endif
    if (!std::getline(std::cin, line)) {
        if (interactive) std::fputc('\n', stdout);
        return false;
    }
    // The lexer would skip the '\r' as a blank, but is_quit trims only spaces and tabs and would
    // not recognise "quit\r".
    if (!line.empty() && line.back() == '\r') line.pop_back(); // CRLF files
    return true;
}

// One session serves all lines, which is how variables and ans carry over. A failed line is
// remembered in the status even if later lines succeed or quit ends the loop.
int run_stdin(const Style &style)
{
    // Only standard input decides this; redirecting the output does not turn the prompt off.
    const bool interactive = isatty(STDIN_FILENO) != 0;
    calc::Session session;
    std::string line;
    bool failed = false;
    // Blank and comment lines are counted although they print nothing, so the number in a message
    // matches the line in the input file.
    for (unsigned long number = 1; read_line(interactive, line); ++number) {
        if (is_quit(line)) break;
        const calc::Outcome out = session.evaluate(line);
        if (out.kind == calc::Outcome::kValue) {
            print_value(out.value, style);
        } else if (out.kind == calc::Outcome::kError) {
            failed = true;
            print_error(interactive ? "" : "line " + std::to_string(number) + ", ", line, out.error);
        }
        if (interactive) std::fflush(stdout);
    }
    return failed ? 1 : 0;
}

// The arguments share one session, so "x=2" "x^2" prints 2 and then 4. Results before a failing
// argument have already been printed.
int run_arguments(const std::vector<std::string> &exprs, const Style &style)
{
    calc::Session session;
    for (std::size_t k = 0; k < exprs.size(); ++k) {
        calc::Outcome out = session.evaluate(exprs[k]);
        // A blank or comment-only argument is an error here, while run_stdin skips such a line.
        // The position is one past the end, so "" reports column 1.
        if (out.kind == calc::Outcome::kEmpty) {
            out.kind = calc::Outcome::kError;
            out.error = calc::Error{"empty expression", exprs[k].size(), 1};
        }
        if (out.kind == calc::Outcome::kError) {
            // The number counts expressions only, leaving options out, and is omitted when there
            // is just one.
            print_error(exprs.size() > 1 ? "argument " + std::to_string(k + 1) + ", " : "",
                        exprs[k], out.error);
            return 2;
        }
        print_value(out.value, style);
    }
    return 0;
}

} // namespace

// Reads all arguments before evaluating anything, so options may follow expressions and still
// apply to every result. When --digits is repeated, the last one counts, though each must parse.
int main(int argc, char **argv)
{
    Style style;
    std::string digits_text;
    std::vector<std::string> exprs;
    bool options_done = false;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (options_done) {
            exprs.push_back(arg);
        } else if (arg == "--") {
            options_done = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (arg == "--exact") {
            style.exact = true;
        } else if (arg == "--digits") {
            if (k + 1 >= argc) usage_error("--digits needs a number from " + kDigitRange);
            // Takes the next argument whatever it looks like, so "--digits --exact" fails in
            // parse_digits.
            digits_text = argv[++k];
            style.digits = parse_digits(digits_text);
        } else if (arg.compare(0, 9, "--digits=") == 0) {
            digits_text = arg.substr(9);
            style.digits = parse_digits(digits_text);
        } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0 &&
                   std::isalpha(static_cast<unsigned char>(arg[2]))) {
            // --x... is an option; --1 or --(2) is a double negation.
            usage_error("unknown option '" + arg + "'");
        } else {
            // Also receives "-2^2", "--1", an empty argument and, after the first "--", anything
            // at all.
            exprs.push_back(arg);
        }
    }
    // Has to wait until the loop ends, since --exact may come after the count: "--digits 100
    // --exact" is valid. The default of 32 fits both ranges, so digits_text is set whenever the
    // message below quotes it.
    const int max_digits = style.exact ? calc::kMaxExactDigits : TANDRA_MAX_DIGITS;
    if (style.digits < TANDRA_MIN_DIGITS || style.digits > max_digits)
        usage_error("--digits needs a whole number from " + std::to_string(TANDRA_MIN_DIGITS) + " to " +
                    std::to_string(max_digits) + (style.exact ? "" : " (to 800 with --exact)") + ", not '" +
                    digits_text + "'");
    // A bare "--" adds no expression, so it also reads standard input.
    const int status = exprs.empty() ? run_stdin(style) : run_arguments(exprs, style);
    // Flushing here rather than at exit lets a failed write, such as on a full disk, turn status 0
    // into 1; a status of 1 or 2 is kept.
    if (std::fflush(stdout) != 0) return status ? status : 1;
    return status;
}

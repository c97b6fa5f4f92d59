// tandra_text.hpp -- reading tnd::float128 and tnd::complex128 from streams,
// and the _dd literal.  Both go through the strict and exact readers of
// tandra_text.h, so a program that includes this header links libtandra_ext
// (CMake target tandra::ext), as writing to streams (tandra.hpp) does.
#ifndef TANDRA_TEXT_HPP
#define TANDRA_TEXT_HPP

#include <cstddef>
#include <istream>
#include <string>

#include "tandra.hpp"
#include "tandra_complex.hpp"
#include "tandra_text.h"

namespace tnd {

namespace detail {

// The characters of `is` up to the next white space or one of `stops` (not
// consumed), or the end of the stream, which sets eofbit.
template <class CharT, class Traits>
std::string read_token(std::basic_istream<CharT, Traits> &is, const char *stops)
{
    std::string token;
    const std::ctype<CharT> &ct = std::use_facet<std::ctype<CharT>>(is.getloc());
    for (;;) {
        typename Traits::int_type c = is.rdbuf()->sgetc();
        if (Traits::eq_int_type(c, Traits::eof())) {
            is.setstate(std::ios_base::eofbit);
            break;
        }
        CharT ch = Traits::to_char_type(c);
        if (ct.is(std::ctype_base::space, ch))
            break;
        char n = ct.narrow(ch, '\0');
        bool stop = false;
        for (const char *s = stops; *s; ++s)
            stop = stop || n == *s;
        if (stop)
            break;
        // a character outside the basic set narrows to NUL and fails the
        // token, as it fails the grammar
        token.push_back(n == '\0' ? '\x01' : n);
        is.rdbuf()->sbumpc();
    }
    return token;
}

// The token read as a whole number by the correctly rounded reader: true
// and *x set, or false when the token is empty or has anything after the
// number (the grammar of tandra_text.h).
inline bool parse_whole(const std::string &token, float128 *x)
{
    const char *end = nullptr;
    tandra v = tandra_from_string_exact(token.c_str(), &end);
    if (token.empty() || end != token.c_str() + token.size())
        return false;
    *x = float128(v);
    return true;
}

// Skips white space and returns the next character (not consumed), or EOF
// (eofbit set).
template <class CharT, class Traits>
typename Traits::int_type peek_after_space(std::basic_istream<CharT, Traits> &is)
{
    const std::ctype<CharT> &ct = std::use_facet<std::ctype<CharT>>(is.getloc());
    for (;;) {
        typename Traits::int_type c = is.rdbuf()->sgetc();
        if (Traits::eq_int_type(c, Traits::eof())) {
            is.setstate(std::ios_base::eofbit);
            return c;
        }
        if (!ct.is(std::ctype_base::space, Traits::to_char_type(c)))
            return c;
        is.rdbuf()->sbumpc();
    }
}

} // namespace detail

// Reads one white-space-delimited token (after skipping white space, unless
// noskipws) and sets x to its value when the whole token is a number:
// an optional sign, then digits with an optional point and exponent, or
// nan, inf or infinity in any case.  The value is the pair nearest to the
// token's decimal value (tandra_from_string_exact), so what operator<<
// writes with setprecision(max_digits10) reads back to the same pair.  Otherwise failbit is set and x
// becomes 0, as for the built-in types; the token is consumed either way.
// Reaching the end of the stream sets eofbit; a stream that holds only
// white space sets failbit and leaves x unchanged.
template <class CharT, class Traits>
std::basic_istream<CharT, Traits> &operator>>(std::basic_istream<CharT, Traits> &is, float128 &x)
{
    typename std::basic_istream<CharT, Traits>::sentry ok(is);
    if (!ok)
        return is;
    std::string token = detail::read_token(is, "");
    if (!detail::parse_whole(token, &x)) {
        x = float128(0.0);
        is.setstate(std::ios_base::failbit);
    }
    return is;
}

// Reads the forms std::complex streams read: re, (re) or (re,im), white
// space allowed around the parts; each part as operator>> on float128
// reads it, but ended also by ',' or ')'.  On failure failbit is set and z
// is left unchanged, as for std::complex.
template <class CharT, class Traits>
std::basic_istream<CharT, Traits> &operator>>(std::basic_istream<CharT, Traits> &is, complex128 &z)
{
    typename std::basic_istream<CharT, Traits>::sentry ok(is);
    if (!ok)
        return is;
    const std::ctype<CharT> &ct = std::use_facet<std::ctype<CharT>>(is.getloc());
    auto next_is = [&](char want) {
        typename Traits::int_type c = detail::peek_after_space(is);
        if (Traits::eq_int_type(c, Traits::eof()) || ct.narrow(Traits::to_char_type(c), '\0') != want)
            return false;
        is.rdbuf()->sbumpc();
        return true;
    };
    float128 re, im(0.0);
    bool good;
    if (next_is('(')) {
        detail::peek_after_space(is);
        good = detail::parse_whole(detail::read_token(is, ",)"), &re);
        if (good && next_is(',')) {
            detail::peek_after_space(is);
            good = detail::parse_whole(detail::read_token(is, ")"), &im) && next_is(')');
        } else {
            good = good && next_is(')');
        }
    } else {
        good = detail::parse_whole(detail::read_token(is, ""), &re);
    }
    if (good)
        z = complex128(re, im);
    else
        is.setstate(std::ios_base::failbit);
    return is;
}

namespace detail {

// The characters of a numeric literal with the digit separators (') taken
// out; hexadecimal, binary and octal literals are refused at compile time.
template <char... Cs>
struct literal_text {
    static constexpr char raw[sizeof...(Cs) + 1] = {Cs..., '\0'};
    // raw has its bound spelled out and the tests are functions: clang
    // evaluates neither an array of unknown bound nor a member of the class
    // being defined in a constant expression.
    static constexpr bool prefixed()
    {
        return sizeof...(Cs) > 1 && raw[0] == '0' &&
               (raw[1] == 'x' || raw[1] == 'X' || raw[1] == 'b' || raw[1] == 'B');
    }
    // An integer literal with a leading zero is octal in C++; the decimal
    // reading would be a different number.
    static constexpr bool octal()
    {
        if (sizeof...(Cs) < 2 || raw[0] != '0' || prefixed())
            return false;
        for (char c : raw)
            if (c == '.' || c == 'e' || c == 'E')
                return false;
        return true;
    }
    std::string text() const
    {
        std::string s;
        for (char c : raw)
            if (c != '\'' && c != '\0')
                s.push_back(c);
        return s;
    }
};

} // namespace detail

inline namespace literals {

// 0.1_dd is the pair nearest to 1/10, read from the literal's decimal text
// by the correctly rounded reader (float128(0.1) is the double 0.1 instead).
// Integer and floating literals of any length and exponent are accepted;
// hexadecimal, binary and octal (0-led integer) literals are compile-time
// errors.  The text is read
// at run time, on each evaluation.
template <char... Cs>
float128 operator""_dd()
{
    using text = detail::literal_text<Cs...>;
    static_assert(!text::prefixed(), "the _dd literal takes decimal digits only");
    static_assert(!text::octal(), "an integer _dd literal with a leading zero would be octal");
    std::string s = text().text();
    return float128(tandra_from_string_exact(s.c_str(), nullptr));
}

} // namespace literals

} // namespace tnd

#endif // TANDRA_TEXT_HPP

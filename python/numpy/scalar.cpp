// scalar.cpp -- the scalar types of the two DTypes: tandra_numpy.float128, a
// numpy.floating, and tandra_numpy.complex128, a numpy.complexfloating.
// Each holds its element's bytes (two or four doubles, as stored in an
// array), so an element read out of an array and written back keeps its
// bits, non-normal pairs included.
//
// Arithmetic and comparisons go through NumPy's ufuncs on the operands as
// 0-d arrays: an operation on scalars gives the bits of the same ufunc on
// arrays, and mixed operands promote as they do for arrays (Python and NumPy
// numbers to the dtype).  tandra.Float128 / tandra.Complex128 operands are
// taken as the scalars of the same words.  Two real operands that NumPy
// would bring to the (Float128, Float128) loop skip the dispatch and call
// that loop's kernel on the one element (the same bits, at the speed of
// a float64 scalar operation rather than some 70 times slower).
//
// Text: str() is the shortest text that reads back to the same pair
// (tandra_to_string_shortest), laid out as Python lays out a float (fixed
// for decimal exponents -4..15, scientific otherwise); repr() is
// float128('<that text>'); format() with a float presentation type rounds
// the exact value hi + lo once, to nearest with ties to even, at the
// requested digit (tandra_to_string_exact), laid out as format() lays out
// a float.
#include "tandra_numpy.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "tandra_array.h"
#include "tandra_math.h"
#include "tandra_text.h"
#include "tandra_utils.h"

namespace tandra_numpy {

namespace {

struct Float128Object {
    PyObject_HEAD
    double w[2]; // hi, lo
};

struct Complex128Object {
    PyObject_HEAD
    double w[4]; // real hi, lo, imag hi, lo
};

tandra value_of(PyObject *s)
{
    const double *w = ((Float128Object *)s)->w;
    return tandra_from_hi_lo(w[0], w[1]);
}

tandra_complex cvalue_of(PyObject *s)
{
    const double *w = ((Complex128Object *)s)->w;
    tandra_complex z;
    z.real = tandra_from_hi_lo(w[0], w[1]);
    z.imag = tandra_from_hi_lo(w[2], w[3]);
    return z;
}

// ---- text --------------------------------------------------------------------

} // namespace

std::string shortest_text(tandra v)
{
    char sci[1024];
    size_t n = tandra_to_string_shortest(sci, sizeof sci, v);
    std::string s(sci, n < sizeof sci ? n : sizeof sci - 1);
    size_t e = s.find('e');
    if (e == std::string::npos)
        return s; // nan, inf, -inf
    bool negative = s[0] == '-';
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i)
        if (s[i] != '.')
            digits += s[i];
    long exp10 = std::strtol(s.c_str() + e + 1, nullptr, 10);
    std::string out = negative ? "-" : "";
    if (exp10 >= -4 && exp10 < 16) {
        if (exp10 < 0) {
            out += "0." + std::string((size_t)(-exp10 - 1), '0') + digits;
        } else {
            long int_digits = exp10 + 1;
            if ((long)digits.size() <= int_digits)
                out += digits + std::string((size_t)(int_digits - (long)digits.size()), '0') + ".0";
            else
                out += digits.substr(0, (size_t)int_digits) + "." + digits.substr((size_t)int_digits);
        }
    } else {
        out += digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        char ex[16];
        std::snprintf(ex, sizeof ex, "e%c%02ld", exp10 < 0 ? '-' : '+', exp10 < 0 ? -exp10 : exp10);
        out += ex;
    }
    return out;
}

namespace {

// Python's complex layout: "2j", "(1+2j)", "(nan-infj)".
std::string complex_text(tandra_complex z)
{
    std::string im = shortest_text(z.imag);
    if (im.size() >= 2 && im.compare(im.size() - 2, 2, ".0") == 0)
        im.resize(im.size() - 2);
    double re_hi, re_lo;
    tandra_extract(z.real, &re_hi, &re_lo);
    if (re_hi == 0.0 && !std::signbit(re_hi))
        return im + "j";
    std::string re = shortest_text(z.real);
    if (re.size() >= 2 && re.compare(re.size() - 2, 2, ".0") == 0)
        re.resize(re.size() - 2);
    if (im[0] != '-')
        im = "+" + im;
    return "(" + re + im + "j)";
}

// ---- format() ----------------------------------------------------------------

// A format directive (the mini-language of format()): [[fill]align][sign][z][#][0][width][grouping][.precision][type].
struct FormatDirective {
    char fill = ' ', align = 0, sign = '-', grouping = 0, type = 0;
    bool z = false, alt = false;
    long width = 0, precision = -1;
};

bool parse_directive(const std::string &s, FormatDirective *p)
{
    size_t i = 0;
    auto is_align = [](char c) { return c == '<' || c == '>' || c == '=' || c == '^'; };
    if (s.size() >= 2 && is_align(s[1])) {
        p->fill = s[0];
        p->align = s[1];
        i = 2;
    } else if (!s.empty() && is_align(s[0])) {
        p->align = s[0];
        i = 1;
    }
    if (i < s.size() && (s[i] == '+' || s[i] == '-' || s[i] == ' '))
        p->sign = s[i++];
    if (i < s.size() && s[i] == 'z') {
        p->z = true;
        ++i;
    }
    if (i < s.size() && s[i] == '#') {
        p->alt = true;
        ++i;
    }
    if (i < s.size() && s[i] == '0' && p->align == 0) {
        p->fill = '0';
        p->align = '=';
    }
    size_t b = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i;
    if (i - b > 9)
        return false;
    p->width = i > b ? std::strtol(s.c_str() + b, nullptr, 10) : 0;
    if (i < s.size() && (s[i] == ',' || s[i] == '_'))
        p->grouping = s[i++];
    if (i < s.size() && s[i] == '.') {
        b = ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        if (i == b || i - b > 9)
            return false;
        p->precision = std::strtol(s.c_str() + b, nullptr, 10);
    }
    if (i < s.size())
        p->type = s[i++];
    return i == s.size() && (p->type == 0 || std::strchr("eEfFgGn%", p->type) != nullptr);
}

// Decimal digits of |v| (finite, not zero): d[0] d[1] ... times 10^(k - n + 1).
struct Digits {
    std::string d;
    long k;
};

Digits scientific_digits(tandra v, int count, int mode)
{
    std::string t(count + 40, '\0');
    size_t n = tandra_to_string_exact(&t[0], t.size(), v, count, mode);
    t.resize(n);
    Digits r;
    size_t e = t.find('e');
    for (size_t i = 0; i < e; ++i)
        if (t[i] >= '0' && t[i] <= '9')
            r.d += t[i];
    r.k = std::strtol(t.c_str() + e + 1, nullptr, 10);
    return r;
}

// |v| rounded once (to nearest, ties to even) at the digit of weight
// 10^-decimals, as digits and exponent.  When that digit lies above the
// first significant digit the result is zero or one unit of it, decided
// from the exact digits.
Digits fixed_digits(tandra v, long decimals)
{
    long e = scientific_digits(v, 1, TANDRA_TEXT_TRUNCATE).k;
    long count = e + 1 + decimals;
    if (count >= 1)
        return scientific_digits(v, (int)std::min(count, 1400L), TANDRA_TEXT_NEAREST);
    bool up = false;
    if (count == 0) { // v in [10^-(decimals+1), 10^-decimals): compare with half a unit
        Digits all = scientific_digits(v, 1400, TANDRA_TEXT_TRUNCATE);
        up = all.d[0] > '5' || (all.d[0] == '5' && all.d.find_first_not_of('0', 1) != std::string::npos);
    }
    return up ? Digits{"1", -decimals} : Digits{"0", -decimals};
}

// Fixed notation of digits with exactly `decimals` digits after the point.
std::string place_fixed(const Digits &g, long decimals, bool alt)
{
    std::string ip, fp;
    for (long pos = std::max(g.k, 0L); pos >= -decimals; --pos) {
        long idx = g.k - pos;
        char c = idx >= 0 && idx < (long)g.d.size() ? g.d[(size_t)idx] : '0';
        (pos >= 0 ? ip : fp) += c;
    }
    return ip + (decimals > 0 || alt ? "." + fp : "");
}

std::string place_scientific(const Digits &g, long decimals, bool alt, char e)
{
    std::string d = g.d;
    d.resize((size_t)decimals + 1, '0');
    char ex[16];
    std::snprintf(ex, sizeof ex, "%c%c%02ld", e, g.k < 0 ? '-' : '+', g.k < 0 ? -g.k : g.k);
    return d.substr(0, 1) + (decimals > 0 || alt ? "." + d.substr(1) : "") + ex;
}

std::string strip_zeros(std::string s)
{
    size_t e = s.find_first_of("eE"), dot = s.find('.');
    if (dot == std::string::npos)
        return s;
    std::string tail = e == std::string::npos ? "" : s.substr(e);
    std::string head = e == std::string::npos ? s : s.substr(0, e);
    while (head.back() == '0')
        head.pop_back();
    if (head.back() == '.')
        head.pop_back();
    return head + tail;
}

std::string group_digits(const std::string &body, char sep)
{
    size_t end = body.find_first_of(".eE%");
    if (end == std::string::npos)
        end = body.size();
    std::string ip = body.substr(0, end), out;
    for (size_t i = 0; i < ip.size(); ++i) {
        if (i > 0 && (ip.size() - i) % 3 == 0)
            out += sep;
        out += ip[i];
    }
    return out + body.substr(end);
}

// format(v, directive) as format() lays out a float, the digits of the exact
// value hi + lo rounded once.
PyObject *format_real(tandra v, PyObject *directive_obj)
{
    Py_ssize_t len;
    const char *chars = PyUnicode_AsUTF8AndSize(directive_obj, &len);
    if (chars == nullptr)
        return nullptr;
    std::string directive(chars, (size_t)len);
    FormatDirective p;
    if (!parse_directive(directive, &p)) {
        PyErr_Format(PyExc_ValueError, "Invalid format specifier '%s' for object of type 'float128'", directive.c_str());
        return nullptr;
    }
    double hi, lo;
    tandra_extract(v, &hi, &lo);
    bool negative = std::signbit(hi);
    tandra a = negative ? tandra_neg(v) : v;
    char type = p.type == 'n' ? 'g' : p.type;
    bool upper = type == 'E' || type == 'F' || type == 'G';
    std::string body;
    if (std::isnan(hi) || std::isinf(hi)) {
        body = std::isnan(hi) ? "nan" : "inf";
        negative = !std::isnan(hi) && hi < 0;
        if (type == '%')
            body += "%";
    } else if (type == 0 && p.precision < 0) {
        body = shortest_text(a);
    } else if (type == 'e' || type == 'E') {
        long prec = p.precision < 0 ? 6 : p.precision;
        Digits g = hi == 0.0 ? Digits{"0", 0} : scientific_digits(a, (int)std::min(prec + 1, 1400L), TANDRA_TEXT_NEAREST);
        body = place_scientific(g, prec, p.alt, 'e');
    } else if (type == 'f' || type == 'F' || type == '%') {
        long prec = p.precision < 0 ? 6 : p.precision;
        // '%': the digits of v at two more decimals, the exponent moved by
        // two (exact, where multiplying by 100 would round).
        Digits g = hi == 0.0 ? Digits{"0", 0} : fixed_digits(a, prec + (type == '%' ? 2 : 0));
        if (type == '%')
            g.k += 2;
        body = place_fixed(g, prec, p.alt) + (type == '%' ? "%" : "");
    } else { // g, G, n, or no type with a precision
        long prec = p.precision < 0 ? 6 : (p.precision == 0 ? 1 : p.precision);
        Digits g = hi == 0.0 ? Digits{"0", 0} : scientific_digits(a, (int)std::min(prec, 1400L), TANDRA_TEXT_NEAREST);
        bool fixed = g.k >= -4 && g.k < prec;
        body = fixed ? place_fixed(g, prec - 1 - g.k, p.alt) : place_scientific(g, prec - 1, p.alt, 'e');
        if (!p.alt)
            body = strip_zeros(body);
        if (type == 0 && fixed && body.find('.') == std::string::npos)
            body += ".0";
    }
    if (upper)
        for (char &c : body)
            c = (char)std::toupper((unsigned char)c);
    if (p.z && body.find_first_of("123456789") == std::string::npos)
        negative = false;
    if (p.grouping != 0 && std::isfinite(hi))
        body = group_digits(body, p.grouping);
    std::string sign = negative ? "-" : (p.sign == '+' ? "+" : (p.sign == ' ' ? " " : ""));
    long pad = p.width - (long)(sign.size() + body.size());
    std::string out;
    if (pad <= 0)
        out = sign + body;
    else if (p.align == '<')
        out = sign + body + std::string((size_t)pad, p.fill);
    else if (p.align == '^')
        out = std::string((size_t)pad / 2, p.fill) + sign + body + std::string((size_t)(pad - pad / 2), p.fill);
    else if (p.align == '=')
        out = sign + std::string((size_t)pad, p.fill) + body;
    else
        out = std::string((size_t)pad, p.fill) + sign + body;
    return PyUnicode_FromStringAndSize(out.data(), (Py_ssize_t)out.size());
}

// ---- hash ----------------------------------------------------------------------

// Python's numeric hash reduces a rational modulo P = 2^61 - 1; it is a ring
// map, so the hash of hi + lo is the sum of the words' residues.  For a
// pair whose low word is zero this is hash(hi), as hash(float(s)).
constexpr unsigned long long HASH_P = (1ULL << 61) - 1;

// |d| mod P (d finite), as CPython reduces a double.
unsigned long long residue_abs(double d)
{
    int e;
    double m = std::frexp(std::fabs(d), &e);
    unsigned long long x = 0;
    while (m != 0.0) {
        x = ((x << 28) & HASH_P) | x >> (61 - 28);
        m *= 268435456.0; // 2^28
        e -= 28;
        unsigned long long y = (unsigned long long)m;
        m -= (double)y;
        x += y;
        if (x >= HASH_P)
            x -= HASH_P;
    }
    e = e >= 0 ? e % 61 : 61 - 1 - ((-1 - e) % 61);
    return ((x << e) & HASH_P) | x >> (61 - e);
}

unsigned long long residue(double d)
{
    unsigned long long r = residue_abs(d);
    return d < 0 && r != 0 ? HASH_P - r : r;
}

// The signed hash of the value whose residue is r and whose sign is that
// of hi.
Py_hash_t hash_of_residue(unsigned long long r, double hi)
{
    Py_hash_t h = hi < 0 ? -(Py_hash_t)((HASH_P - r) % HASH_P) : (Py_hash_t)r;
    return h == -1 ? -2 : h;
}

Py_hash_t hash_real(PyObject *self, tandra v)
{
    double hi, lo;
    tandra_extract(v, &hi, &lo);
    if (!std::isfinite(hi) || !std::isfinite(lo)) {
        if (std::isnan(hi) || std::isnan(lo))
            return Py_HashPointer(self);
        return hi > 0 ? PyHASH_INF : -PyHASH_INF;
    }
    return hash_of_residue((residue(hi) + residue(lo)) % HASH_P, hi);
}

// ---- operands ------------------------------------------------------------------

PyObject *ufuncs = nullptr; // the numpy module, for its ufuncs

// o as an operand NumPy knows: tandra's objects become our scalars of the
// same words (new reference).
PyObject *operand(PyObject *o)
{
    tandra v;
    if (api->float128_read(o, &v) == 1)
        return float128_scalar_new(v);
    tandra_complex z;
    if (api->complex128_read(o, &z) == 1)
        return complex128_scalar_new(z);
    Py_INCREF(o);
    return o;
}

PyObject *call_ufunc(const char *name, PyObject *a, PyObject *b)
{
    PyObject *ufunc = PyObject_GetAttrString(ufuncs, name);
    if (ufunc == nullptr)
        return nullptr;
    PyObject *x = operand(a), *y = b == nullptr ? nullptr : operand(b);
    PyObject *r = PyObject_CallFunctionObjArgs(ufunc, x, y, nullptr);
    Py_DECREF(ufunc);
    Py_DECREF(x);
    Py_XDECREF(y);
    return r;
}

// ---- the fast path: two real operands ------------------------------------------

// Operands that NumPy would bring to Float128 itself and then hand to the
// (Float128, Float128) loop: our scalars, tandra.Float128, Python floats and
// ints of 64 bits (exact).  NumPy's own scalars are left to NumPy: a float64
// goes to the (Float128, float64) loop, whose bits may differ.
bool fast_operand(PyObject *o, tandra *v)
{
    if (float128_scalar_read(o, v) == 1 || api->float128_read(o, v) == 1)
        return true;
    if (PyFloat_CheckExact(o)) {
        *v = tandra_from_double(PyFloat_AS_DOUBLE(o));
        return true;
    }
    if (PyLong_CheckExact(o)) {
        int overflow = 0;
        long long n = PyLong_AsLongLongAndOverflow(o, &overflow);
        if (overflow != 0 || (n == -1 && PyErr_Occurred())) {
            PyErr_Clear();
            return false;
        }
        *v = float128_from_int64(n);
        return true;
    }
    return false;
}

using Kernel = void (*)(const void *, ptrdiff_t, const void *, ptrdiff_t, void *, ptrdiff_t, size_t);

// One element through the ufunc's own kernel: the bits of the array loop.
PyObject *fast_binary(Kernel k, PyObject *a, PyObject *b)
{
    alignas(16) tandra x, y, r;
    if (!fast_operand(a, &x) || !fast_operand(b, &y))
        return nullptr;
    k(&x, 0, &y, 0, &r, 0, 1);
    return float128_scalar_new(r);
}

// An operand NumPy cannot take (a str, a list of such, ...) makes the
// operation NotImplemented, so that Python can try the other operand.
PyObject *binary(const char *name, PyObject *a, PyObject *b)
{
    PyObject *other = PyObject_TypeCheck(a, &PyGenericArrType_Type) ? b : a;
    if (PyUnicode_Check(other) || PyBytes_Check(other))
        Py_RETURN_NOTIMPLEMENTED;
    PyObject *r = call_ufunc(name, a, b);
    if (r == nullptr && PyErr_ExceptionMatches(PyExc_TypeError) && !PyArray_Check(other)
        && !PyObject_TypeCheck(other, &PyGenericArrType_Type) && !PyNumber_Check(other)) {
        PyErr_Clear();
        Py_RETURN_NOTIMPLEMENTED;
    }
    return r;
}

template <Kernel K>
PyObject *arithmetic(const char *name, PyObject *a, PyObject *b)
{
    PyObject *r = fast_binary(K, a, b);
    return r != nullptr || PyErr_Occurred() ? r : binary(name, a, b);
}

PyObject *nb_add(PyObject *a, PyObject *b) { return arithmetic<tandra_array_add_strided>("add", a, b); }
PyObject *nb_sub(PyObject *a, PyObject *b) { return arithmetic<tandra_array_sub_strided>("subtract", a, b); }
PyObject *nb_mul(PyObject *a, PyObject *b) { return arithmetic<tandra_array_mul_strided>("multiply", a, b); }
PyObject *nb_div(PyObject *a, PyObject *b) { return arithmetic<tandra_array_div_strided>("true_divide", a, b); }
PyObject *nb_floordiv(PyObject *a, PyObject *b) { return binary("floor_divide", a, b); }
PyObject *nb_rem(PyObject *a, PyObject *b) { return binary("remainder", a, b); }
PyObject *nb_divmod(PyObject *a, PyObject *b) { return binary("divmod", a, b); }

// Complex128 scalars take the ufuncs throughout.
PyObject *c_nb_add(PyObject *a, PyObject *b) { return binary("add", a, b); }
PyObject *c_nb_sub(PyObject *a, PyObject *b) { return binary("subtract", a, b); }
PyObject *c_nb_mul(PyObject *a, PyObject *b) { return binary("multiply", a, b); }
PyObject *c_nb_div(PyObject *a, PyObject *b) { return binary("true_divide", a, b); }

PyObject *nb_pow(PyObject *a, PyObject *b, PyObject *mod)
{
    if (mod != Py_None) {
        PyErr_SetString(PyExc_TypeError, "pow() 3rd argument not allowed unless all arguments are integers");
        return nullptr;
    }
    return arithmetic<tandra_array_pow_strided>("power", a, b);
}

PyObject *c_nb_pow(PyObject *a, PyObject *b, PyObject *mod)
{
    if (mod != Py_None) {
        PyErr_SetString(PyExc_TypeError, "pow() 3rd argument not allowed unless all arguments are integers");
        return nullptr;
    }
    return binary("power", a, b);
}

PyObject *nb_neg(PyObject *a) { return call_ufunc("negative", a, nullptr); }
PyObject *nb_pos(PyObject *a) { return call_ufunc("positive", a, nullptr); }
PyObject *nb_abs(PyObject *a) { return call_ufunc("absolute", a, nullptr); }

using CompareKernel = void (*)(const void *, ptrdiff_t, const void *, ptrdiff_t, unsigned char *, ptrdiff_t,
                              size_t);

PyObject *richcompare(PyObject *a, PyObject *b, int op)
{
    static const char *const names[] = {"less", "less_equal", "equal", "not_equal", "greater", "greater_equal"};
    static const CompareKernel kernels[] = {tandra_array_lt_strided, tandra_array_le_strided,
                                            tandra_array_eq_strided, tandra_array_ne_strided,
                                            tandra_array_gt_strided, tandra_array_ge_strided};
    alignas(16) tandra x, y;
    if (fast_operand(a, &x) && fast_operand(b, &y)) { // the comparison loop's kernel
        unsigned char r;
        kernels[op](&x, 0, &y, 0, &r, 0, 1);
        PyArrayScalar_RETURN_BOOL_FROM_LONG(r);
    }
    if (PyUnicode_Check(b) || PyBytes_Check(b) || b == Py_None)
        Py_RETURN_NOTIMPLEMENTED;
    PyObject *r = call_ufunc(names[op], a, b);
    if (r == nullptr && PyErr_ExceptionMatches(PyExc_TypeError) && !PyArray_Check(b)
        && !PyNumber_Check(b)) {
        PyErr_Clear();
        Py_RETURN_NOTIMPLEMENTED;
    }
    return r;
}

// ---- conversions to Python numbers ---------------------------------------------

// An integral pair as a Python int: hi + lo, each word exact.
PyObject *int_of_integral(tandra t)
{
    double hi, lo;
    tandra_extract(t, &hi, &lo);
    if (std::isnan(hi)) {
        PyErr_SetString(PyExc_ValueError, "cannot convert float NaN to integer");
        return nullptr;
    }
    if (std::isinf(hi)) {
        PyErr_SetString(PyExc_OverflowError, "cannot convert float infinity to integer");
        return nullptr;
    }
    PyObject *h = PyLong_FromDouble(hi), *l = h == nullptr ? nullptr : PyLong_FromDouble(lo);
    PyObject *r = l == nullptr ? nullptr : PyNumber_Add(h, l);
    Py_XDECREF(h);
    Py_XDECREF(l);
    return r;
}

double nearest_double(tandra v)
{
    double hi, lo;
    tandra_extract(v, &hi, &lo);
    return tandra_numpy::nearest_double(hi, lo);
}

// ---- float128 ------------------------------------------------------------------

PyObject *f_float(PyObject *self) { return PyFloat_FromDouble(nearest_double(value_of(self))); }
PyObject *f_int(PyObject *self) { return int_of_integral(tandra_trunc(value_of(self))); }
int f_bool(PyObject *self)
{
    double hi = ((Float128Object *)self)->w[0];
    return hi != 0.0 || hi != hi;
}

PyObject *f_str(PyObject *self)
{
    std::string s = shortest_text(value_of(self));
    return PyUnicode_FromStringAndSize(s.data(), (Py_ssize_t)s.size());
}

PyObject *f_repr(PyObject *self)
{
    std::string s = "float128('" + shortest_text(value_of(self)) + "')";
    return PyUnicode_FromStringAndSize(s.data(), (Py_ssize_t)s.size());
}

Py_hash_t f_hash(PyObject *self) { return hash_real(self, value_of(self)); }

PyObject *f_new(PyTypeObject *, PyObject *args, PyObject *kwds)
{
    static const char *kwlist[] = {"value", nullptr};
    PyObject *value = nullptr;
    if (!PyArg_ParseTupleAndKeywords(args, kwds, "|O:float128", (char **)kwlist, &value))
        return nullptr;
    tandra v = tandra_from_double(0.0);
    if (value != nullptr) {
        if (PyComplex_Check(value) || PyArray_IsScalar(value, ComplexFloating)
            || PyObject_TypeCheck(value, api->complex128_type)) {
            PyErr_Format(PyExc_TypeError, "float128() argument must be a real number or a string, not '%.200s'",
                         Py_TYPE(value)->tp_name);
            return nullptr;
        }
        if (float128_from_object(value, &v) < 0)
            return nullptr;
    }
    return float128_scalar_new(v);
}

PyObject *f_format(PyObject *self, PyObject *directive) { return format_real(value_of(self), directive); }

template <tandra (*Round)(tandra)>
PyObject *f_round_to_int(PyObject *self, PyObject *) { return int_of_integral(Round(value_of(self))); }

// round(s) is the nearest integer (ties to even) as an int; round(s, n) is
// np.round(s, n), a float128.
PyObject *f_round(PyObject *self, PyObject *args)
{
    PyObject *ndigits = Py_None;
    if (!PyArg_ParseTuple(args, "|O:__round__", &ndigits))
        return nullptr;
    if (ndigits == Py_None)
        return int_of_integral(tandra_rint(value_of(self)));
    PyObject *round = PyObject_GetAttrString(ufuncs, "round");
    if (round == nullptr)
        return nullptr;
    PyObject *r = PyObject_CallFunctionObjArgs(round, self, ndigits, nullptr);
    Py_DECREF(round);
    return r;
}

PyObject *self_item(PyObject *self, PyObject *)
{
    Py_INCREF(self);
    return self;
}

PyObject *f_to_tandra(PyObject *self, PyObject *) { return api->float128_new(value_of(self)); }

// Pickled as the words: the module function _float128_from_words(hi, lo).
PyObject *words_function(const char *name)
{
    PyObject *m = PyImport_ImportModule("tandra_numpy");
    if (m == nullptr)
        return nullptr;
    PyObject *f = PyObject_GetAttrString(m, name);
    Py_DECREF(m);
    return f;
}

PyObject *f_reduce(PyObject *self, PyObject *)
{
    PyObject *f = words_function("_float128_from_words");
    if (f == nullptr)
        return nullptr;
    const double *w = ((Float128Object *)self)->w;
    PyObject *r = Py_BuildValue("(N(dd))", f, w[0], w[1]);
    return r;
}

PyObject *f_real(PyObject *self, void *)
{
    Py_INCREF(self);
    return self;
}

PyObject *f_imag(PyObject *, void *) { return float128_scalar_new(tandra_from_double(0.0)); }

PyObject *f_is_integer(PyObject *self, PyObject *)
{
    tandra v = value_of(self);
    double hi, lo;
    tandra_extract(v, &hi, &lo);
    return PyBool_FromLong(std::isfinite(hi) && tandra_eq(tandra_trunc(v), v));
}

PyObject *f_as_integer_ratio(PyObject *self, PyObject *)
{
    // The exact value hi + lo as Fraction(hi) + Fraction(lo), reduced.
    const double *w = ((Float128Object *)self)->w;
    PyObject *fractions = PyImport_ImportModule("fractions");
    if (fractions == nullptr)
        return nullptr;
    PyObject *r = PyObject_CallMethod(fractions, "Fraction", "d", w[0]);
    PyObject *l = r == nullptr ? nullptr : PyObject_CallMethod(fractions, "Fraction", "d", w[1]);
    Py_DECREF(fractions);
    PyObject *sum = l == nullptr ? nullptr : PyNumber_Add(r, l);
    Py_XDECREF(r);
    Py_XDECREF(l);
    if (sum == nullptr)
        return nullptr;
    PyObject *ratio = PyObject_CallMethod(sum, "as_integer_ratio", nullptr);
    Py_DECREF(sum);
    return ratio;
}

PyMethodDef float128_methods[] = {
    {"__format__", f_format, METH_O, "format(s, directive): float presentation types, correctly rounded."},
    {"__round__", f_round, METH_VARARGS, "round(s): nearest int, ties to even; round(s, n): np.round(s, n)."},
    {"__floor__", f_round_to_int<tandra_floor>, METH_NOARGS, "math.floor(s) as an int."},
    {"__ceil__", f_round_to_int<tandra_ceil>, METH_NOARGS, "math.ceil(s) as an int."},
    {"__trunc__", f_round_to_int<tandra_trunc>, METH_NOARGS, "math.trunc(s) as an int."},
    {"__reduce__", f_reduce, METH_NOARGS, "Pickles the words."},
    {"item", self_item, METH_VARARGS, "item() -> float128: the scalar itself (no Python type holds it)."},
    {"tolist", self_item, METH_NOARGS, "tolist() -> float128: the scalar itself."},
    {"to_tandra", f_to_tandra, METH_NOARGS, "to_tandra() -> tandra.Float128 with the same words."},
    {"is_integer", f_is_integer, METH_NOARGS, "Whether the value is a finite integer."},
    {"as_integer_ratio", f_as_integer_ratio, METH_NOARGS, "(p, q): the exact value hi + lo, q > 0 reduced."},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef float128_getset[] = {
    {"real", f_real, nullptr, "The value itself.", nullptr},
    {"imag", f_imag, nullptr, "Zero.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyNumberMethods float128_number = {};
PyTypeObject Float128Scalar = {PyVarObject_HEAD_INIT(nullptr, 0)};

// ---- complex128 ----------------------------------------------------------------

PyObject *c_str(PyObject *self)
{
    std::string s = complex_text(cvalue_of(self));
    return PyUnicode_FromStringAndSize(s.data(), (Py_ssize_t)s.size());
}

PyObject *c_repr(PyObject *self)
{
    std::string s = "complex128('" + complex_text(cvalue_of(self)) + "')";
    return PyUnicode_FromStringAndSize(s.data(), (Py_ssize_t)s.size());
}

// As Python hashes a complex: hash(real) + 1000003 * hash(imag).
Py_hash_t c_hash(PyObject *self)
{
    tandra_complex z = cvalue_of(self);
    Py_uhash_t re = (Py_uhash_t)hash_real(self, z.real), im = (Py_uhash_t)hash_real(self, z.imag);
    Py_hash_t h = (Py_hash_t)(re + PyHASH_IMAG * im);
    return h == -1 ? -2 : h;
}

int c_bool(PyObject *self)
{
    const double *w = ((Complex128Object *)self)->w;
    return w[0] != 0.0 || w[0] != w[0] || w[2] != 0.0 || w[2] != w[2];
}

PyObject *c_complex(PyObject *self, PyObject *)
{
    tandra_complex z = cvalue_of(self);
    return PyComplex_FromDoubles(nearest_double(z.real), nearest_double(z.imag));
}

// Complex text: Python's forms "1+2j", "(1-2j)", "2j", "3", with each part
// read correctly rounded; ValueError for anything else.
int complex_from_text(const char *s, size_t len, tandra_complex *out)
{
    std::string t(s, len);
    size_t b = t.find_first_not_of(" \t\n\r"), e = t.find_last_not_of(" \t\n\r\0");
    t = b == std::string::npos ? "" : t.substr(b, e - b + 1);
    if (t.size() >= 2 && t.front() == '(' && t.back() == ')')
        t = t.substr(1, t.size() - 2);
    out->real = tandra_from_double(0.0);
    out->imag = tandra_from_double(0.0);
    if (!t.empty() && (t.back() == 'j' || t.back() == 'J')) {
        t.pop_back();
        // The imaginary part starts at the last sign that is not an exponent's.
        size_t split = 0;
        for (size_t i = t.size(); i-- > 1;)
            if ((t[i] == '+' || t[i] == '-') && t[i - 1] != 'e' && t[i - 1] != 'E') {
                split = i;
                break;
            }
        std::string re = t.substr(0, split), im = t.substr(split);
        if (im == "+" || im == "-" || im.empty())
            im += "1";
        if (!re.empty() && float128_from_text(re.data(), re.size(), &out->real) < 0)
            return -1;
        return float128_from_text(im.data(), im.size(), &out->imag);
    }
    return float128_from_text(t.data(), t.size(), &out->real);
}

PyObject *c_new(PyTypeObject *, PyObject *args, PyObject *kwds)
{
    static const char *kwlist[] = {"real", "imag", nullptr};
    PyObject *re = nullptr, *im = nullptr;
    if (!PyArg_ParseTupleAndKeywords(args, kwds, "|OO:complex128", (char **)kwlist, &re, &im))
        return nullptr;
    tandra_complex z = {tandra_from_double(0.0), tandra_from_double(0.0)};
    if (re != nullptr) {
        int rc;
        if (PyUnicode_Check(re)) {
            Py_ssize_t len;
            const char *s = PyUnicode_AsUTF8AndSize(re, &len);
            rc = s == nullptr ? -1 : complex_from_text(s, (size_t)len, &z);
            if (rc < 0 && PyErr_ExceptionMatches(PyExc_ValueError)) {
                PyErr_Clear();
                PyErr_Format(PyExc_ValueError, "could not convert string to complex128: '%s'", s);
            }
        } else {
            rc = complex128_from_object(re, &z);
        }
        if (rc < 0)
            return nullptr;
    }
    if (im != nullptr) {
        tandra_complex w;
        if (PyUnicode_Check(im) || complex128_from_object(im, &w) < 0) {
            if (!PyErr_Occurred())
                PyErr_SetString(PyExc_TypeError, "complex128() second argument must be a number");
            return nullptr;
        }
        // re + i*im, as complex(re, im) forms it: (a - d) + (c + b)i for a
        // complex im = c + di.  Zero terms are left out, so that the parts
        // of complex128(-0.0, -0.0) keep their signs.
        double d_hi, d_lo;
        tandra_extract(w.imag, &d_hi, &d_lo);
        if (d_hi != 0.0 || d_lo != 0.0)
            z.real = tandra_sub(z.real, w.imag);
        double b_hi, b_lo;
        tandra_extract(z.imag, &b_hi, &b_lo);
        z.imag = b_hi == 0.0 && b_lo == 0.0 ? w.real : tandra_add(z.imag, w.real);
    }
    return complex128_scalar_new(z);
}

PyObject *c_format(PyObject *self, PyObject *directive)
{
    if (PyUnicode_GetLength(directive) == 0)
        return c_str(self);
    tandra_complex z = cvalue_of(self);
    PyObject *re = format_real(z.real, directive);
    if (re == nullptr)
        return nullptr;
    Py_ssize_t len;
    const char *s = PyUnicode_AsUTF8AndSize(directive, &len);
    std::string plus = std::string("+") + std::string(s, (size_t)len);
    PyObject *plus_directive = PyUnicode_FromString(plus.c_str());
    PyObject *im = plus_directive == nullptr ? nullptr : format_real(z.imag, plus_directive);
    Py_XDECREF(plus_directive);
    PyObject *r = im == nullptr ? nullptr : PyUnicode_FromFormat("%Uj", im);
    PyObject *out = r == nullptr ? nullptr : PyUnicode_Concat(re, r);
    Py_DECREF(re);
    Py_XDECREF(im);
    Py_XDECREF(r);
    return out;
}

PyObject *c_to_tandra(PyObject *self, PyObject *) { return api->complex128_new(cvalue_of(self)); }

PyObject *c_reduce(PyObject *self, PyObject *)
{
    PyObject *f = words_function("_complex128_from_words");
    if (f == nullptr)
        return nullptr;
    const double *w = ((Complex128Object *)self)->w;
    return Py_BuildValue("(N(dddd))", f, w[0], w[1], w[2], w[3]);
}

PyObject *c_real(PyObject *self, void *) { return float128_scalar_new(cvalue_of(self).real); }
PyObject *c_imag(PyObject *self, void *) { return float128_scalar_new(cvalue_of(self).imag); }

PyObject *c_conjugate(PyObject *self, PyObject *)
{
    tandra_complex z = cvalue_of(self);
    z.imag = tandra_neg(z.imag);
    return complex128_scalar_new(z);
}

PyObject *c_not_real(PyObject *, PyObject *)
{
    PyErr_SetString(PyExc_TypeError, "complex128 has no real value: use abs(z) or z.real");
    return nullptr;
}

PyMethodDef complex128_methods[] = {
    {"__format__", c_format, METH_O, "format(z, directive): each part as format(float128, directive)."},
    {"__complex__", c_complex, METH_NOARGS, "complex(z): each part's nearest double."},
    {"__reduce__", c_reduce, METH_NOARGS, "Pickles the words."},
    {"item", self_item, METH_VARARGS, "item() -> complex128: the scalar itself."},
    {"tolist", self_item, METH_NOARGS, "tolist() -> complex128: the scalar itself."},
    {"to_tandra", c_to_tandra, METH_NOARGS, "to_tandra() -> tandra.Complex128 with the same words."},
    {"conjugate", c_conjugate, METH_NOARGS, "The complex conjugate."},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef complex128_getset[] = {
    {"real", c_real, nullptr, "The real part, a float128.", nullptr},
    {"imag", c_imag, nullptr, "The imaginary part, a float128.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyObject *c_float(PyObject *s) { return c_not_real(s, nullptr); }

PyNumberMethods complex128_number = {};
PyTypeObject Complex128Scalar = {PyVarObject_HEAD_INIT(nullptr, 0)};

void fill_arithmetic(PyNumberMethods *nb, bool real)
{
    nb->nb_add = real ? nb_add : c_nb_add;
    nb->nb_subtract = real ? nb_sub : c_nb_sub;
    nb->nb_multiply = real ? nb_mul : c_nb_mul;
    nb->nb_true_divide = real ? nb_div : c_nb_div;
    nb->nb_power = real ? nb_pow : c_nb_pow;
    nb->nb_negative = nb_neg;
    nb->nb_positive = nb_pos;
    nb->nb_absolute = nb_abs;
}

} // namespace

PyTypeObject *float128_scalar_type() { return &Float128Scalar; }
PyTypeObject *complex128_scalar_type() { return &Complex128Scalar; }

PyObject *float128_scalar_new(tandra v)
{
    PyObject *s = Float128Scalar.tp_alloc(&Float128Scalar, 0);
    if (s != nullptr)
        tandra_extract(v, &((Float128Object *)s)->w[0], &((Float128Object *)s)->w[1]);
    return s;
}

PyObject *complex128_scalar_new(tandra_complex z)
{
    PyObject *s = Complex128Scalar.tp_alloc(&Complex128Scalar, 0);
    if (s != nullptr) {
        double *w = ((Complex128Object *)s)->w;
        tandra_extract(z.real, &w[0], &w[1]);
        tandra_extract(z.imag, &w[2], &w[3]);
    }
    return s;
}

int float128_scalar_read(PyObject *obj, tandra *out)
{
    if (!PyObject_TypeCheck(obj, &Float128Scalar))
        return 0;
    *out = value_of(obj);
    return 1;
}

int complex128_scalar_read(PyObject *obj, tandra_complex *out)
{
    if (!PyObject_TypeCheck(obj, &Complex128Scalar))
        return 0;
    *out = cvalue_of(obj);
    return 1;
}

int init_scalars(PyObject *module, PyObject *numpy)
{
    ufuncs = numpy;
    Py_INCREF(numpy);

    PyNumberMethods *fn = &float128_number;
    fill_arithmetic(fn, true);
    fn->nb_floor_divide = nb_floordiv;
    fn->nb_remainder = nb_rem;
    fn->nb_divmod = nb_divmod;
    fn->nb_float = f_float;
    fn->nb_int = f_int;
    fn->nb_bool = f_bool;
    PyTypeObject *t = &Float128Scalar;
    t->tp_name = "tandra_numpy.float128";
    t->tp_basicsize = sizeof(Float128Object);
    t->tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
    t->tp_doc = "float128(value=0): a double-double real, the scalar of Float128DType.\n\n"
                "value: a decimal text (read correctly rounded; ValueError unless it is one number),\n"
                "a Python or NumPy real number, or a tandra.Float128 (exact).";
    t->tp_base = &PyFloatingArrType_Type;
    t->tp_new = f_new;
    t->tp_repr = f_repr;
    t->tp_str = f_str;
    t->tp_hash = f_hash;
    t->tp_richcompare = richcompare;
    t->tp_as_number = fn;
    t->tp_methods = float128_methods;
    t->tp_getset = float128_getset;
    if (PyType_Ready(t) < 0)
        return -1;

    PyNumberMethods *cn = &complex128_number;
    fill_arithmetic(cn, false);
    cn->nb_bool = c_bool;
    cn->nb_float = c_float;
    cn->nb_int = c_float;
    PyTypeObject *c = &Complex128Scalar;
    c->tp_name = "tandra_numpy.complex128";
    c->tp_basicsize = sizeof(Complex128Object);
    c->tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
    c->tp_doc = "complex128(real=0, imag=0): a complex of two double-double parts, the scalar of\n"
                "Complex128DType.  real: a number or a text such as '1+2j' (each part read\n"
                "correctly rounded), or a tandra.Complex128 (exact).";
    c->tp_base = &PyComplexFloatingArrType_Type;
    c->tp_new = c_new;
    c->tp_repr = c_repr;
    c->tp_str = c_str;
    c->tp_hash = c_hash;
    c->tp_richcompare = richcompare;
    c->tp_as_number = cn;
    c->tp_methods = complex128_methods;
    c->tp_getset = complex128_getset;
    if (PyType_Ready(c) < 0)
        return -1;
    Py_INCREF(t);
    if (PyModule_AddObject(module, "float128", (PyObject *)t) < 0)
        return -1;
    Py_INCREF(c);
    return PyModule_AddObject(module, "complex128", (PyObject *)c);
}

} // namespace tandra_numpy

/*
 * Expands a printf-style format with privacy marks into a fixed buffer, cutting what does not fit.
 * FormatLogMessage copies the text between directives, ParseDirective splits a directive into
 * pieces that point into the format, BuildConversion joins them again without the mark and the
 * stars, and EmitValue reads the argument under the C type that the length and conversion call
 * for. All of them share one va_list, so star width, star precision and value must be read in that
 * order, and a value is read even when it is not shown; otherwise later directives would get the
 * wrong arguments.
 */
#include "log_format.h"

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace vemo_platform {

namespace {

enum class Length { kNone, kChar, kShort, kLong, kLongLong, kMax, kSize, kPtrdiff, kLongDouble };

// One conversion as written in the format, before any argument is read.
enum class Display { kValue, kMasked, kNothing };

// The pointers refer into the format string and are not NUL-terminated, hence the lengths beside
// them. For "%{public}-*.3ld" the flags are "-", widthStar is set, precision is "3", lengthText is
// "l" and conversion is 'd'.
struct Directive {
    Display display = Display::kValue;
    const char *flags = nullptr;
    size_t flagsLength = 0;
    bool widthStar = false;
    const char *width = nullptr;
    size_t widthLength = 0;
    bool hasPrecision = false;
    bool precisionStar = false;
    const char *precision = nullptr;
    size_t precisionLength = 0;
    Length length = Length::kNone;
    const char *lengthText = nullptr;
    size_t lengthTextLength = 0;
    char conversion = '\0';
    const char *end = nullptr;  // first character after the conversion
};

// Longest rebuilt printf directive; a longer one is shown literally.
constexpr size_t kConversionBytes = 64;

// An unmarked directive keeps kValue and is shown. An unknown mark such as "{secret}" is not
// skipped: its '{' is then taken as the conversion, which LengthFits refuses, so the directive
// stays literal.
const char *SkipPrivacy(const char *p, Display &display)
{
    static const char kPublic[] = "{public}";
    static const char kPrivate[] = "{private}";
    if (std::strncmp(p, kPublic, sizeof kPublic - 1) == 0) {
        return p + sizeof kPublic - 1;
    }
    if (std::strncmp(p, kPrivate, sizeof kPrivate - 1) == 0) {
        display = Display::kMasked;
        return p + sizeof kPrivate - 1;
    }
    return p;
}

const char *SkipDigits(const char *p)
{
    while (*p >= '0' && *p <= '9') {
        ++p;
    }
    return p;
}

const char *ParseLength(const char *p, Length &length)
{
    switch (*p) {
    case 'h':
        if (p[1] == 'h') {
            length = Length::kChar;
            return p + 2;
        }
        length = Length::kShort;
        return p + 1;
    case 'l':
        if (p[1] == 'l') {
            length = Length::kLongLong;
            return p + 2;
        }
        length = Length::kLong;
        return p + 1;
    case 'j':
        length = Length::kMax;
        return p + 1;
    case 'z':
        length = Length::kSize;
        return p + 1;
    case 't':
        length = Length::kPtrdiff;
        return p + 1;
    case 'L':
        length = Length::kLongDouble;
        return p + 1;
    default:
        length = Length::kNone;
        return p;
    }
}

// strchr also finds the terminating NUL, so '\0' would pass as a conversion here; ParseDirective
// rules it out before asking.
bool IsIntegerConversion(char c) { return std::strchr("diouxX", c) != nullptr; }
bool IsFloatConversion(char c) { return std::strchr("fFeEgGaA", c) != nullptr; }

// Keeps out pairs for which the Emit functions have no matching argument type, such as "%Ld" or
// "%hs". The last line also refuses every conversion not handled above it, 'n' included.
bool LengthFits(char conversion, Length length)
{
    if (IsIntegerConversion(conversion)) {
        return length != Length::kLongDouble;
    }
    if (IsFloatConversion(conversion)) {
        return length == Length::kNone || length == Length::kLong || length == Length::kLongDouble;
    }
    if (conversion == 'c' || conversion == 's') {
        return length == Length::kNone || length == Length::kLong;
    }
    return conversion == 'p' && length == Length::kNone;
}

// Parses the directive after a '%'. False for anything this formatter does
// not print (unknown conversion, "%n", a bad length), which is then literal.
bool ParseDirective(const char *p, Directive &d)
{
    p = SkipPrivacy(p, d.display);
    d.flags = p;
    // A leading zero is a flag, not part of the width: "%08d" gives flags "0" and width "8". The
    // NUL test is needed because strchr would match it and the scan would run past the format.
    while (*p != '\0' && std::strchr("-+ #0'", *p) != nullptr) {
        ++p;
    }
    d.flagsLength = static_cast<size_t>(p - d.flags);
    if (*p == '*') {
        d.widthStar = true;
        ++p;
    } else {
        d.width = p;
        p = SkipDigits(p);
        d.widthLength = static_cast<size_t>(p - d.width);
    }
    // A point without digits leaves precisionLength at 0 and is rebuilt as a bare ".", which
    // printf reads as precision zero.
    if (*p == '.') {
        d.hasPrecision = true;
        ++p;
        if (*p == '*') {
            d.precisionStar = true;
            ++p;
        } else {
            d.precision = p;
            p = SkipDigits(p);
            d.precisionLength = static_cast<size_t>(p - d.precision);
        }
    }
    d.lengthText = p;
    p = ParseLength(p, d.length);
    d.lengthTextLength = static_cast<size_t>(p - d.lengthText);
    d.conversion = *p;
    // At the end of the format this points past the NUL, but the result is then false and the
    // caller does not use it.
    d.end = p + 1;
    return d.conversion != '\0' && LengthFits(d.conversion, d.length);
}

// Bounded writer into the message buffer; text beyond its capacity is cut.
class MessageWriter {
public:
    explicit MessageWriter(char *out) : out_(out) { out_[0] = '\0'; }

    void Append(const char *text, size_t length)
    {
        // used_ stays at or below kLogMessageBytes - 1, so this cannot wrap and the NUL has a
        // place. Once the buffer is full, n is 0.
        const size_t room = kLogMessageBytes - 1 - used_;
        const size_t n = length < room ? length : room;
        std::memcpy(out_ + used_, text, n);
        used_ += n;
        out_[used_] = '\0';
    }

    // T must be the type that the conversion text names, because value passes through snprintf's
    // variadic arguments unchecked.
    template <typename T> void AppendFormatted(const char *conversion, T value)
    {
        const size_t room = kLogMessageBytes - used_;
        const int printed = std::snprintf(out_ + used_, room, conversion, value);
        if (printed < 0) {  // e.g. a width beyond INT_MAX: the directive shows nothing
            // snprintf may have written part of its output before failing, so the text is ended
            // again at its old length.
            out_[used_] = '\0';
            return;
        }
        const auto length = static_cast<size_t>(printed);
        // snprintf returns the length it wanted, not what it stored. With used_ at 4090, room is
        // 6: a result of 10 stores 5 characters and used_ becomes 4095.
        used_ += length < room ? length : room - 1;
    }

    size_t Used() const { return used_; }

private:
    char *out_;
    size_t used_ = 0;
};

// Builds a printf directive without stars, reading their int arguments.
// False when it would not fit the conversion buffer.
bool BuildConversion(const Directive &d, va_list *args, char (&conversion)[kConversionBytes])
{
    size_t used = 0;
    auto put = [&](const char *text, size_t length) {
        // The equal case is refused too, to keep a byte for the NUL: at most 63 characters fit.
        if (used + length >= kConversionBytes) {
            return false;
        }
        std::memcpy(conversion + used, text, length);
        used += length;
        conversion[used] = '\0';
        return true;
    };
    auto putInt = [&](int value) {
        char digits[16];
        const int n = std::snprintf(digits, sizeof digits, "%d", value);
        return put(digits, static_cast<size_t>(n));
    };
    bool fits = put("%", 1) && put(d.flags, d.flagsLength);
    // Star arguments are read even when the conversion turns out too long, so the
    // directive's value is still the next argument.
    const int width = d.widthStar ? va_arg(*args, int) : 0;
    // Must follow the width's va_arg, as a directive's star arguments are passed in that order.
    const int precision = d.precisionStar ? va_arg(*args, int) : 0;
    // A negative star width reads as the '-' flag, which its decimal text
    // gives; a negative star precision counts as none.
    fits = fits && (d.widthStar ? putInt(width) : put(d.width, d.widthLength));
    // "%*.*f" with arguments 8 and -1 is rebuilt as "%8f"; with -8 and 2 it becomes "%-8.2f".
    if (d.hasPrecision && !(d.precisionStar && precision < 0)) {
        fits = fits && put(".", 1) && (d.precisionStar ? putInt(precision) : put(d.precision, d.precisionLength));
    }
    return fits && put(d.lengthText, d.lengthTextLength) && put(&d.conversion, 1);
}

// The caller has already taken value from the va_list, so a masked or hidden argument is consumed
// all the same. The mask ignores width and precision: "%{private}20d" shows just "<private>".
template <typename T> void Emit(MessageWriter &writer, const Directive &d, const char *conversion, T value)
{
    static const char kMasked[] = "<private>";
    switch (d.display) {
    case Display::kValue: writer.AppendFormatted(conversion, value); break;
    case Display::kMasked: writer.Append(kMasked, sizeof kMasked - 1); break;
    case Display::kNothing: break;
    }
}

void EmitSigned(MessageWriter &w, const Directive &d, const char *conversion, va_list *args)
{
    switch (d.length) {
    case Length::kLong: Emit(w, d, conversion, va_arg(*args, long)); break;
    case Length::kLongLong: Emit(w, d, conversion, va_arg(*args, long long)); break;
    // NOLINTNEXTLINE(bugprone-branch-clone): distinct C types, the same only on some ABIs
    case Length::kMax: Emit(w, d, conversion, va_arg(*args, intmax_t)); break;
    case Length::kSize: Emit(w, d, conversion, va_arg(*args, ssize_t)); break;
    case Length::kPtrdiff: Emit(w, d, conversion, va_arg(*args, ptrdiff_t)); break;
    // The rebuilt text keeps its "hh" or "h", so snprintf does the narrowing: "%hhd" with 300
    // prints 44.
    default: Emit(w, d, conversion, va_arg(*args, int)); break;  // char and short arrive promoted
    }
}

void EmitUnsigned(MessageWriter &w, const Directive &d, const char *conversion, va_list *args)
{
    switch (d.length) {
    case Length::kLong: Emit(w, d, conversion, va_arg(*args, unsigned long)); break;
    case Length::kLongLong: Emit(w, d, conversion, va_arg(*args, unsigned long long)); break;
    // NOLINTNEXTLINE(bugprone-branch-clone): distinct C types, the same only on some ABIs
    case Length::kMax: Emit(w, d, conversion, va_arg(*args, uintmax_t)); break;
    case Length::kSize: Emit(w, d, conversion, va_arg(*args, size_t)); break;
    case Length::kPtrdiff: Emit(w, d, conversion, va_arg(*args, ptrdiff_t)); break;
    default: Emit(w, d, conversion, va_arg(*args, unsigned int)); break;
    }
}

void EmitValue(MessageWriter &w, const Directive &d, const char *conversion, va_list *args)
{
    switch (d.conversion) {
    case 'd':
    case 'i':
        EmitSigned(w, d, conversion, args);
        break;
    case 's':
        if (d.length == Length::kLong) {
            // printf has no defined result for a null string, so a substitute is passed; a
            // precision still applies to it.
            const wchar_t *text = va_arg(*args, const wchar_t *);
            Emit(w, d, conversion, text != nullptr ? text : L"(null)");
        } else {
            const char *text = va_arg(*args, const char *);
            Emit(w, d, conversion, text != nullptr ? text : "(null)");
        }
        break;
    case 'c':
        if (d.length == Length::kLong) {
            Emit(w, d, conversion, va_arg(*args, wint_t));
        } else {
            Emit(w, d, conversion, va_arg(*args, int));
        }
        break;
    case 'p':
        Emit(w, d, conversion, va_arg(*args, void *));
        break;
    default:
        if (IsFloatConversion(d.conversion)) {
            if (d.length == Length::kLongDouble) {
                Emit(w, d, conversion, va_arg(*args, long double));
            } else {
                // A float argument arrives promoted to double, and 'l' changes nothing for these
                // conversions.
                Emit(w, d, conversion, va_arg(*args, double));
            }
        } else {
            // LengthFits has let only 'o', 'u', 'x' and 'X' through to here.
            EmitUnsigned(w, d, conversion, args);
        }
        break;
    }
}

} // namespace

size_t FormatLogMessage(char *out, const char *fmt, va_list *args)
{
    MessageWriter writer(out);
    const char *p = fmt;
    while (*p != '\0') {
        const char *percent = std::strchr(p, '%');
        if (percent == nullptr) {
            writer.Append(p, std::strlen(p));
            break;
        }
        writer.Append(p, static_cast<size_t>(percent - p));
        // Handled here because ParseDirective does not accept '%' as a conversion; "%5%" is
        // therefore shown as written.
        if (percent[1] == '%') {
            writer.Append("%", 1);
            p = percent + 2;
            continue;
        }
        // Fresh for each directive: ParseDirective sets only the fields it finds and relies on the
        // defaults for the rest.
        Directive directive;
        if (!ParseDirective(percent + 1, directive)) {
            writer.Append("%", 1);
            // Only the '%' is passed over, so the rest is scanned as ordinary text: "%q %d" shows
            // "%q " and still formats the %d. A '%' at the very end is printed and ends the loop.
            p = percent + 1;
            continue;
        }
        char conversion[kConversionBytes];
        if (!BuildConversion(directive, args, conversion)) {
            // Too long to rebuild: consume its value, show the text as written.
            directive.display = Display::kNothing;
            writer.Append(percent, static_cast<size_t>(directive.end - percent));
        }
        // Runs after a failed BuildConversion too; kNothing then keeps the incomplete conversion
        // text from being used.
        EmitValue(writer, directive, conversion, args);
        p = directive.end;
    }
    // The length actually kept, at most 4095, not the uncut length that snprintf would report.
    return writer.Used();
}

} // namespace vemo_platform

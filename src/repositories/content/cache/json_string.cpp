#include "repositories/content/cache/json_string.h"

#include <array>
#include <cstring>

namespace JsonString {

namespace {

// What each byte turns into inside a literal: 0 itself, 'u' a \u00XX escape,
// anything else the letter after a backslash.
constexpr std::array<char, 256> kEscapes = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 0x20; ++c)
        t[c] = 'u';
    t['"'] = '"';
    t['\\'] = '\\';
    t['\n'] = 'n';
    t['\r'] = 'r';
    t['\t'] = 't';
    t['\b'] = 'b';
    t['\f'] = 'f';
    return t;
}();

int hexDigit(char16_t u)
{
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

} // namespace

QByteArray encodeUtf8(QByteArrayView text)
{
    static const char hex[] = "0123456789abcdef";
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    const qsizetype n = text.size();
    qsizetype escapes = 0;
    for (qsizetype i = 0; i < n; ++i)
        if (kEscapes[s[i]])
            escapes += kEscapes[s[i]] == 'u' ? 5 : 1;
    // The buffer is left uninitialized and filled to exactly this size, so any change to the
    // escapes must keep the count above in step.
    QByteArray out(n + escapes + 2, Qt::Uninitialized);
    char *o = out.data();
    *o++ = '"';
    qsizetype i = 0;
    while (i < n) {
        qsizetype j = i;
        // Finds the longest run that needs no escape and copies it with one memcpy.
        while (j < n && !kEscapes[s[j]])
            ++j;
        std::memcpy(o, s + i, std::size_t(j - i));
        o += j - i;
        if (j == n)
            break;
        const unsigned char c = s[j];
        *o++ = '\\';
        *o++ = kEscapes[c];
        if (kEscapes[c] == 'u') {
            *o++ = '0';
            *o++ = '0';
            *o++ = hex[c >> 4];
            *o++ = hex[c & 15];
        }
        i = j + 1;
    }
    *o++ = '"';
    return out;
}

std::optional<QByteArray> decodeUtf8(QByteArray literal)
{
    // Decoded in place: the text never grows, and a large cached list is
    // then never held twice.
    char *s = literal.data();
    qsizetype begin = 0;
    qsizetype end = literal.size();
    auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    // Only the four JSON blanks are trimmed from each side; the quoted literal must then fill the
    // span from begin to end.
    while (begin < end && blank(s[begin]))
        ++begin;
    while (end > begin && blank(s[end - 1]))
        --end;
    if (end - begin < 2 || s[begin] != '"' || s[end - 1] != '"')
        return std::nullopt;
    char *o = s + begin;
    const qsizetype last = end - 1; // the closing quote
    // Reads four hex digits at `at`, or gives -1 when they would reach the closing quote or one of
    // them is not a hex digit.
    auto hex4 = [&](qsizetype at) -> int {
        if (at + 4 > last)
            return -1;
        int v = 0;
        for (int k = 0; k < 4; ++k) {
            const int h = hexDigit(char16_t(static_cast<unsigned char>(s[at + k])));
            if (h < 0)
                return -1;
            v = v * 16 + h;
        }
        return v;
    };
    qsizetype i = begin + 1;
    while (i < last) {
        const auto c = static_cast<unsigned char>(s[i]);
        // A raw control byte, or a quote before the end, means the text is not one literal; for
        // example, "a"b" fails at its middle quote.
        if (c == '"' || c < 0x20)
            return std::nullopt;
        if (c != '\\') {
            qsizetype j = i + 1;
            // The run stops at any byte the table marks (quote, backslash or control), so that
            // byte is checked on the next turn. memmove is used because the write position trails
            // the read position in the same buffer.
            while (j < last && !kEscapes[static_cast<unsigned char>(s[j])])
                ++j;
            std::memmove(o, s + i, std::size_t(j - i));
            o += j - i;
            i = j;
            continue;
        }
        // A backslash just before the closing quote, as in "a\", has no escape letter left.
        if (i + 1 >= last)
            return std::nullopt;
        const char e = s[i + 1];
        i += 2;
        switch (e) {
        case '"': *o++ = '"'; break;
        case '\\': *o++ = '\\'; break;
        case '/': *o++ = '/'; break;
        case 'b': *o++ = '\b'; break;
        case 'f': *o++ = '\f'; break;
        case 'n': *o++ = '\n'; break;
        case 'r': *o++ = '\r'; break;
        case 't': *o++ = '\t'; break;
        case 'u': {
            int v = hex4(i);
            if (v < 0)
                return std::nullopt;
            i += 4;
            // A lone low surrogate cannot be written as UTF-8, so the whole literal is refused.
            if (v >= 0xDC00 && v <= 0xDFFF)
                return std::nullopt;
            if (v >= 0xD800 && v <= 0xDBFF) {
                const int low = i + 1 < last && s[i] == '\\' && s[i + 1] == 'u' ? hex4(i + 2) : -1;
                if (low < 0xDC00 || low > 0xDFFF)
                    return std::nullopt;
                v = 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00);
                i += 6;
            }
            // The escape is at least as long as the bytes it stands for.
            if (v < 0x80) {
                *o++ = char(v);
            } else if (v < 0x800) {
                *o++ = char(0xC0 | (v >> 6));
                *o++ = char(0x80 | (v & 0x3F));
            } else if (v < 0x10000) {
                *o++ = char(0xE0 | (v >> 12));
                *o++ = char(0x80 | ((v >> 6) & 0x3F));
                *o++ = char(0x80 | (v & 0x3F));
            } else {
                *o++ = char(0xF0 | (v >> 18));
                *o++ = char(0x80 | ((v >> 12) & 0x3F));
                *o++ = char(0x80 | ((v >> 6) & 0x3F));
                *o++ = char(0x80 | (v & 0x3F));
            }
            break;
        }
        default: return std::nullopt;
        }
    }
    // Output started at begin, over the opening quote, so o - s is begin plus the decoded length.
    // Truncating there and then removing the leading blanks leaves only the text.
    literal.truncate(o - s);
    if (begin > 0)
        literal.remove(0, begin);
    return literal;
}

// Escapes the same characters as encodeUtf8(), one UTF-16 unit at a time; surrogates pass through
// unchanged.
QString encode(QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    QString out;
    // Room for the text, both quotes and about one short escape per sixteen characters; more
    // escapes only cost a reallocation.
    out.reserve(text.size() + text.size() / 16 + 2);
    out.append(QLatin1Char('"'));
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"': out.append(QLatin1String("\\\"")); break;
        case u'\\': out.append(QLatin1String("\\\\")); break;
        case u'\n': out.append(QLatin1String("\\n")); break;
        case u'\r': out.append(QLatin1String("\\r")); break;
        case u'\t': out.append(QLatin1String("\\t")); break;
        case u'\b': out.append(QLatin1String("\\b")); break;
        case u'\f': out.append(QLatin1String("\\f")); break;
        default:
            if (u < 0x20) {
                const char esc[] = {'\\', 'u', '0', '0', hex[u >> 4], hex[u & 15]};
                out.append(QLatin1String(esc, 6));
            } else {
                out.append(c);
            }
        }
    }
    out.append(QLatin1Char('"'));
    return out;
}

std::optional<QString> decode(QStringView literal)
{
    // Leading and trailing blanks are allowed around a JSON value.
    qsizetype begin = 0;
    qsizetype end = literal.size();
    auto blank = [](QChar c) {
        return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t';
    };
    while (begin < end && blank(literal[begin]))
        ++begin;
    while (end > begin && blank(literal[end - 1]))
        --end;
    if (end - begin < 2 || literal[begin] != u'"' || literal[end - 1] != u'"')
        return std::nullopt;
    QString out;
    out.reserve(end - begin);
    const QChar *s = literal.data();
    auto hexValue = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') return u - u'0';
        if (u >= u'a' && u <= u'f') return u - u'a' + 10;
        if (u >= u'A' && u <= u'F') return u - u'A' + 10;
        return -1;
    };
    qsizetype i = begin + 1;
    const qsizetype last = end - 1; // the closing quote
    while (i < last) {
        const char16_t u = s[i].unicode();
        if (u == u'"' || u < 0x20)
            return std::nullopt;
        if (u != u'\\') {
            // Copy the run up to the next quote, backslash or control character.
            qsizetype j = i + 1;
            while (j < last && s[j] != u'"' && s[j] != u'\\' && s[j].unicode() >= 0x20)
                ++j;
            out.append(s + i, j - i);
            i = j;
            continue;
        }
        if (i + 1 >= last)
            return std::nullopt;
        const char16_t e = s[i + 1].unicode();
        i += 2;
        switch (e) {
        case u'"': out.append(QLatin1Char('"')); break;
        case u'\\': out.append(QLatin1Char('\\')); break;
        case u'/': out.append(QLatin1Char('/')); break;
        case u'b': out.append(QLatin1Char('\b')); break;
        case u'f': out.append(QLatin1Char('\f')); break;
        case u'n': out.append(QLatin1Char('\n')); break;
        case u'r': out.append(QLatin1Char('\r')); break;
        case u't': out.append(QLatin1Char('\t')); break;
        case u'u': {
            // Fewer than four characters before the closing quote refuse the literal.
            if (i + 4 > last)
                return std::nullopt;
            int v = 0;
            for (int k = 0; k < 4; ++k) {
                const int h = hexValue(s[i + k]);
                if (h < 0)
                    return std::nullopt;
                v = v * 16 + h;
            }
            out.append(QChar(char16_t(v)));
            i += 4;
            break;
        }
        default: return std::nullopt;
        }
    }
    return out;
}

} // namespace JsonString

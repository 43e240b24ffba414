#include "repositories/content/json_string.h"

namespace JsonString {

QString encode(QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    QString out;
    // Reserves room for the text, the two quotes and one escape for every sixteen characters. For
    // example, 1600 characters reserve 1702.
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
                // Everything from 0x20 up passes through as it is, and "/" is never escaped even
                // though decode accepts \/.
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
    // Needs at least an opening and a closing quote after trimming, so a lone quote or a bare word
    // gives nothing.
    if (end - begin < 2 || literal[begin] != u'"' || literal[end - 1] != u'"')
        return std::nullopt;
    QString out;
    // Decoded text is never longer than the span between the blanks, because each escape is
    // shorter than or as long as the character it stands for.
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
    // The loop stops at the closing quote, so a quote at `last` is never read as content.
    const qsizetype last = end - 1; // the closing quote
    while (i < last) {
        const char16_t u = s[i].unicode();
        // An unescaped quote before the end means the literal closed early and more text follows,
        // so the input is not one literal. JSON also forbids raw control characters in strings.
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
        // A backslash just before the final quote escapes that quote, which leaves the literal
        // unterminated. For example, "ab\" fails here.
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
            // The four hex digits must all lie before the closing quote.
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

/*
 * Gives provider records one typed view of a field, whatever map carries it. LooseValue holds one
 * value with its kind, the QVariantMap and QJsonObject adapters turn entries into LooseValues, and
 * LooseFields lays fixed fields over another map. Each loose:: reader takes a key, checks the kind
 * against its own rule, and then returns a default, converts the value, or throws ModelError
 * naming the record, the key, the kind wanted and the kind found. Containers are kept only as
 * their kind, so nested content is never read through a LooseValue.
 */
#include "models/json_value.h"

#include <QJsonArray>
#include <QStringList>
#include <QVariantHash>
#include <QVariantList>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

LooseValue LooseValue::boolean(bool b)
{
    LooseValue v(Kind::Bool);
    v.m_bool = b;
    return v;
}

LooseValue LooseValue::integer(qint64 i)
{
    LooseValue v(Kind::Int);
    v.m_int = i;
    return v;
}

LooseValue LooseValue::real(double d)
{
    LooseValue v(Kind::Double);
    v.m_double = d;
    return v;
}

LooseValue LooseValue::text(const QString &s)
{
    LooseValue v(Kind::String);
    v.m_text = s;
    return v;
}

LooseValue LooseValue::utf8(std::string_view bytes)
{
    LooseValue v(Kind::String);
    v.m_borrowed = true;
    // The value points at the caller's bytes and does not own them, so those bytes must outlive
    // it; toText and toUtf8Text decode them on each call.
    v.m_utf8 = bytes;
    return v;
}

LooseValue LooseValue::fromJson(const QJsonValue &value)
{
    switch (value.type()) {
    // Undefined, which QJsonObject::value gives for a missing key, becomes the default-constructed
    // value; an explicit null stays Null.
    case QJsonValue::Undefined: return {};
    case QJsonValue::Null: return null();
    case QJsonValue::Bool: return boolean(value.toBool());
    case QJsonValue::Double: {
        // Qt keeps whole numbers as integers internally (even when written 7.0).
        const QVariant number = value.toVariant();
        // So 7.0 read from JSON is Kind::Int, which fraction rejects, while 7.5 is Kind::Double.
        if (number.typeId() == QMetaType::LongLong)
            return integer(number.toLongLong());
        return real(number.toDouble());
    }
    case QJsonValue::String: return text(value.toString());
    case QJsonValue::Array: return container(Kind::Array);
    case QJsonValue::Object: return container(Kind::Object);
    }
    return {};
}

LooseValue LooseValue::fromVariant(const QVariant &value)
{
    // An invalid QVariant counts as null, so readers with defaults treat it like a JSON null.
    if (!value.isValid())
        return null();
    switch (value.typeId()) {
    case QMetaType::Nullptr: return null();
    case QMetaType::Bool: return boolean(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return integer(value.toLongLong());
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        // Values above qint64's maximum become doubles and lose low digits, e.g. 2^63 later reads
        // as "9223372036854776000.0".
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return real(double(u));
        return integer(qint64(u));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return real(value.toDouble());
    case QMetaType::QString: return text(value.toString());
    // The bytes are decoded as UTF-8 into an owned string.
    case QMetaType::QByteArray: return text(QString::fromUtf8(value.toByteArray()));
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
    case QMetaType::QJsonArray:
        return container(Kind::Array);
    case QMetaType::QJsonValue: return fromJson(value.toJsonValue());
    // Maps and unknown types count as objects, so every text reader rejects them.
    default: return container(Kind::Object); // maps, and anything else no rule reads as text
    }
}

QString LooseValue::toText() const
{
    // Non-text kinds give an empty string here, not their text form; the readers check the kind
    // before calling.
    if (m_kind != Kind::String)
        return {};
    if (m_borrowed)
        return QString::fromUtf8(m_utf8.data(), qsizetype(m_utf8.size()));
    return m_text;
}

Utf8Text LooseValue::toUtf8Text() const
{
    if (m_kind != Kind::String)
        return {};
    if (m_borrowed)
        return Utf8Text::fromUtf8(QByteArrayView(m_utf8.data(), qsizetype(m_utf8.size())));
    return Utf8Text(m_text);
}

bool LooseValue::isEmptyText() const
{
    if (m_kind != Kind::String)
        return false;
    // Both borrowed and owned text are checked without decoding.
    return m_borrowed ? m_utf8.empty() : m_text.isEmpty();
}

QString LooseValue::textForm() const
{
    switch (m_kind) {
    case Kind::Absent:
    // Absent and null both read as the word "null", which is how textForm without a default turns
    // a missing id into "null".
    case Kind::Null: return QStringLiteral("null");
    case Kind::Bool: return m_bool ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Int: return QString::number(m_int);
    case Kind::Double: return looseNumberText(m_double);
    case Kind::String: return toText();
    case Kind::Object:
    case Kind::Array: break;
    }
    // The message names the kind, e.g. "a map has no text form".
    throw ModelError(std::string("a ") + kindName(m_kind) + " has no text form");
}

const char *LooseValue::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Absent: return "absent value";
    case Kind::Null: return "null";
    case Kind::Bool: return "boolean";
    case Kind::Int: return "integer";
    case Kind::Double: return "floating-point number";
    case Kind::String: return "text";
    case Kind::Object: return "map";
    case Kind::Array: return "list";
    }
    return "value";
}

QString looseNumberText(double value)
{
    // Special values are handled before the digit layout below, and the sign of zero is kept as
    // "-0.0".
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    if (value == 0.0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Shortest round-trip digits and the decimal exponent, then laid out the
    // way numbers are shown everywhere in the program: plain decimals from
    // 1e-6 up to below 1e21, an exponent outside that range.
    char buf[64];
    // Scientific form with no precision gives the shortest digits that read back to the same
    // double, e.g. 1234.5 gives "1.2345e+03".
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string_view sci(buf, size_t(res.ptr - buf));
    const bool negative = sci.front() == '-';
    const size_t ePos = sci.find('e');
    std::string digits;
    // Sign and point are stripped so only significant digits remain: for 1234.5, digits "12345", k
    // = 5, exponent 3, so n = 4.
    for (char c : sci.substr(negative ? 1 : 0, ePos - (negative ? 1 : 0)))
        if (c != '.')
            digits += c;
    const int exponent = std::atoi(std::string(sci.substr(ePos + 1)).c_str());
    const int k = int(digits.size());
    const int n = exponent + 1; // position of the decimal point

    std::string out = negative ? "-" : "";
    // Whole numbers are padded with zeros and ".0", e.g. 1500 has digits "15" and n = 4, giving
    // "1500.0".
    if (k <= n && n <= 21) {
        out += digits;
        out.append(size_t(n - k), '0');
        out += ".0";
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, size_t(n));
        out += '.';
        out += digits.substr(size_t(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(size_t(-n), '0');
        out += digits;
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += (n - 1 >= 0) ? '+' : '-';
        out += std::to_string(std::abs(n - 1));
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

LooseValue QVariantLooseMap::value(QLatin1String key) const
{
    // constFind keeps a stored null apart from a missing key; only a missing key gives the
    // default-constructed value.
    const auto it = m_map.constFind(QString(key));
    if (it == m_map.constEnd())
        return {};
    return LooseValue::fromVariant(*it);
}

LooseValue QJsonLooseMap::value(QLatin1String key) const
{
    // A missing key comes back as Undefined, which fromJson maps to the default-constructed value.
    return LooseValue::fromJson(m_object.value(key));
}

LooseFields::LooseFields(std::initializer_list<std::pair<QLatin1String, LooseValue>> fields,
                         const LooseMap *base)
    : m_fields(fields), m_base(base)
{
}

LooseFields &LooseFields::set(QLatin1String key, LooseValue value)
{
    // An existing key is replaced in place, keeping its order, and a new key is appended;
    // duplicates from the initializer list are kept, and value returns the first of them.
    for (auto &field : m_fields) {
        if (field.first == key) {
            field.second = std::move(value);
            return *this;
        }
    }
    m_fields.append({key, std::move(value)});
    return *this;
}

LooseValue LooseFields::value(QLatin1String key) const
{
    // Own fields win over the base; with no base, a missing key reads as the default-constructed
    // value.
    for (const auto &field : m_fields)
        if (field.first == key)
            return field.second;
    return m_base ? m_base->value(key) : LooseValue();
}

namespace loose {

namespace {

[[noreturn]] void fail(const char *record, QLatin1String key, const char *expected,
                       const LooseValue &got)
{
    // The message reads, for example, CategoryModel: "id" must be text (required), got integer.
    throw ModelError(std::string(record) + ": \"" + std::string(key.data(), size_t(key.size()))
                     + "\" must be " + expected + ", got " + LooseValue::kindName(got.kind()));
}

QString textFormOf(const LooseValue &v, const char *record, QLatin1String key)
{
    // Only containers fail here; absent and null pass through to textForm's "null".
    if (v.kind() == LooseValue::Kind::Object || v.kind() == LooseValue::Kind::Array)
        fail(record, key, "text, a number or a boolean", v);
    return v.textForm();
}

} // namespace

QString text(const LooseMap &map, const char *record, QLatin1String key, const QString &def)
{
    const LooseValue v = map.value(key);
    // Absent and null give the default; any other non-text kind throws, numbers included.
    if (v.isAbsentOrNull())
        return def;
    if (!v.isString())
        fail(record, key, "text", v);
    return v.toText();
}

Utf8Text utf8Text(const LooseMap &map, const char *record, QLatin1String key)
{
    const LooseValue v = map.value(key);
    // Absent or null give an empty Utf8Text; this reader takes no default.
    if (v.isAbsentOrNull())
        return {};
    if (!v.isString())
        fail(record, key, "text", v);
    return v.toUtf8Text();
}

void checkText(const LooseMap &map, const char *record, QLatin1String key)
{
    const LooseValue v = map.value(key);
    // Checks the kind only; nothing is converted or returned.
    if (!v.isAbsentOrNull() && !v.isString())
        fail(record, key, "text", v);
}

QString requiredText(const LooseMap &map, const char *record, QLatin1String key)
{
    const LooseValue v = map.value(key);
    // Absent and null throw as well, because they are not text; an empty string passes.
    if (!v.isString())
        fail(record, key, "text (required)", v);
    return v.toText();
}

QString textForm(const LooseMap &map, const char *record, QLatin1String key)
{
    return textFormOf(map.value(key), record, key);
}

QString textForm(const LooseMap &map, const char *record, QLatin1String key, const QString &def)
{
    const LooseValue v = map.value(key);
    if (v.isAbsentOrNull())
        return def;
    return textFormOf(v, record, key);
}

bool flag(const LooseMap &map, const char *record, QLatin1String key)
{
    const LooseValue v = map.value(key);
    if (v.isAbsentOrNull())
        return false;
    // Only a real boolean counts: 1, 0 or the text "true" throw ModelError.
    if (v.kind() != LooseValue::Kind::Bool)
        fail(record, key, "a boolean", v);
    return v.toBool();
}

double fraction(const LooseMap &map, const char *record, QLatin1String key)
{
    const LooseValue v = map.value(key);
    if (v.isAbsentOrNull())
        return 0.0;
    // Only Kind::Double passes, so an integer progress throws; the range of the value is not
    // checked.
    if (v.kind() != LooseValue::Kind::Double)
        fail(record, key, "a floating-point number", v);
    return v.toDouble();
}

} // namespace loose

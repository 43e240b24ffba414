#pragma once

// Loosely typed values as a decoded JSON object holds them, and the rules that
// turn them into record fields.
//
// Every record's fromJson reads its keys through `LooseMap`, so the same
// normalisation serves every source without copying the source into a
// QVariantMap first:
//   - QVariantMap        -> QVariantLooseMap   (keeps 7.0 apart from 7)
//   - QJsonObject        -> QJsonLooseMap      (Qt stores an integral double
//                                               such as 7.0 as the integer 7,
//                                               so 7.0 reads as 7 here)
//   - simdjson dom object -> SimdjsonLooseMap  (models/json_value_simdjson.h)
//   - a map put together in code, optionally on top of another map
//                        -> LooseFields
//
// A value of the wrong kind throws ModelError; producers catch it.

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <stdexcept>
#include <string_view>
#include <utility>

#include "models/utf8_text.h"

// A record could not be built from its map: a value of the wrong kind or a
// missing required text. The message names the record, the key and the kinds.
class ModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One loosely typed value. Cheap to pass around; a value made by `utf8`
// borrows its bytes, so it must not outlive the document it was read from.
class LooseValue {
public:
    enum class Kind : quint8 { Absent, Null, Bool, Int, Double, String, Object, Array };

    LooseValue() = default; // absent

    static LooseValue null() { return LooseValue(Kind::Null); }
    static LooseValue boolean(bool b);
    static LooseValue integer(qint64 i);
    static LooseValue real(double d);
    static LooseValue text(const QString &s);
    static LooseValue text(const char *latin1) = delete; // say QStringLiteral or utf8()
    // Borrows the bytes (UTF-8); no copy until the text is asked for.
    static LooseValue utf8(std::string_view bytes);
    // A list or a map; only its kind matters to the records.
    static LooseValue container(Kind kind) { return LooseValue(kind); }

    // Qt's JSON classes keep no difference between 7.0 and 7: an integral
    // number reads as Int.
    static LooseValue fromJson(const QJsonValue &value);
    // qlonglong/int/uint... are Int; double/float are Double; QString (and
    // QByteArray, read as UTF-8) is String; maps, hashes, lists are containers;
    // an invalid QVariant or nullptr is Null. Any other type is treated as an
    // Object (a kind no rule accepts as text).
    static LooseValue fromVariant(const QVariant &value);

    Kind kind() const { return m_kind; }
    bool isAbsent() const { return m_kind == Kind::Absent; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool isAbsentOrNull() const { return m_kind == Kind::Absent || m_kind == Kind::Null; }
    bool isString() const { return m_kind == Kind::String; }

    // Valid only for the matching kind.
    bool toBool() const { return m_bool; }
    qint64 toInt() const { return m_int; }
    double toDouble() const { return m_double; }
    QString toText() const; // String kind: the text; other kinds: ""
    Utf8Text toUtf8Text() const; // likewise, without decoding borrowed bytes
    bool isEmptyText() const; // String kind with no characters

    // The text form: text as it is, integers as decimal digits, fractional
    // numbers in their shortest round-trip form with ".0" kept on integral
    // values (7.0 -> "7.0"), booleans "true"/"false", absent or null "null".
    // A list or a map has none: ModelError.
    QString textForm() const;

    static const char *kindName(Kind kind);

private:
    explicit LooseValue(Kind kind) : m_kind(kind) {}

    Kind m_kind = Kind::Absent;
    bool m_bool = false;
    bool m_borrowed = false; // String kind: the text lives in m_utf8
    qint64 m_int = 0;
    double m_double = 0.0;
    QString m_text;
    std::string_view m_utf8;
};

// The shortest round-trip decimal form of a JSON number as this program shows
// it: 7.0 -> "7.0", 0.35 -> "0.35", 1e21 -> "1e+21", 1e-7 -> "1e-7".
QString looseNumberText(double value);

// Read access to a string-keyed map of loose values. Keys are ASCII literals.
class LooseMap {
public:
    virtual LooseValue value(QLatin1String key) const = 0;

protected:
    ~LooseMap() = default;
};

class QVariantLooseMap final : public LooseMap {
public:
    explicit QVariantLooseMap(const QVariantMap &map) : m_map(map) {}
    LooseValue value(QLatin1String key) const override;

private:
    const QVariantMap &m_map;
};

class QJsonLooseMap final : public LooseMap {
public:
    explicit QJsonLooseMap(const QJsonObject &object) : m_object(object) {}
    LooseValue value(QLatin1String key) const override;

private:
    const QJsonObject &m_object;
};

// A small map assembled in code (producers renaming or adding keys). Keys
// set here win; others are looked up in the optional base map, which must
// outlive this one. Keys must be string literals (they are not copied).
class LooseFields final : public LooseMap {
public:
    LooseFields() = default;
    explicit LooseFields(const LooseMap *base) : m_base(base) {}
    LooseFields(std::initializer_list<std::pair<QLatin1String, LooseValue>> fields,
                const LooseMap *base = nullptr);

    LooseFields &set(QLatin1String key, LooseValue value);
    LooseFields &set(QLatin1String key, const QString &text) { return set(key, LooseValue::text(text)); }
    LooseFields &set(QLatin1String key, bool flag) { return set(key, LooseValue::boolean(flag)); }
    LooseFields &set(QLatin1String key, double fraction) { return set(key, LooseValue::real(fraction)); }
    LooseFields &set(QLatin1String key, const char *) = delete; // ambiguous: say QStringLiteral

    LooseValue value(QLatin1String key) const override;

private:
    QList<std::pair<QLatin1String, LooseValue>> m_fields;
    const LooseMap *m_base = nullptr;
};

// The value rules of the records. `record` names the record in messages.
namespace loose {

// text, default D: must be text when present; absent or null gives D.
QString text(const LooseMap &map, const char *record, QLatin1String key, const QString &def);
// The same rule, for a text kept in UTF-8.
Utf8Text utf8Text(const LooseMap &map, const char *record, QLatin1String key);
// text, required: must be text; absent, null or another kind fails.
QString requiredText(const LooseMap &map, const char *record, QLatin1String key);
// text, default D, for keys that are checked but not kept: the same failure,
// without making the text.
void checkText(const LooseMap &map, const char *record, QLatin1String key);
// text form: absent or null gives "null".
QString textForm(const LooseMap &map, const char *record, QLatin1String key);
// text form, default D.
QString textForm(const LooseMap &map, const char *record, QLatin1String key, const QString &def);
// non-empty, default D (applied after another rule).
inline QString nonEmpty(QString value, const QString &def)
{
    return value.isEmpty() ? def : std::move(value);
}
// flag: must be a boolean when present; absent or null gives false.
bool flag(const LooseMap &map, const char *record, QLatin1String key);
// fraction: must be a floating-point number when present (an integer fails);
// absent or null gives 0.0.
double fraction(const LooseMap &map, const char *record, QLatin1String key);

} // namespace loose

/*
 * Converts parsed simdjson elements into the program's loose values in two ways: one value at a
 * time for a record's fromJson through SimdjsonLooseMap, or as a whole QVariant tree. looseValue
 * reports only the kind of lists and maps, while looseToVariant recurses into them. Both treat
 * integers alike: int64 stays an integer, a uint64 that fits int64 does too, and a larger one
 * becomes a double. looseParseToVariant uses a parser local to the call, so the tree it returns
 * must not borrow from it.
 */
#include "models/json_value_simdjson.h"

#include <QVariantList>
#include <QVariantMap>

#include <limits>

LooseValue looseValue(simdjson::dom::element element)
{
    using T = simdjson::dom::element_type;
    switch (element.type()) {
    case T::ARRAY: return LooseValue::container(LooseValue::Kind::Array);
    case T::OBJECT: return LooseValue::container(LooseValue::Kind::Object);
    case T::INT64: return LooseValue::integer(int64_t(element.get_int64()));
    case T::UINT64: {
        // Only numbers above the int64 range arrive here; Qt reads them as doubles.
        const uint64_t u = element.get_uint64();
        // For example, 9223372036854775807 stays an Int, while 9223372036854775808 becomes a
        // double.
        if (u <= uint64_t(std::numeric_limits<int64_t>::max()))
            return LooseValue::integer(int64_t(u));
        return LooseValue::real(double(u));
    }
    case T::DOUBLE: return LooseValue::real(double(element.get_double()));
    // The view points into the parser's document, so the value is valid only while that document
    // lives.
    case T::STRING: return LooseValue::utf8(std::string_view(element.get_string()));
    case T::BOOL: return LooseValue::boolean(bool(element.get_bool()));
    case T::NULL_VALUE: return LooseValue::null();
    }
    // Reached only for a type the switch does not list; the default LooseValue is Absent.
    return {};
}

LooseValue SimdjsonLooseMap::value(QLatin1String key) const
{
    simdjson::dom::element element;
    // A missing key, or any other lookup error, reads as Absent, like a key a QVariantMap lacks.
    if (m_object.at_key(std::string_view(key.data(), size_t(key.size()))).get(element)
        != simdjson::SUCCESS)
        return {};
    return looseValue(element);
}

QVariant looseToVariant(simdjson::dom::element element)
{
    using T = simdjson::dom::element_type;
    switch (element.type()) {
    case T::ARRAY: {
        QVariantList list;
        simdjson::dom::array array = element.get_array();
        list.reserve(qsizetype(array.size()));
        for (simdjson::dom::element item : array)
            list.append(looseToVariant(item));
        return list;
    }
    case T::OBJECT: {
        QVariantMap map;
        for (simdjson::dom::key_value_pair field : simdjson::dom::object(element.get_object())) {
            // A repeated key keeps its first value, as SimdjsonLooseMap reads it.
            QString key = QString::fromUtf8(field.key.data(), qsizetype(field.key.size()));
            if (!map.contains(key))
                map.insert(std::move(key), looseToVariant(field.value));
        }
        return map;
    }
    case T::INT64: return QVariant(qlonglong(int64_t(element.get_int64())));
    case T::UINT64: {
        const uint64_t u = element.get_uint64();
        // The same split as in looseValue, so both paths give a large number the same kind.
        if (u <= uint64_t(std::numeric_limits<int64_t>::max()))
            return QVariant(qlonglong(u));
        return QVariant(double(u));
    }
    case T::DOUBLE: return QVariant(double(element.get_double()));
    case T::STRING: {
        const std::string_view s = element.get_string();
        // The bytes are copied into a QString, so the tree no longer needs the parser.
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    case T::BOOL: return QVariant(bool(element.get_bool()));
    // JSON null becomes an invalid QVariant, which LooseValue::fromVariant reads back as Null.
    case T::NULL_VALUE: return QVariant();
    }
    return {};
}

QVariant looseParseToVariant(QByteArrayView json)
{
    // The parser's document ends at return; this is fine only because looseToVariant copies every
    // string.
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    const auto error = parser.parse(json.data(), size_t(json.size())).get(root);
    if (error != simdjson::SUCCESS)
        throw ModelError(std::string("not JSON: ") + simdjson::error_message(error));
    return looseToVariant(root);
}

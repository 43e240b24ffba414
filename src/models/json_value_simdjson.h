#pragma once

// simdjson side of the loose values (kept apart: <simdjson.h> is heavy).
//
//   simdjson::dom::parser parser;
//   simdjson::dom::element root = parser.parse(bytes.constData(), bytes.size());
//   for (simdjson::dom::element item : root.get_array())
//       list.append(ChannelModel::fromJson(SimdjsonLooseMap(item.get_object())));
//
// Strings are borrowed from the parser's document: build the records before
// the parser parses anything else.

#include <simdjson.h>

#include <QVariant>

#include <optional>
#include <string_view>

#include "models/json_value.h"

// int64 is Int; uint64 beyond the int64 range is Double (as Qt would read it);
// double is Double (7.0 stays a Double, so its text form is "7.0").
LooseValue looseValue(simdjson::dom::element element);

// A key given twice reads as its first value (simdjson's at_key); Qt's
// QJsonDocument would keep the last.
class SimdjsonLooseMap final : public LooseMap {
public:
    explicit SimdjsonLooseMap(simdjson::dom::object object) : m_object(object) {}
    LooseValue value(QLatin1String key) const override;

private:
    simdjson::dom::object m_object;
};

// The element as a QVariant tree (QVariantMap, QVariantList, QString, bool,
// qlonglong, double, an invalid QVariant for null). Unlike QJsonDocument it
// keeps an integral double (7.0) a double, and a repeated key keeps its first
// value like SimdjsonLooseMap.
QVariant looseToVariant(simdjson::dom::element element);

// Parses JSON text into such a QVariant tree; ModelError when the text is not
// JSON.
QVariant looseParseToVariant(QByteArrayView json);

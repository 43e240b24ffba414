// Records built from the same JSON text through every source the program
// feeds them from: simdjson (large cached catalogues), a QVariantMap tree
// that keeps 7.0 apart from 7, and Qt's own QJsonObject (which does not).

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrl>

#include <functional>
#include <optional>

#include "models/cast_model.h"
#include "models/category_model.h"
#include "models/channel_model.h"
#include "models/content_model.h"
#include "models/json_value_simdjson.h"
#include "models/process_status.h"
#include "models/program_model.h"
#include "models/series_model.h"
#include "models/text_pack.h"
#include "shared/utils/enums.h"

namespace {

using Fields = QVariantMap;

// Each fieldsOf overload flattens one record into a name-to-value map keyed by member name rather
// than JSON key, so one verifyOutcome can compare any record type.
Fields fieldsOf(const CategoryModel &r)
{
    return {{"id", r.id}, {"title", r.title}};
}

Fields fieldsOf(const ChannelModel &r)
{
    // URLs are compared as text, and the program list only by whether it is present ("list" or
    // "none").
    return {{"id", r.id},
            {"title", r.title},
            {"icon", r.icon.toString()},
            {"containerExtension", r.containerExtension},
            {"tvArchive", r.tvArchive},
            {"categoryId", r.categoryId},
            {"m3uUrl", r.m3uUrl.toString()},
            {"programs", r.programs.has_value() ? QStringLiteral("list") : QStringLiteral("none")},
            {"liked", r.liked},
            {"watched", r.watched}};
}

Fields fieldsOf(const ContentModel &r)
{
    // Seasons and episodes are reduced to "list" or "none"; their contents are not compared.
    return {{"id", r.id},
            {"categoryId", r.categoryId},
            {"title", r.title},
            {"icon", r.icon.toString()},
            {"rating", r.rating},
            {"extension", r.extension},
            {"added", r.added},
            {"m3uUrl", r.m3uUrl.toString()},
            {"trailer", r.trailer},
            {"tmdbId", r.tmdbId},
            {"liked", r.liked},
            {"watched", r.watched},
            {"progress", r.progress},
            {"seasons", r.seasons.has_value() ? QStringLiteral("list") : QStringLiteral("none")},
            {"episodes", r.episodes.has_value() ? QStringLiteral("list") : QStringLiteral("none")}};
}

Fields fieldsOf(const SeasonModel &r)
{
    return {{"title", r.title}, {"cover", r.cover}, {"seasonNumber", r.seasonNumber}};
}

// EpisodModel is used as the name stands.
Fields fieldsOf(const EpisodModel &r)
{
    return {{"id", r.id},
            {"seriesId", r.seriesId},
            {"title", r.title},
            {"icon", r.icon.toString()},
            {"season", r.season},
            {"extension", r.extension},
            {"overview", r.overview},
            {"m3uUrl", r.m3uUrl.toString()},
            {"liked", r.liked},
            {"watched", r.watched},
            {"progress", r.progress}};
}

Fields fieldsOf(const ProgramModel &r)
{
    return {{"id", r.id},
            {"title", r.title},
            {"startTimestamp", r.startTimestamp},
            {"stopTimestamp", r.stopTimestamp},
            {"description", r.description},
            {"hasArchive", r.hasArchive}};
}

Fields fieldsOf(const CastModel &r)
{
    return {{"id", r.id}, {"name", r.name}, {"image", r.image}};
}

Fields fieldsOf(const CastMovieModel &r)
{
    return {{"id", r.id},
            {"title", r.title},
            {"image", r.image},
            {"overview", r.overview},
            {"releaseDate", r.releaseDate},
            {"trailerKey", r.trailerKey},
            {"voteAverage", r.voteAverage}};
}

// What one source made of the text: the record's fields, or the failure.
struct Outcome {
    // Set only when the record was built; it stays empty on any failure.
    std::optional<Fields> fields;
    // Holds the ModelError message, or the test's own note when the JSON text itself does not
    // parse.
    QString error;
};

// Parses with the simdjson DOM and hands the root object to the model through SimdjsonLooseMap. A
// ModelError becomes an Outcome rather than escaping the test.
template <class Model>
Outcome buildWithSimdjson(const QByteArray &json)
{
    std::shared_ptr<Model> record;
    try {
        // The parser (and the strings it holds) is gone before the fields are
        // read: records must own their texts.
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        // The note returned on a parse failure names no key in quotes, so a row expecting a
        // failure could not pass on it by accident.
        if (parser.parse(json.constData(), size_t(json.size())).get(root) != simdjson::SUCCESS)
            return {std::nullopt, QStringLiteral("bad JSON in the test table")};
        record = Model::fromJson(SimdjsonLooseMap(root.get_object()));
    } catch (const ModelError &e) {
        return {std::nullopt, QString::fromUtf8(e.what())};
    }
    // The record's fields are read only here, after the parser's scope has closed.
    return {fieldsOf(*record), {}};
}

// Builds the record from the QVariantMap that looseParseToVariant makes of the same text.
template <class Model>
Outcome buildWithVariant(const QByteArray &json)
{
    try {
        const QVariantMap map = looseParseToVariant(json).toMap();
        return {fieldsOf(*Model::fromJson(map)), {}};
    } catch (const ModelError &e) {
        return {std::nullopt, QString::fromUtf8(e.what())};
    }
}

// Builds the record from Qt's own parse. Text Qt cannot parse yields an empty object here, not an
// error.
template <class Model>
Outcome buildWithQJson(const QByteArray &json)
{
    try {
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        return {fieldsOf(*Model::fromJson(object)), {}};
    } catch (const ModelError &e) {
        return {std::nullopt, QString::fromUtf8(e.what())};
    }
}

// `expected` holds the fields to check, or is a QString naming the key the
// failure must mention. `qtJson` is what QJsonObject gives when it differs
// (Qt keeps no difference between 7.0 and 7); invalid when it is the same.
void verifyOutcome(const char *source, const Outcome &got, const QVariant &expected)
{
    // A QString as expectation means a failure is required. For example, fails("id") needs no
    // record and an error message containing "id" with its double quotes.
    if (expected.typeId() == QMetaType::QString) {
        const QString key = expected.toString();
        QVERIFY2(!got.fields.has_value(),
                 qPrintable(QStringLiteral("%1: built a record, expected a failure about \"%2\"")
                                .arg(QLatin1String(source), key)));
        QVERIFY2(got.error.contains(QLatin1Char('"') + key + QLatin1Char('"')),
                 qPrintable(QStringLiteral("%1: failure \"%2\" does not name \"%3\"")
                                .arg(QLatin1String(source), got.error, key)));
        // A failure row has no fields to compare.
        return;
    }
    QVERIFY2(got.fields.has_value(),
             qPrintable(QStringLiteral("%1: failed: %2").arg(QLatin1String(source), got.error)));
    // Only the keys listed in the row are compared; a row may name a few fields and ignore the
    // rest.
    const Fields want = expected.toMap();
    for (auto it = want.cbegin(); it != want.cend(); ++it) {
        QVERIFY2(got.fields->contains(it.key()),
                 qPrintable(QStringLiteral("no field %1").arg(it.key())));
        const QVariant have = got.fields->value(it.key());
        // Values are compared as QVariants, so the row must give each field in the form fieldsOf
        // produces, such as bool for liked or double for progress.
        QVERIFY2(have == it.value(),
                 qPrintable(QStringLiteral("%1: %2 is %3, expected %4")
                                .arg(QLatin1String(source), it.key(), have.toString(),
                                     it.value().toString())));
    }
}

// Runs one table row through all three sources in turn, with QJsonObject last.
template <class Model>
void verifyAllSources()
{
    QFETCH(QByteArray, json);
    QFETCH(QVariant, expected);
    QFETCH(QVariant, qtJson);

    verifyOutcome("simdjson", buildWithSimdjson<Model>(json), expected);
    // QVERIFY2 returns only from verifyOutcome, so the test's failure state is checked here to
    // stop at the first source that fails rather than pile up reports.
    if (QTest::currentTestFailed())
        return;
    verifyOutcome("QVariantMap", buildWithVariant<Model>(json), expected);
    if (QTest::currentTestFailed())
        return;
    // An invalid qtJson means Qt's parse must agree with the other two sources.
    verifyOutcome("QJsonObject", buildWithQJson<Model>(json), qtJson.isValid() ? qtJson : expected);
}

// The three columns shared by every record table.
void addColumns()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QVariant>("qtJson");
}

// Wrapping the key as a QString is what makes verifyOutcome take the failure branch.
QVariant fails(const char *key)
{
    return QString::fromLatin1(key);
}

// A map expectation makes verifyOutcome compare fields.
QVariant gives(const Fields &fields)
{
    return fields;
}

// A default QVariant, invalid, so verifyAllSources falls back to the row's expected value.
const QVariant sameForQtJson;

} // namespace

// Each record test is a data table plus a slot that runs verifyAllSources for that model type. The
// remaining slots test the loose value types, the text pack and printable enum forms directly.
class TestModels : public QObject {
    Q_OBJECT

private slots:
    void numberText_data();
    void numberText();
    void category_data();
    void category() { verifyAllSources<CategoryModel>(); }
    void channel_data();
    void channel() { verifyAllSources<ChannelModel>(); }
    void content_data();
    void content() { verifyAllSources<ContentModel>(); }
    void season_data();
    void season() { verifyAllSources<SeasonModel>(); }
    void episod_data();
    void episod() { verifyAllSources<EpisodModel>(); }
    void program_data();
    void program() { verifyAllSources<ProgramModel>(); }
    void cast_data();
    void cast() { verifyAllSources<CastModel>(); }
    void castMovie_data();
    void castMovie() { verifyAllSources<CastMovieModel>(); }
    void mapsBuiltInCode();
    void fieldsOverBaseMap();
    void virtualCategory();
    void printableForms();
    void packedTexts_data();
    void packedTexts();
    void recordsMadeInAPack();
};

// Rows show the text a JSON number turns into. Integral floats keep ".0", and floats from 1e-6 up
// to below 1e21 print in plain digits. Outside that range an exponent is used, with a "+" for
// positive ones, and every number is written with the shortest digits that read back to the same
// double.
void TestModels::numberText_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("text");

    QTest::addRow("integral float keeps .0") << QByteArray("7.0") << "7.0";
    QTest::addRow("integer") << QByteArray("42") << "42";
    QTest::addRow("negative integer") << QByteArray("-3") << "-3";
    QTest::addRow("fraction") << QByteArray("0.35") << "0.35";
    QTest::addRow("shortest round trip") << QByteArray("0.30000000000000004")
                                         << "0.30000000000000004";
    QTest::addRow("negative fraction") << QByteArray("-2.5") << "-2.5";
    QTest::addRow("zero float") << QByteArray("0.0") << "0.0";
    QTest::addRow("exponent written, integral") << QByteArray("1e2") << "100.0";
    QTest::addRow("below 1e21 stays plain") << QByteArray("1e20") << "100000000000000000000.0";
    QTest::addRow("1e21 uses an exponent") << QByteArray("1e21") << "1e+21";
    QTest::addRow("large with digits") << QByteArray("1.5e300") << "1.5e+300";
    QTest::addRow("1e-6 stays plain") << QByteArray("0.000001") << "0.000001";
    QTest::addRow("1e-7 uses an exponent") << QByteArray("0.0000001") << "1e-7";
    QTest::addRow("small with digits") << QByteArray("1.25e-10") << "1.25e-10";
    QTest::addRow("smallest subnormal") << QByteArray("5e-324") << "5e-324";
    QTest::addRow("largest double") << QByteArray("1.7976931348623157e308")
                                    << "1.7976931348623157e+308";
    // This value is above the int64 maximum of 9223372036854775807, so it is read as a double and
    // printed from its shortest round-trip digits.
    QTest::addRow("beyond int64 reads as a float")
        << QByteArray("12345678901234567890") << "12345678901234567000.0";
    QTest::addRow("int64 max stays an integer")
        << QByteArray("9223372036854775807") << "9223372036854775807";
}

// Both the simdjson value and the variant read of the same text must give the same textForm.
void TestModels::numberText()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, text);

    simdjson::dom::parser parser;
    simdjson::dom::element root;
    QCOMPARE(parser.parse(json.constData(), size_t(json.size())).get(root), simdjson::SUCCESS);
    QCOMPARE(looseValue(root).textForm(), text);
    QCOMPARE(LooseValue::fromVariant(looseParseToVariant(json)).textForm(), text);
}

// Category rows: id must be text, while title turns absent, null or empty into "Unknown" and turns
// other scalars into their text.
void TestModels::category_data()
{
    addColumns();
    QTest::addRow("plain") << QByteArray(R"({"id":"5","title":"News"})")
                           << gives({{"id", "5"}, {"title", "News"}}) << sameForQtJson;
    QTest::addRow("title absent") << QByteArray(R"({"id":"5"})") << gives({{"title", "Unknown"}})
                                  << sameForQtJson;
    QTest::addRow("title null") << QByteArray(R"({"id":"5","title":null})")
                                << gives({{"title", "Unknown"}}) << sameForQtJson;
    QTest::addRow("title empty") << QByteArray(R"({"id":"5","title":""})")
                                 << gives({{"title", "Unknown"}}) << sameForQtJson;
    QTest::addRow("title integer") << QByteArray(R"({"id":"5","title":12})")
                                   << gives({{"title", "12"}}) << sameForQtJson;
    // Only Qt's parse loses the ".0" and gives "7".
    QTest::addRow("title integral float") << QByteArray(R"({"id":"5","title":7.0})")
                                          << gives({{"title", "7.0"}}) << gives({{"title", "7"}});
    QTest::addRow("title boolean") << QByteArray(R"({"id":"5","title":false})")
                                   << gives({{"title", "false"}}) << sameForQtJson;
    // A list cannot become a title, so the record fails and the error names "title".
    QTest::addRow("title list") << QByteArray(R"({"id":"5","title":["a"]})") << fails("title")
                                << sameForQtJson;
    // An id must be JSON text; an integer, an absent id or null all fail.
    QTest::addRow("id integer") << QByteArray(R"({"id":5,"title":"News"})") << fails("id")
                                << sameForQtJson;
    QTest::addRow("id absent") << QByteArray(R"({"title":"News"})") << fails("id") << sameForQtJson;
    QTest::addRow("id null") << QByteArray(R"({"id":null})") << fails("id") << sameForQtJson;
    // Unlike title, an empty id is kept as it is, with no "Unknown" put in its place.
    QTest::addRow("id empty text is kept") << QByteArray(R"({"id":""})") << gives({{"id", ""}})
                                           << sameForQtJson;
    // With a repeated key, the simdjson and variant reads keep the first value, "a"; Qt keeps the
    // last, "b".
    QTest::addRow("repeated key: first wins, Qt keeps the last")
        << QByteArray(R"({"id":"a","title":"T","id":"b"})") << gives({{"id", "a"}})
        << gives({{"id", "b"}});
    // JSON escapes, including a surrogate pair, must decode to the same characters from every
    // source.
    QTest::addRow("unicode kept") << QByteArray(R"({"id":"\u00e9","title":"Cin\u00e9ma \ud83c\udfac"})")
                                  << gives({{"id", QStringLiteral("é")},
                                            {"title", QStringLiteral("Cinéma 🎬")}})
                                  << sameForQtJson;
}

// Channel rows. Absent fields take defaults, such as id "null", title "Unknown" and extension
// "ts", and some keys are type-checked even though the record does not keep them.
void TestModels::channel_data()
{
    addColumns();
    // The integer stream_id 7 becomes the text "7"; keys such as epg_channel_id and num take no
    // part in the record.
    QTest::addRow("provider channel")
        << QByteArray(R"({"num":1,"name":"News HD","stream_type":"live","stream_id":7,
            "stream_icon":"http://logo/7.png","epg_channel_id":null,"added":"1700000000",
            "category_id":"5","custom_sid":"","tv_archive":1,"direct_source":"",
            "tv_archive_duration":3,"container_extension":"m3u8","liked":true,"watched":false})")
        << gives({{"id", "7"},
                  {"title", "News HD"},
                  {"icon", "http://logo/7.png"},
                  {"containerExtension", "m3u8"},
                  {"tvArchive", true},
                  {"categoryId", "5"},
                  {"m3uUrl", ""},
                  {"programs", "none"},
                  {"liked", true},
                  {"watched", false}})
        << sameForQtJson;
    QTest::addRow("empty map takes the defaults")
        << QByteArray("{}")
        << gives({{"id", "null"},
                  {"title", "Unknown"},
                  {"icon", ""},
                  {"containerExtension", "ts"},
                  {"tvArchive", false},
                  {"categoryId", ""},
                  {"m3uUrl", ""},
                  {"programs", "none"},
                  {"liked", false},
                  {"watched", false}})
        << sameForQtJson;
    // An M3U-sourced channel carries its playback address in m3u_url, and the missing keys take
    // the same defaults as above.
    QTest::addRow("M3U channel")
        << QByteArray(R"({"stream_id":"3","name":"Sport","stream_icon":"","category_id":"Sports",
            "m3u_url":"http://h/live/3.ts","liked":false,"watched":true})")
        << gives({{"id", "3"}, {"m3uUrl", "http://h/live/3.ts"}, {"watched", true},
                  {"containerExtension", "ts"}, {"tvArchive", false}})
        << sameForQtJson;
    QTest::addRow("name empty") << QByteArray(R"({"name":""})") << gives({{"title", "Unknown"}})
                                << sameForQtJson;
    QTest::addRow("name null") << QByteArray(R"({"name":null})") << gives({{"title", "Unknown"}})
                               << sameForQtJson;
    // Every '=' is taken out of the name.
    QTest::addRow("= removed") << QByteArray(R"({"name":"News=HD="})") << gives({{"title", "NewsHD"}})
                               << sameForQtJson;
    // The empty check runs before '=' is removed, so "==" ends as an empty title rather than
    // "Unknown".
    QTest::addRow("= removed after the empty check")
        << QByteArray(R"({"name":"=="})") << gives({{"title", ""}}) << sameForQtJson;
    QTest::addRow("name number") << QByteArray(R"({"name":101})") << gives({{"title", "101"}})
                                 << sameForQtJson;
    QTest::addRow("stream_id fraction") << QByteArray(R"({"stream_id":12.5})")
                                        << gives({{"id", "12.5"}}) << sameForQtJson;
    // A map cannot serve as an id, so the record fails and the error names stream_id.
    QTest::addRow("stream_id map") << QByteArray(R"({"stream_id":{}})") << fails("stream_id")
                                   << sameForQtJson;
    // tv_archive counts only as the integer 1. Text "1", 0, 2, true and a list all give false
    // without failing, and 1.0 gives true only through Qt's parse.
    QTest::addRow("tv_archive text 1") << QByteArray(R"({"tv_archive":"1"})")
                                       << gives({{"tvArchive", false}}) << sameForQtJson;
    QTest::addRow("tv_archive 0") << QByteArray(R"({"tv_archive":0})")
                                  << gives({{"tvArchive", false}}) << sameForQtJson;
    QTest::addRow("tv_archive 2") << QByteArray(R"({"tv_archive":2})")
                                  << gives({{"tvArchive", false}}) << sameForQtJson;
    QTest::addRow("tv_archive true") << QByteArray(R"({"tv_archive":true})")
                                     << gives({{"tvArchive", false}}) << sameForQtJson;
    QTest::addRow("tv_archive float 1.0 is not the integer 1")
        << QByteArray(R"({"tv_archive":1.0})") << gives({{"tvArchive", false}})
        << gives({{"tvArchive", true}});
    QTest::addRow("tv_archive list does not fail")
        << QByteArray(R"({"tv_archive":[1]})") << gives({{"tvArchive", false}}) << sameForQtJson;
    // category_id must be text or null (null gives an empty id); an integer fails.
    QTest::addRow("category_id integer") << QByteArray(R"({"category_id":5})")
                                         << fails("category_id") << sameForQtJson;
    QTest::addRow("category_id text") << QByteArray(R"({"category_id":"5"})")
                                      << gives({{"categoryId", "5"}}) << sameForQtJson;
    QTest::addRow("category_id null") << QByteArray(R"({"category_id":null})")
                                      << gives({{"categoryId", ""}}) << sameForQtJson;
    QTest::addRow("stream_icon number") << QByteArray(R"({"stream_icon":3})")
                                        << fails("stream_icon") << sameForQtJson;
    QTest::addRow("container_extension boolean")
        << QByteArray(R"({"container_extension":false})") << fails("container_extension")
        << sameForQtJson;
    QTest::addRow("m3u_url map") << QByteArray(R"({"m3u_url":{}})") << fails("m3u_url")
                                 << sameForQtJson;
    // stream_type and added are validated even though the record keeps neither.
    QTest::addRow("stream_type checked though not kept")
        << QByteArray(R"({"stream_type":1})") << fails("stream_type") << sameForQtJson;
    QTest::addRow("added checked though not kept")
        << QByteArray(R"({"added":1700000000})") << fails("added") << sameForQtJson;
    // liked and watched must be booleans or null, with null giving false; text or numbers fail.
    QTest::addRow("liked text") << QByteArray(R"({"liked":"true"})") << fails("liked")
                                << sameForQtJson;
    QTest::addRow("watched integer") << QByteArray(R"({"watched":1})") << fails("watched")
                                     << sameForQtJson;
    QTest::addRow("liked null") << QByteArray(R"({"liked":null})") << gives({{"liked", false}})
                                << sameForQtJson;
}

// Movie rows: id and category_id are both required text here, and rating and added are kept as
// text.
void TestModels::content_data()
{
    addColumns();
    // The integer tmdb value 949 becomes "949"; rating5 is checked but not stored.
    QTest::addRow("movie from the provider")
        << QByteArray(R"({"id":"12","category_id":"3","title":"Heat","icon":"http://p/12.jpg",
            "rating":"7.9","rating5":"3.95","extension":"mkv","added":"1600000000",
            "trailer":"abc","tmdb":949,"liked":false,"watched":true,"progress":0.35})")
        << gives({{"id", "12"},
                  {"categoryId", "3"},
                  {"title", "Heat"},
                  {"icon", "http://p/12.jpg"},
                  {"rating", "7.9"},
                  {"extension", "mkv"},
                  {"added", "1600000000"},
                  {"m3uUrl", ""},
                  {"trailer", "abc"},
                  {"tmdbId", "949"},
                  {"liked", false},
                  {"watched", true},
                  {"progress", 0.35},
                  {"seasons", "none"},
                  {"episodes", "none"}})
        << sameForQtJson;
    // Defaults: rating "0.0", added "0", progress 0.0, and empty text for the other optional
    // strings.
    QTest::addRow("defaults")
        << QByteArray(R"({"id":"1","category_id":""})")
        << gives({{"title", "Unknown"},
                  {"icon", ""},
                  {"rating", "0.0"},
                  {"extension", ""},
                  {"added", "0"},
                  {"m3uUrl", ""},
                  {"trailer", ""},
                  {"tmdbId", ""},
                  {"liked", false},
                  {"watched", false},
                  {"progress", 0.0}})
        << sameForQtJson;
    // An empty or null added becomes "0", while a number fails.
    QTest::addRow("added empty") << QByteArray(R"({"id":"1","category_id":"2","added":""})")
                                 << gives({{"added", "0"}}) << sameForQtJson;
    QTest::addRow("added null") << QByteArray(R"({"id":"1","category_id":"2","added":null})")
                                << gives({{"added", "0"}}) << sameForQtJson;
    QTest::addRow("added number") << QByteArray(R"({"id":"1","category_id":"2","added":5})")
                                  << fails("added") << sameForQtJson;
    QTest::addRow("title empty") << QByteArray(R"({"id":"1","category_id":"2","title":""})")
                                 << gives({{"title", "Unknown"}}) << sameForQtJson;
    QTest::addRow("id integer") << QByteArray(R"({"id":1,"category_id":"2"})") << fails("id")
                                << sameForQtJson;
    QTest::addRow("id absent") << QByteArray(R"({"category_id":"2"})") << fails("id")
                               << sameForQtJson;
    // Unlike a channel, a movie fails without category_id, and a null one fails as well.
    QTest::addRow("category_id absent") << QByteArray(R"({"id":"1"})") << fails("category_id")
                                        << sameForQtJson;
    QTest::addRow("category_id null") << QByteArray(R"({"id":"1","category_id":null})")
                                      << fails("category_id") << sameForQtJson;
    // rating must be JSON text; a number fails.
    QTest::addRow("rating number") << QByteArray(R"({"id":"1","category_id":"2","rating":7.5})")
                                   << fails("rating") << sameForQtJson;
    QTest::addRow("rating5 checked though not kept")
        << QByteArray(R"({"id":"1","category_id":"2","rating5":3})") << fails("rating5")
        << sameForQtJson;
    QTest::addRow("tmdb null") << QByteArray(R"({"id":"1","category_id":"2","tmdb":null})")
                               << gives({{"tmdbId", ""}}) << sameForQtJson;
    QTest::addRow("tmdb text") << QByteArray(R"({"id":"1","category_id":"2","tmdb":"603"})")
                               << gives({{"tmdbId", "603"}}) << sameForQtJson;
    QTest::addRow("tmdb list") << QByteArray(R"({"id":"1","category_id":"2","tmdb":[603]})")
                               << fails("tmdb") << sameForQtJson;
    // progress must be a float: the integer 0 fails. Qt's parse hands 0.0 and 1.0 on in a form
    // that fails too, as its column shows, while 0.35 passes from every source.
    QTest::addRow("progress integer 0 fails")
        << QByteArray(R"({"id":"1","category_id":"2","progress":0})") << fails("progress")
        << sameForQtJson;
    QTest::addRow("progress 0.0 passes")
        << QByteArray(R"({"id":"1","category_id":"2","progress":0.0})")
        << gives({{"progress", 0.0}}) << fails("progress");
    QTest::addRow("progress 1.0 passes")
        << QByteArray(R"({"id":"1","category_id":"2","progress":1.0})")
        << gives({{"progress", 1.0}}) << fails("progress");
    QTest::addRow("progress text") << QByteArray(R"({"id":"1","category_id":"2","progress":"0.5"})")
                                   << fails("progress") << sameForQtJson;
    // A null progress falls back to 0.0.
    QTest::addRow("progress null") << QByteArray(R"({"id":"1","category_id":"2","progress":null})")
                                   << gives({{"progress", 0.0}}) << sameForQtJson;
    QTest::addRow("watched text") << QByteArray(R"({"id":"1","category_id":"2","watched":"yes"})")
                                  << fails("watched") << sameForQtJson;
    // An empty title falls back to "Unknown" here as well; the M3U address is kept as given.
    QTest::addRow("M3U movie")
        << QByteArray(R"({"id":"4","category_id":"Action","title":"","icon":"",
            "m3u_url":"http://h/movie/u/p/4.mp4","liked":true,"watched":false})")
        << gives({{"title", "Unknown"}, {"m3uUrl", "http://h/movie/u/p/4.mp4"}, {"liked", true},
                  {"extension", ""}, {"rating", "0.0"}})
        << sameForQtJson;
}

// Season rows: season_number is kept as text ("null" when absent), and cover must be text.
void TestModels::season_data()
{
    addColumns();
    QTest::addRow("provider season")
        << QByteArray(R"({"air_date":"2010-01-01","episode_count":10,"id":3,"name":"Season 1",
            "overview":"","season_number":1,"cover":"http://c/1.jpg","cover_big":"http://c/1b.jpg",
            "releaseDate":"2010-01-01"})")
        << gives({{"title", "Season 1"}, {"cover", "http://c/1.jpg"}, {"seasonNumber", "1"}})
        << sameForQtJson;
    QTest::addRow("defaults") << QByteArray("{}")
                              << gives({{"title", "Unknown"}, {"cover", ""}, {"seasonNumber", "null"}})
                              << sameForQtJson;
    QTest::addRow("name empty") << QByteArray(R"({"name":""})") << gives({{"title", "Unknown"}})
                                << sameForQtJson;
    QTest::addRow("season_number text") << QByteArray(R"({"season_number":"2"})")
                                        << gives({{"seasonNumber", "2"}}) << sameForQtJson;
    // 1.0 keeps ".0" except through Qt's parse, which gives "1".
    QTest::addRow("season_number integral float")
        << QByteArray(R"({"season_number":1.0})") << gives({{"seasonNumber", "1.0"}})
        << gives({{"seasonNumber", "1"}});
    QTest::addRow("cover number") << QByteArray(R"({"cover":1})") << fails("cover")
                                  << sameForQtJson;
    // releaseDate and cover_big are type-checked though not kept; null is accepted for both.
    QTest::addRow("releaseDate checked though not kept")
        << QByteArray(R"({"releaseDate":2010})") << fails("releaseDate") << sameForQtJson;
    QTest::addRow("cover_big checked though not kept")
        << QByteArray(R"({"cover_big":false})") << fails("cover_big") << sameForQtJson;
    QTest::addRow("releaseDate null") << QByteArray(R"({"releaseDate":null,"cover_big":null})")
                                      << gives({{"title", "Unknown"}}) << sameForQtJson;
}

// Episode rows. An integer id is accepted here, unlike categories and movies. season defaults to
// "1" when absent or null, extension defaults to "mp4", and progress has the same float rule as
// movies.
void TestModels::episod_data()
{
    addColumns();
    QTest::addRow("provider episode")
        << QByteArray(R"({"id":"1001","episode_num":1,"title":"Pilot","container_extension":"mkv",
            "info":{"duration":"00:42:00"},"custom_sid":"","added":"1500000000","season":1,
            "direct_source":"","series_id":"77","overview":"It starts.",
            "movie_image":"http://i/1001.jpg","liked":true,"watched":true,"progress":0.5})")
        << gives({{"id", "1001"},
                  {"seriesId", "77"},
                  {"title", "Pilot"},
                  {"icon", "http://i/1001.jpg"},
                  {"season", "1"},
                  {"extension", "mkv"},
                  {"overview", "It starts."},
                  {"m3uUrl", ""},
                  {"liked", true},
                  {"watched", true},
                  {"progress", 0.5}})
        << sameForQtJson;
    QTest::addRow("defaults, integer id")
        << QByteArray(R"({"id":42})")
        << gives({{"id", "42"},
                  {"seriesId", "null"},
                  {"title", "Unknown"},
                  {"icon", ""},
                  {"season", "1"},
                  {"extension", "mp4"},
                  {"overview", ""},
                  {"m3uUrl", ""},
                  {"liked", false},
                  {"watched", false},
                  {"progress", 0.0}})
        << sameForQtJson;
    // A text season is kept as written; a null one falls back to "1".
    QTest::addRow("season text") << QByteArray(R"({"season":"3"})") << gives({{"season", "3"}})
                                 << sameForQtJson;
    QTest::addRow("season null") << QByteArray(R"({"season":null})") << gives({{"season", "1"}})
                                 << sameForQtJson;
    QTest::addRow("series_id null") << QByteArray(R"({"series_id":null})")
                                    << gives({{"seriesId", "null"}}) << sameForQtJson;
    QTest::addRow("title empty") << QByteArray(R"({"title":""})") << gives({{"title", "Unknown"}})
                                 << sameForQtJson;
    QTest::addRow("movie_image number") << QByteArray(R"({"movie_image":5})")
                                        << fails("movie_image") << sameForQtJson;
    QTest::addRow("overview list") << QByteArray(R"({"overview":[]})") << fails("overview")
                                   << sameForQtJson;
    QTest::addRow("added checked though not kept")
        << QByteArray(R"({"added":1500000000})") << fails("added") << sameForQtJson;
    // The integer 1 fails as progress, and only Qt's parse fails for 0.0.
    QTest::addRow("progress integer") << QByteArray(R"({"progress":1})") << fails("progress")
                                      << sameForQtJson;
    QTest::addRow("progress 0.0") << QByteArray(R"({"progress":0.0})")
                                  << gives({{"progress", 0.0}}) << fails("progress");
    QTest::addRow("liked number") << QByteArray(R"({"liked":0})") << fails("liked")
                                  << sameForQtJson;
    // series_id and season may be text, as an M3U-sourced episode writes them.
    QTest::addRow("M3U episode")
        << QByteArray(R"({"id":"9","series_id":"Show","title":"Show S01E02","movie_image":"",
            "season":"1","m3u_url":"http://h/series/u/p/9.mkv","liked":false,"watched":false})")
        << gives({{"m3uUrl", "http://h/series/u/p/9.mkv"}, {"extension", "mp4"},
                  {"title", "Show S01E02"}})
        << sameForQtJson;
}

// Guide rows. description is required text (empty is allowed), has_archive is true for the integer
// 1 or the text "1", and channel_id is not checked at all.
void TestModels::program_data()
{
    addColumns();
    // Base64 title and description are kept as given, undecoded; the integer stop_timestamp
    // becomes text.
    QTest::addRow("guide listing")
        << QByteArray(R"({"id":"55","epg_id":"1","title":"TmV3cw==","lang":"",
            "start":"2024-01-01 10:00:00","end":"2024-01-01 11:00:00","description":"VG9kYXk=",
            "channel_id":"news.hd","start_timestamp":"1704103200","stop_timestamp":1704106800,
            "now_playing":0,"has_archive":1})")
        << gives({{"id", "55"},
                  {"title", "TmV3cw=="},
                  {"startTimestamp", "1704103200"},
                  {"stopTimestamp", "1704106800"},
                  {"description", "VG9kYXk="},
                  {"hasArchive", true}})
        << sameForQtJson;
    // Absent timestamps and id become "null".
    QTest::addRow("defaults") << QByteArray(R"({"description":""})")
                              << gives({{"id", "null"},
                                        {"title", "Unknown"},
                                        {"startTimestamp", "null"},
                                        {"stopTimestamp", "null"},
                                        {"description", ""},
                                        {"hasArchive", false}})
                              << sameForQtJson;
    // An absent, null or numeric description fails the record.
    QTest::addRow("description absent") << QByteArray(R"({"id":"1"})") << fails("description")
                                        << sameForQtJson;
    QTest::addRow("description null") << QByteArray(R"({"description":null})")
                                      << fails("description") << sameForQtJson;
    QTest::addRow("description number") << QByteArray(R"({"description":5})")
                                        << fails("description") << sameForQtJson;
    QTest::addRow("title empty") << QByteArray(R"({"title":"","description":""})")
                                 << gives({{"title", "Unknown"}}) << sameForQtJson;
    // Unlike a channel's tv_archive, has_archive also accepts the text "1".
    QTest::addRow("has_archive text 1") << QByteArray(R"({"has_archive":"1","description":""})")
                                        << gives({{"hasArchive", true}}) << sameForQtJson;
    QTest::addRow("has_archive 0") << QByteArray(R"({"has_archive":0,"description":""})")
                                   << gives({{"hasArchive", false}}) << sameForQtJson;
    QTest::addRow("has_archive text 0") << QByteArray(R"({"has_archive":"0","description":""})")
                                        << gives({{"hasArchive", false}}) << sameForQtJson;
    QTest::addRow("has_archive null") << QByteArray(R"({"has_archive":null,"description":""})")
                                      << gives({{"hasArchive", false}}) << sameForQtJson;
    QTest::addRow("has_archive true") << QByteArray(R"({"has_archive":true,"description":""})")
                                      << gives({{"hasArchive", false}}) << sameForQtJson;
    // 1.0 counts as true only through Qt's parse.
    QTest::addRow("has_archive 1.0 reads as 1.0")
        << QByteArray(R"({"has_archive":1.0,"description":""})") << gives({{"hasArchive", false}})
        << gives({{"hasArchive", true}});
    QTest::addRow("channel_id of any kind") << QByteArray(R"({"channel_id":[1],"description":""})")
                                            << gives({{"hasArchive", false}}) << sameForQtJson;
}

// Cast rows: image is the fixed image base with profile_path appended, or the base alone when the
// path is absent or null.
void TestModels::cast_data()
{
    addColumns();
    // The base comes from tmdbFaceImageBase, so the rows follow the build's image setting.
    const QString base = tmdbFaceImageBase();
    QTest::addRow("cast member")
        << QByteArray(R"({"adult":false,"gender":2,"id":819,"known_for_department":"Acting",
            "name":"Edward Norton","popularity":12.5,"profile_path":"/5XBzD5WuTyVQZeS4VI25z2moMeY.jpg",
            "cast_id":4,"character":"The Narrator","order":0})")
        << gives({{"id", "819"},
                  {"name", "Edward Norton"},
                  {"image", base + "/5XBzD5WuTyVQZeS4VI25z2moMeY.jpg"}})
        << sameForQtJson;
    QTest::addRow("defaults") << QByteArray("{}")
                              << gives({{"id", "null"}, {"name", ""}, {"image", base}})
                              << sameForQtJson;
    QTest::addRow("profile_path null") << QByteArray(R"({"id":1,"profile_path":null})")
                                       << gives({{"image", base}}) << sameForQtJson;
    // A numeric name fails; an absent one gives empty text.
    QTest::addRow("name number") << QByteArray(R"({"name":5})") << fails("name") << sameForQtJson;
}

// Rows for a person's movies: poster_path is appended to the same base, key becomes trailerKey,
// and vote_average is kept as text.
void TestModels::castMovie_data()
{
    addColumns();
    const QString base = tmdbFaceImageBase();
    QTest::addRow("movie of a person")
        << QByteArray(R"({"id":550,"title":"Fight Club","poster_path":"/p.jpg",
            "overview":"A ticking-time-bomb insomniac...","release_date":"1999-10-15",
            "key":"SUXWAEX2jlg","vote_average":8.433})")
        << gives({{"id", "550"},
                  {"title", "Fight Club"},
                  {"image", base + "/p.jpg"},
                  {"overview", "A ticking-time-bomb insomniac..."},
                  {"releaseDate", "1999-10-15"},
                  {"trailerKey", "SUXWAEX2jlg"},
                  {"voteAverage", "8.433"}})
        << sameForQtJson;
    QTest::addRow("defaults") << QByteArray("{}")
                              << gives({{"id", "null"},
                                        {"title", ""},
                                        {"image", base},
                                        {"overview", ""},
                                        {"releaseDate", ""},
                                        {"trailerKey", ""},
                                        {"voteAverage", "0.0"}})
                              << sameForQtJson;
    // An integer vote gives "8", 8.0 gives "8.0" (Qt's parse "8"), and null gives "0.0".
    QTest::addRow("vote_average integer") << QByteArray(R"({"vote_average":8})")
                                          << gives({{"voteAverage", "8"}}) << sameForQtJson;
    QTest::addRow("vote_average integral float")
        << QByteArray(R"({"vote_average":8.0})") << gives({{"voteAverage", "8.0"}})
        << gives({{"voteAverage", "8"}});
    QTest::addRow("vote_average null") << QByteArray(R"({"vote_average":null})")
                                       << gives({{"voteAverage", "0.0"}}) << sameForQtJson;
    QTest::addRow("key null") << QByteArray(R"({"key":null})") << gives({{"trailerKey", ""}})
                              << sameForQtJson;
    // title and release_date must be text; a number or a boolean fails.
    QTest::addRow("title number") << QByteArray(R"({"title":1})") << fails("title")
                                  << sameForQtJson;
    QTest::addRow("release_date boolean") << QByteArray(R"({"release_date":false})")
                                          << fails("release_date") << sameForQtJson;
}

// Producers that assemble a QVariantMap in code: the C++ type of each value
// decides its kind.
void TestModels::mapsBuiltInCode()
{
    // progress accepts a C++ double or float and treats an invalid or null variant as 0.0; int,
    // qlonglong and text throw.
    const auto progressOf = [](const QVariant &value) {
        return EpisodModel::fromJson(QVariantMap{{"progress", value}})->progress;
    };
    QCOMPARE(progressOf(0.0), 0.0);
    QCOMPARE(progressOf(0.75f), 0.75);
    QCOMPARE(progressOf(QVariant()), 0.0);
    QCOMPARE(progressOf(QVariant::fromValue(nullptr)), 0.0);
    QVERIFY_THROWS_EXCEPTION(ModelError, progressOf(0));
    QVERIFY_THROWS_EXCEPTION(ModelError, progressOf(qlonglong(0)));
    QVERIFY_THROWS_EXCEPTION(ModelError, progressOf(QStringLiteral("0.5")));

    // id accepts integers, doubles (7.0 stays "7.0") and byte arrays as text; a list or a map
    // throws.
    const auto idOf = [](const QVariant &value) {
        return EpisodModel::fromJson(QVariantMap{{"id", value}})->id;
    };
    QCOMPARE(idOf(42), QStringLiteral("42"));
    QCOMPARE(idOf(uint(42)), QStringLiteral("42"));
    QCOMPARE(idOf(7.0), QStringLiteral("7.0"));
    QCOMPARE(idOf(QByteArray("x1")), QStringLiteral("x1"));
    QVERIFY_THROWS_EXCEPTION(ModelError, idOf(QVariantList{1}));
    QVERIFY_THROWS_EXCEPTION(ModelError, idOf(QVariantMap{{"a", 1}}));

    // A QJsonObject made in code loses 0.0 to the integer 0: progress has to
    // come from a double-typed source.
    QVERIFY_THROWS_EXCEPTION(ModelError, EpisodModel::fromJson(QJsonObject{{"progress", 0.0}}));
    // A double that is not integral survives QJsonObject and is accepted.
    QCOMPARE(EpisodModel::fromJson(QJsonObject{{"progress", 0.25}})->progress, 0.25);
}

// The way producers rename and add keys over a provider object without copying it.
void TestModels::fieldsOverBaseMap()
{
    // The parser holds the parsed document and stays alive for the whole test while base and the
    // maps built over it are read.
    simdjson::dom::parser parser;
    const QByteArray json = R"({"stream_id":7,"name":"A=B","category_id":"5","liked":"no"})";
    simdjson::dom::object object = parser.parse(json.constData(), size_t(json.size())).get_object();
    const SimdjsonLooseMap base(object);

    // marks sets liked and watched over base; keys it does not set are looked up in base. set
    // returns the map, so the calls chain.
    LooseFields marks(&base);
    marks.set(QLatin1String("liked"), true).set(QLatin1String("watched"), false);
    const ChannelPtr channel = ChannelModel::fromJson(marks);
    QCOMPARE(channel->id, QStringLiteral("7"));
    // The provider's "A=B" has its '=' removed on the way into a channel.
    QCOMPARE(channel->title, QStringLiteral("AB"));
    QCOMPARE(channel->categoryId, QStringLiteral("5"));
    // The text "no" in base would fail liked, but the override's true is what the record reads.
    QCOMPARE(channel->liked, true);

    // The provider's own "liked" would fail the record without the override.
    QVERIFY_THROWS_EXCEPTION(ModelError, ChannelModel::fromJson(base));

    // A renamed map built from scratch (no base), values taken from the object.
    const LooseFields movie{
        {QLatin1String("id"), LooseValue::text(base.value(QLatin1String("stream_id")).textForm())},
        {QLatin1String("category_id"), base.value(QLatin1String("category_id"))},
        {QLatin1String("title"), base.value(QLatin1String("name"))},
        {QLatin1String("progress"), LooseValue::real(0.0)},
    };
    // The id is given as text because a movie needs a text id, and progress as a real because the
    // integer 0 would fail. The movie keeps '=' in its title.
    const ContentPtr content = ContentModel::fromJson(movie);
    QCOMPARE(content->id, QStringLiteral("7"));
    QCOMPARE(content->categoryId, QStringLiteral("5"));
    QCOMPARE(content->title, QStringLiteral("A=B"));
    QCOMPARE(content->progress, 0.0);
    // With no base map, a key never set reports Kind::Absent.
    QCOMPARE(movie.value(QLatin1String("icon")).kind(), LooseValue::Kind::Absent);
}

void TestModels::virtualCategory()
{
    // create sets id and title directly, with no JSON involved.
    const CategoryPtr all = CategoryModel::create(QStringLiteral("all"), QStringLiteral("ALL"));
    QCOMPARE(all->id, QStringLiteral("all"));
    QCOMPARE(all->title, QStringLiteral("ALL"));

    // Only the host of the build's image setting is used, whatever size path it carries.
    const QUrl host(QStringLiteral(VANTIRO_TMDB_IMAGE_HOST));
    // Only scheme and authority of VANTIRO_TMDB_IMAGE_HOST are kept, followed by the fixed
    // face-size path.
    QCOMPARE(tmdbFaceImageBase(), host.scheme() + QStringLiteral("://") + host.authority()
                                      + QStringLiteral("/t/p/w220_and_h330_face"));
}

void TestModels::printableForms()
{
    // The printable form is the enum's type name, a dot, then the value name; contentsTypeName
    // gives the value name alone.
    QCOMPARE(toString(ContentProcessStatus::LOADED), QStringLiteral("ContentProcessStatus.LOADED"));
    QCOMPARE(toString(ContentProcessStatus::UPDATED_PROGRAMS),
             QStringLiteral("ContentProcessStatus.UPDATED_PROGRAMS"));
    QCOMPARE(toString(EpisodsProcessStatus::SELECTED_EPISOD),
             QStringLiteral("EpisodsProcessStatus.SELECTED_EPISOD"));
    QCOMPARE(toString(UserProcessStatus::EXPIRE_UPDATED),
             QStringLiteral("UserProcessStatus.EXPIRE_UPDATED"));
    QCOMPARE(toString(ContentsType::episod), QStringLiteral("ContentsType.episod"));
    QCOMPARE(contentsTypeName(ContentsType::episod), QStringLiteral("episod"));
}

// Packed texts are ordinary QStrings: the same values as decoding on their
// own, they outlive their pack, and a change to one leaves the others.
void TestModels::packedTexts_data()
{
    // Each row is added to a pack; the value expected back is whatever QString::fromUtf8 makes of
    // the same bytes.
    QTest::addColumn<QByteArray>("utf8");
    QTest::addRow("ascii") << QByteArray("http://h/live/1.ts");
    QTest::addRow("empty") << QByteArray("");
    QTest::addRow("accents") << QByteArray("Cin\xc3\xa9ma \xe2\x82\xac");
    QTest::addRow("byte order mark") << QByteArray("\xef\xbb\xbfname");
    QTest::addRow("not UTF-8") << QByteArray("caf\xe9 \xc3");
    // 5000 bytes, more than one text's share of a block.
    QTest::addRow("longer than a share of a block") << QByteArray(5000, 'x');
}

void TestModels::packedTexts()
{
    QFETCH(QByteArray, utf8);
    const QString expected = QString::fromUtf8(utf8);
    QStringList texts;
    {
        TextPack pack;
        // Each pass adds the same text twice, from bytes and from UTF-16, making 6000 entries in
        // all.
        for (int i = 0; i < 3000; ++i) // over several blocks
            texts << pack.add(QByteArrayView(utf8)) << pack.add(QStringView(expected));
        QString loose = expected + QLatin1String("!");
        // After repack the QString must still hold its value: chopping the "!" must give back
        // expected.
        pack.repack(loose);
        texts << loose.chopped(1);
    }
    for (const QString &t : std::as_const(texts)) {
        QCOMPARE(t, expected);
        // Every text must be followed by a null terminator at index size().
        QCOMPARE(t.utf16()[t.size()], u'\0');
    }
    // An empty text has no first character to change.
    if (expected.isEmpty())
        return;
    // Changing entries 1 and 2 must leave entries 0 and 3, which came from the same pack,
    // unchanged.
    texts[1].append(QLatin1String("more"));
    texts[2][0] = QLatin1Char('#');
    QCOMPARE(texts[0], expected);
    QCOMPARE(texts[3], expected);
    QCOMPARE(texts[1], expected + QLatin1String("more"));
    // A changed text takes a copy near its own size, not its block's.
    QVERIFY(texts[1].capacity() < 32 * 1024);
}

// Records made in a pack's blocks live on after the pack, each on its own;
// the blocks of records that went are given back while others stay.
void TestModels::recordsMadeInAPack()
{
    // 8192 bytes plus an int.
    struct Large {
        char bytes[8192];
        int n = 0;
    };
    // Declared outside the pack's scope so it keeps the object after the pack is gone.
    std::shared_ptr<Large> large;
    QList<ChannelPtr> kept;
    {
        TextPack pack;
        large = pack.make<Large>(); // over the block share: a block of its own
        large->n = 7;
        // Each channel's icon text is also taken from the pack.
        for (int i = 0; i < 40000; ++i) { // over several blocks, the last ones large
            ChannelPtr c = pack.make<ChannelModel>();
            c->id = QString::number(i);
            c->icon = pack.addUtf8(QByteArrayView("http://h/" + QByteArray::number(i) + ".png"));
            kept << c;
        }
    }
    // Dropping the first 10000 channels lets their blocks go while later ones stay; kept[0] is
    // then channel 10000.
    kept.remove(0, 10000);
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const int n = int(i) + 10000;
        QCOMPARE(kept[i]->id, QString::number(n));
        QCOMPARE(QString(kept[i]->icon), QStringLiteral("http://h/%1.png").arg(n));
        // make gives the type's default-constructed fields, so containerExtension is empty here
        // rather than the "ts" that fromJson puts in.
        QCOMPARE(kept[i]->containerExtension, QString());
        // Each record must sit at an address aligned for ChannelModel.
        QCOMPARE(quintptr(kept[i].get()) % alignof(ChannelModel), quintptr(0));
    }
    // The last record is kept alone while all the others are released; it must still read
    // correctly.
    ChannelPtr last = kept.takeLast();
    kept.clear();
    QCOMPARE(last->id, QStringLiteral("39999"));
    // The large object kept its value after the pack and the other records went.
    QCOMPARE(large->n, 7);
    large.reset();
}

QTEST_GUILESS_MAIN(TestModels)
#include "tst_models.moc"

/*
 * Checks the transport encoding of DataEncodeRepository. A JSON text is base64-encoded from its
 * UTF-8 bytes, and a filler of alphabet letters is inserted at a cut position. Two marker letters
 * are then appended: the alphabet letters at the position index and at the filler-length index.
 * The fixed-draw customEncode overload is checked for exact layouts, and the random-draw overload
 * is sampled many times for ranges and round trips. customDecode is expected to give back the
 * parsed value, an empty optional, or a DataEncodeError, depending on how the text is broken.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

#include "repositories/data_encode/data_encode_repository.h"
#include "repositories/data_encode/transport_alphabet.h"

namespace {

QChar letter(int index)
{
    // Markers and fillers are both made by indexing the alphabet, so index must lie inside it.
    return QLatin1Char(TransportAlphabet::chars[index]);
}

QString fillerOf(int length)
{
    QString filler;
    for (int i = 0; i < length; ++i)
        filler.append(letter((i * 7 + 3) % TransportAlphabet::size));
    return filler;
}

// A request body like the ones sent to the device service, long enough for
// every position.
const QString requestBody = QStringLiteral(
    R"({"device_id":"WINDOWS-4C4C4544-0035-4A10-8056-B4C04F4E4E32","app_type":"windows","version":"1.0.0"})");

QJsonValue parsed(const QString &json)
{
    // QJsonDocument holds only an array or an object, so the text is wrapped in brackets and its
    // single element is taken. This lets bare values such as 1, true or a string be compared too.
    return QJsonDocument::fromJson(QByteArray("[") + json.toUtf8() + "]").array().at(0);
}

// Builds a transport text by hand from an arbitrary body and marker indexes.
QString transport(const QString &body, int position, int fillerLength)
{
    // The position marker comes first and the length marker last; with an empty body the text is
    // just the two markers.
    return body + letter(position) + letter(fillerLength);
}

QString base64Of(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

} // namespace

class TestDataEncode : public QObject {
    Q_OBJECT

private slots:
    void roundTripEveryPositionAndFiller()
    {
        // Every combination the encoder can draw, including no filler at all.
        const QJsonValue expected = parsed(requestBody);
        const QString base64 = base64Of(requestBody);
        DataEncodeRepository repo;
        for (int position = DataEncodeRepository::minPosition;
             position <= DataEncodeRepository::maxPosition; ++position) {
            for (int n = 0; n <= DataEncodeRepository::maxFillerLength; ++n) {
                const QString filler = fillerOf(n);
                const QString text = DataEncodeRepository::customEncode(requestBody, position, filler);
                // Length is the base64 length plus n filler letters plus two markers. For example,
                // position 10 with n = 3 gives the base64 length + 5, with the filler at indexes
                // 10 to 12.
                QCOMPARE(text.size(), base64.size() + n + 2);
                // Everything before the cut must be unchanged base64, followed directly by the
                // filler.
                QCOMPARE(text.left(position), base64.left(position));
                QCOMPARE(text.mid(position, n), filler);
                QCOMPARE(text.at(text.size() - 2), letter(position));
                QCOMPARE(text.at(text.size() - 1), letter(n));
                const auto decoded = repo.customDecode(text);
                QVERIFY2(decoded.has_value(), qPrintable(QStringLiteral("P=%1 N=%2").arg(position).arg(n)));
                QCOMPARE(*decoded, expected);
            }
        }
        // No filler: the base64 text followed by the two markers.
        QCOMPARE(DataEncodeRepository::customEncode(requestBody, 10, QString()),
                 base64 + letter(10) + letter(0));
    }

    void roundTripValues_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addRow("accented playlist name")
            << QStringLiteral(R"({"playlist_name":"Télé Française – Ünïcødé ✓ 日本語","id":7})");
        QTest::addRow("emoji") << QStringLiteral(R"(["📺 Live", "🎬"])");
        QTest::addRow("list") << QStringLiteral(R"([1,2,{"a":[true,false,null]}])");
        QTest::addRow("bare text") << QStringLiteral(R"("a plain text")");
        QTest::addRow("number") << QStringLiteral("12345.5");
        QTest::addRow("truth value") << QStringLiteral("true");
        // Shorter than the largest position: the tail must still survive.
        QTest::addRow("tiny object") << QStringLiteral("{}");
        QTest::addRow("one digit") << QStringLiteral("1");
        QTest::addRow("short object") << QStringLiteral(R"({"a":1})");
    }

    void roundTripValues()
    {
        QFETCH(QString, json);
        DataEncodeRepository repo;
        // Random draws: repeat so that many positions and lengths are met.
        for (int i = 0; i < 200; ++i) {
            const QString text = repo.customEncode(json);
            const auto decoded = repo.customDecode(text);
            QVERIFY2(decoded.has_value(), qPrintable(text));
            QCOMPARE(*decoded, parsed(json));
        }
    }

    void markersStayInRange()
    {
        DataEncodeRepository repo;
        const int base64Length = int(base64Of(requestBody).size());
        QSet<int> positions;
        QSet<int> lengths;
        // 3000 draws make it near certain that each of the 42 positions and 62 lengths turns up,
        // which the final counts require.
        for (int i = 0; i < 3000; ++i) {
            const QString text = repo.customEncode(requestBody);
            // Markers are read back through the alphabet from the last two characters; a negative
            // index marks a letter outside it.
            const int position = TransportAlphabet::indexOf(char(text.at(text.size() - 2).unicode()));
            const int n = TransportAlphabet::indexOf(char(text.at(text.size() - 1).unicode()));
            QVERIFY(position >= 2 && position <= 43);
            QVERIFY(n >= 0 && n <= 61);
            QCOMPARE(text.size(), base64Length + n + 2);
            // The filler is located from the decoded markers, so this also checks that they point
            // at alphabet letters only.
            for (QChar c : text.mid(position, n))
                QVERIFY(TransportAlphabet::indexOf(char(c.unicode())) >= 0);
            positions.insert(position);
            lengths.insert(n);
        }
        // The draws cover their whole ranges, both ends included.
        QCOMPARE(positions.size(), 42);
        QCOMPARE(lengths.size(), 62);
    }

    void twoEncodingsDiffer()
    {
        DataEncodeRepository repo;
        const QString a = repo.customEncode(requestBody);
        const QString b = repo.customEncode(requestBody);
        const QString c = repo.customEncode(requestBody);
        // Three equal encodings happen with a chance far below one in a million.
        QVERIFY(a != b || b != c);
        QCOMPARE(*repo.customDecode(a), *repo.customDecode(b));
    }

    void randomString()
    {
        DataEncodeRepository repo;
        // Zero and negative lengths both give an empty string rather than failing.
        QCOMPARE(repo.randomString(0), QString());
        QCOMPARE(repo.randomString(-3), QString());
        const QString text = repo.randomString(5000);
        QCOMPARE(text.size(), 5000);
        QSet<QChar> seen;
        for (QChar c : text) {
            QVERIFY(TransportAlphabet::indexOf(char(c.unicode())) >= 0);
            seen.insert(c);
        }
        QCOMPARE(seen.size(), TransportAlphabet::size);
        QVERIFY(repo.randomString(40) != repo.randomString(40));
    }

    void encodeRejectsBadDraws_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("filler");
        // Positions 1 and 44 lie just outside the allowed range 2 to 43.
        QTest::addRow("position 1") << requestBody << 1 << QString();
        QTest::addRow("position 44") << requestBody << 44 << QString();
        // The base64 of {} is four characters long, so a cut at 4 leaves no tail after the filler.
        QTest::addRow("no tail left") << QStringLiteral("{}") << 4 << QString();
        QTest::addRow("filler too long") << requestBody << 5 << fillerOf(62);
        QTest::addRow("filler outside alphabet") << requestBody << 5 << QStringLiteral("ab+");
        QTest::addRow("empty text") << QString() << 2 << QString();
    }

    void encodeRejectsBadDraws()
    {
        QFETCH(QString, json);
        QFETCH(int, position);
        QFETCH(QString, filler);
        QVERIFY_THROWS_EXCEPTION(DataEncodeError,
                                 DataEncodeRepository::customEncode(json, position, filler));
    }

    void encodeEmptyTextFails()
    {
        DataEncodeRepository repo;
        QVERIFY_THROWS_EXCEPTION(DataEncodeError, repo.customEncode(QString()));
    }

    void decodeMalformed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isError"); // else: nothing

        const QString b64 = base64Of(QStringLiteral(R"({"data":"ok"})"));
        // A valid text with position 4 and three filler letters; the marker rows below corrupt its
        // end.
        const QString good = DataEncodeRepository::customEncode(
            QStringLiteral(R"({"data":"ok"})"), 4, fillerOf(3));

        QTest::addRow("empty") << QString() << true;
        QTest::addRow("one character") << QString(letter(2)) << true;
        // With position 0 the table expects an empty result, not an error, even for a text of
        // markers only; position 2 with the same empty body must throw.
        QTest::addRow("markers only, position 0") << transport(QString(), 0, 0) << false;
        QTest::addRow("markers only, position 2") << transport(QString(), 2, 0) << true;
        QTest::addRow("position marker not in alphabet") << good.chopped(2) + "+" + letter(3) << true;
        QTest::addRow("length marker not in alphabet") << good.chopped(1) + "=" << true;
        QTest::addRow("non-ASCII marker") << good.chopped(1) + QChar(0x00e9) << true;
        QTest::addRow("head longer than the body") << transport(b64.left(5), 9, 0) << true;
        QTest::addRow("position 0") << transport(b64, 0, 0) << false;
        // A filler that would run to or past the end of the body, leaving no tail, also gives an
        // empty result rather than an error.
        QTest::addRow("filler reaches the end") << transport(b64, 4, int(b64.size()) - 4) << false;
        QTest::addRow("filler past the end") << transport(b64, 4, 61) << false;
        // The rows from here break the base64 itself: a foreign character, extra length, missing
        // padding, url-safe letters, or padding before the end.
        QTest::addRow("bad base64 character") << transport(b64.left(4) + "*" + b64.mid(5), 4, 0)
                                              << true;
        QTest::addRow("base64 of wrong length") << transport(b64 + "QQ", 4, 0) << true;
        QTest::addRow("unpadded base64") << transport(QStringLiteral("eyJhIjoxfQ"), 4, 0) << true;
        QTest::addRow("url-safe base64") << transport(QStringLiteral("eyJh-_oxfQ=="), 4, 0) << true;
        QTest::addRow("padding in the middle") << transport(QStringLiteral("ey==eyJh"), 4, 0) << true;
        // Replacing the length marker with index 0 leaves the three filler letters inside the
        // base64, which must then fail to decode.
        QTest::addRow("wrong cut (filler kept)")
            << DataEncodeRepository::customEncode(QStringLiteral(R"({"data":"ok"})"), 4, fillerOf(3))
                       .chopped(1)
                   + letter(0)
            << true;
        QTest::addRow("not UTF-8") << transport(QString::fromLatin1(QByteArray("\xff\xfe\"x\"").toBase64()), 2, 0)
                                   << true;
        QTest::addRow("not JSON") << transport(base64Of(QStringLiteral("{data: ok}")), 3, 0) << true;
        // Neither two values nor text that would close and reopen an array when bracketed may pass
        // as one JSON value.
        QTest::addRow("two JSON values") << transport(base64Of(QStringLiteral("1,2")), 2, 0) << true;
        QTest::addRow("closing bracket trick") << transport(base64Of(QStringLiteral("1],[2")), 2, 0) << true;
        // A JSON null decodes to an empty result rather than an error.
        QTest::addRow("JSON null") << transport(base64Of(QStringLiteral("null")), 2, 0) << false;
    }

    void decodeMalformed()
    {
        QFETCH(QString, text);
        QFETCH(bool, isError);
        DataEncodeRepository repo;
        if (isError) {
            QVERIFY_THROWS_EXCEPTION(DataEncodeError, repo.customDecode(text));
        } else {
            // Rows not marked as errors must neither throw nor return a value; a thrown
            // DataEncodeError becomes a test failure carrying its message.
            std::optional<QJsonValue> result;
            try {
                result = repo.customDecode(text);
            } catch (const DataEncodeError &e) {
                QFAIL(e.what());
            }
            QVERIFY(!result.has_value());
        }
    }

    void decodeIgnoresFillerContent()
    {
        // Whatever stands between head and tail is dropped unread.
        DataEncodeRepository repo;
        const QString b64 = base64Of(requestBody);
        // The cut is at 7 with four filler characters, some of them outside the alphabet and
        // non-ASCII, marked by letters 7 and 4; decoding must drop exactly those four.
        const QString text = b64.left(7) + QStringLiteral("!!é\n") + b64.mid(7) + letter(7) + letter(4);
        QCOMPARE(*repo.customDecode(text), parsed(requestBody));
    }
};

QTEST_APPLESS_MAIN(TestDataEncode)
#include "tst_data_encode.moc"

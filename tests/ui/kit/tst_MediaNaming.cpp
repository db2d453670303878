/*
 * Checks the rules that lead from a media address and a title to a name on disk: which addresses
 * are accepted, how file and folder names are cleaned and shortened, how a counter is put into a
 * name, and whether a path lies inside a folder. Each test slot has a partner ending in _data that
 * fills a table, and Qt Test runs the slot once per row. The functions are called with plain
 * values, the time included, so the expected names are the same on each run.
 */
#include "support/TestEnvironment.h"

#include "ui/kit/media/MediaNaming.h"

#include <QTest>

class tst_MediaNaming final : public QObject {
    Q_OBJECT
private slots:
    void downloadURL_data();
    void downloadURL();
    void fileName_data();
    void fileName();
    void folderName_data();
    void folderName();
    void numbered_data();
    void numbered();
    void longNamesFitOneComponent_data();
    void longNamesFitOneComponent();
    void isInside_data();
    void isInside();
};

void tst_MediaNaming::downloadURL_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("https") << "https://oss.example.com/a/b.png?x=1" << true;
    QTest::newRow("chinese path") << "https://oss.example.com/第1集.mp4" << true;
    QTest::newRow("http") << "http://oss.example.com/a.png" << false;
    // QUrl lowercases the scheme while parsing, so this row can only be refused by looking at the
    // text as given.
    QTest::newRow("upper-case scheme") << "HTTPS://oss.example.com/a.png" << false;
    QTest::newRow("mixed-case scheme") << "Https://oss.example.com/a.png" << false;
    QTest::newRow("no scheme") << "h/a.png" << false;
    QTest::newRow("space in host") << "https://a b/c" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("ftp") << "ftp://oss.example.com/a.png" << false;
    QTest::newRow("leading blank") << " https://oss.example.com/a.png" << false;
    // This parses as an https URL with a path and no host, so checking the scheme alone would let
    // it through.
    QTest::newRow("no host") << "https:a.png" << false;
}

void tst_MediaNaming::downloadURL()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    const std::optional<QUrl> url = MediaNaming::downloadURL(text);
    QCOMPARE(url.has_value(), accepted);
    // Only accepted rows hold a value; reading the optional on the others would be undefined.
    if (url)
        QCOMPARE(url->scheme(), QStringLiteral("https"));
}

void tst_MediaNaming::fileName_data()
{
    QTest::addColumn<std::optional<QString>>("given");
    QTest::addColumn<bool>("isVideo");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
    // The column holds an optional, while a bare literal would be stored as a QString and not
    // match the column's type.
    const auto name = [](const char *text) { return std::optional<QString>(QString::fromUtf8(text)); };
    const std::optional<QString> none;
    QTest::newRow("video always mp4") << name("clip") << true << "https://a.com/v.mov" << "clip.mp4";
    // The extension is recognised whatever its case but copied as written. Extensions that are not
    // recognised become jpg, as in the bmp row.
    QTest::newRow("image keeps case") << name("pic") << false << "https://a.com/x.PNG" << "pic.PNG";
    QTest::newRow("query ignored") << name("pic") << false << "https://a.com/a.webp?x=1" << "pic.webp";
    QTest::newRow("unknown extension") << name("pic") << false << "https://a.com/a.bmp" << "pic.jpg";
    QTest::newRow("no extension") << name("pic") << false << "https://a.com/a" << "pic.jpg";
    // Only the last part of the path counts, so the dot in "v1.png" gives no extension.
    QTest::newRow("dot in directory only") << name("pic") << false << "https://a.com/v1.png/a" << "pic.jpg";
    QTest::newRow("heic") << name("pic") << false << "https://a.com/a.heic" << "pic.heic";
    QTest::newRow("separators") << name("a/b:c") << false << "https://a.com/a" << "a_b_c.jpg";
    QTest::newRow("backslash") << name("a\\b") << true << "https://a.com/a" << "a_b.mp4";
    QTest::newRow("control characters") << name("a\nb\tc") << true << "https://a.com/a" << "a_b_c.mp4";
    // A title that already contains a dot gets no extension, even for a video: ".5集" is taken as
    // one.
    QTest::newRow("dot keeps name") << name("第1.5集") << true << "https://a.com/a.mp4" << "第1.5集";
    QTest::newRow("spaces kept") << name(" 片 段 ") << true << "https://a.com/a.mp4" << " 片 段 .mp4";
    // Without a usable name the result is built from the time passed in by fileName() and the
    // extension. Names made only of dots end up here too, since "." and ".." mean folders.
    QTest::newRow("no name") << none << false << "https://a.com/a.png" << "miravel_1700000000.png";
    QTest::newRow("empty name") << name("") << false << "https://a.com/a" << "miravel_1700000000.jpg";
    QTest::newRow("dot") << name(".") << true << "https://a.com/a" << "miravel_1700000000.mp4";
    QTest::newRow("dot dot") << name("..") << false << "https://a.com/a" << "miravel_1700000000.jpg";
    QTest::newRow("dots only") << name("....") << false << "https://a.com/a" << "miravel_1700000000.jpg";
    // Cutting the name to fit leaves only ".." before one character with hundreds of marks.
    const std::optional<QString> dotsThenHuge(u"..a"_qs + QString(300, QChar(0x0301)));
    // The "a" with its 300 marks takes 1 + 300 × 2 = 601 bytes in UTF-8. It cannot fit whole, so
    // the cut falls before it and the remaining ".." is treated like the dot rows above.
    QTest::newRow("cut to dots") << dotsThenHuge << true << "https://a.com/a" << "miravel_1700000000.mp4";
    // A name that is one oversized character is cut between its marks instead of to nothing.
    QTest::newRow("one oversized character") << std::optional<QString>(u"a"_qs + QString(300, QChar(0x0301))) << true
                                             << "https://a.com/a" << u"a"_qs + QString(119, QChar(0x0301)) + u".mp4"_qs;
}

void tst_MediaNaming::fileName()
{
    QFETCH(std::optional<QString>, given);
    QFETCH(bool, isVideo);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    QCOMPARE(MediaNaming::fileName(given, isVideo, QUrl(source), 1700000000), expected);
}

// An absent or empty name stays empty here instead of getting a made-up one. In the last row "a"
// and 127 marks are kept, which is 1 + 127 × 2 = 255 bytes in UTF-8.
void tst_MediaNaming::folderName_data()
{
    QTest::addColumn<std::optional<QString>>("given");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << std::optional<QString>() << "";
    QTest::newRow("empty") << std::optional<QString>(u""_qs) << "";
    QTest::newRow("separators") << std::optional<QString>(u"第1集/上"_qs) << "第1集_上";
    // "." and ".." as whole names would point at the folder itself or its parent. In "../x"
    // replacing the separator is enough, because ".._x" is an ordinary name.
    QTest::newRow("dot") << std::optional<QString>(u"."_qs) << "_";
    QTest::newRow("dot dot") << std::optional<QString>(u".."_qs) << "_";
    QTest::newRow("parent path") << std::optional<QString>(u"../x"_qs) << ".._x";
    QTest::newRow("dotted name kept") << std::optional<QString>(u"v1.2"_qs) << "v1.2";
    // One character longer than a name may be is cut between its marks, not dropped.
    QTest::newRow("one oversized character")
        << std::optional<QString>(u"a"_qs + QString(300, QChar(0x0301))) << u"a"_qs + QString(127, QChar(0x0301));
}

void tst_MediaNaming::folderName()
{
    QFETCH(std::optional<QString>, given);
    QFETCH(QString, expected);
    QCOMPARE(MediaNaming::folderName(given), expected);
}

// The counter goes before the last dot, after a space. A dot at the very start does not begin an
// extension, so ".hidden" gets its number at the end.
void tst_MediaNaming::numbered_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("counter");
    QTest::addColumn<QString>("expected");
    QTest::newRow("clip 2") << "clip.mp4" << 2 << "clip 2.mp4";
    QTest::newRow("clip 3") << "clip.mp4" << 3 << "clip 3.mp4";
    QTest::newRow("last dot") << "第1.5集" << 2 << "第1 2.5集";
    QTest::newRow("two dots") << "a.tar.gz" << 2 << "a.tar 2.gz";
    QTest::newRow("leading dot") << ".hidden" << 2 << ".hidden 2";
}

void tst_MediaNaming::numbered()
{
    QFETCH(QString, name);
    QFETCH(int, counter);
    QFETCH(QString, expected);
    QCOMPARE(MediaNaming::numbered(name, counter), expected);
}

// The limit counts bytes, not characters: 200 three-byte characters make 600 bytes and 100 emoji
// make 400. The ".part" row has its own suffix, which must survive the cut.
void tst_MediaNaming::longNamesFitOneComponent_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("ascii") << QString(400, u'a') << ".mp4";
    QTest::newRow("three-byte characters") << QString(200, QChar(0x96C6)) << ".mp4";
    QTest::newRow("emoji pairs") << QString::fromUtf8("😀").repeated(100) << ".mp4";
    QTest::newRow("long dotted") << QString(300, u'b') + QStringLiteral(".part") << ".part";
    // The digit in front is a single UTF-16 unit, so the surrogate pairs start at odd positions
    // and a cut at an even index would split one.
    QTest::newRow("pairs after an Indic script") << QString::fromUcs4(U"३") + QString::fromUtf8("😀").repeated(100)
                                                 << ".mp4";
}

void tst_MediaNaming::longNamesFitOneComponent()
{
    QFETCH(QString, given);
    QFETCH(QString, suffix);
    const QString name = MediaNaming::fileName(given, true, QUrl(u"https://a.com/a"_qs), 1);
    QVERIFY(name.endsWith(suffix));
    // File systems commonly allow 255 bytes per name. The counter adds a space and six digits, 7
    // bytes, so the name itself may use at most 248.
    QVERIFY(MediaNaming::numbered(name, 999999).toUtf8().size() <= 255);
    // Cut on a character boundary: no half surrogate pair, no replacement characters.
    QCOMPARE(QString::fromUtf8(name.toUtf8()), name);
    QVERIFY(!name.back().isHighSurrogate());
    // What stands before the suffix must be an unchanged beginning of the given name, so
    // shortening takes characters from the end only.
    QVERIFY(given.startsWith(name.left(name.size() - suffix.size())));
}

// The folder does not count as inside itself, and ".." is resolved before comparing. The last row
// shows why a plain prefix test is not enough: "/d/Miravel2" also starts with "/d/Miravel".
void tst_MediaNaming::isInside_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("inside");
    QTest::newRow("file") << "/d/Miravel/a.mp4" << true;
    QTest::newRow("sub-folder") << "/d/Miravel/x/a.mp4" << true;
    QTest::newRow("folder itself") << "/d/Miravel" << false;
    QTest::newRow("parent") << "/d/Miravel/../a.mp4" << false;
    QTest::newRow("sibling prefix") << "/d/Miravel2/a.mp4" << false;
}

void tst_MediaNaming::isInside()
{
    QFETCH(QString, path);
    QFETCH(bool, inside);
    QCOMPARE(MediaNaming::isInside(path, u"/d/Miravel"_qs), inside);
}

MIRAVEL_TEST_MAIN(tst_MediaNaming, QCoreApplication)
#include "tst_MediaNaming.moc"

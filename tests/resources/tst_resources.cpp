// The icons and the tick sound compiled into the program.
#include <QByteArray>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QtEndian>
#include <QtTest>

#include <cstring>

namespace {

// Every icon the program loads, by the name it is loaded under.
const char *const iconNames[] = {
    "img00", "img01", "img02", "img04", "img05", "img06", "img09", "img10", "img11", "img12",
    "img14", "img15", "img16", "img17", "img18", "img19", "grip", "close", "lapsmith",
    "img00-dark", "img18-dark",
};

QString iconPath(const char *name)
{
    return QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name));
}

// Counts of the two kinds of pixel; together they make up the whole image.
struct Coverage {
    int opaque = 0;      // pixels with any ink at all
    int transparent = 0; // pixels left fully clear
};

Coverage coverage(const QImage &image)
{
    Coverage c;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Only alpha is looked at, so a faint pixel at a smoothed edge counts as ink and a
            // black icon counts the same as a white one.
            if (qAlpha(image.pixel(x, y)) == 0)
                ++c.transparent;
            else
                ++c.opaque;
        }
    }
    return c;
}

// There is no range check here or in le32(): the caller must know that the bytes are there. The
// position needn't be aligned.
quint16 le16(const QByteArray &data, qsizetype at)
{
    return qFromLittleEndian<quint16>(data.constData() + at);
}

quint32 le32(const QByteArray &data, qsizetype at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

} // namespace

// Reads the resources as the program carries them, by their ":/" paths. The icon tests make their
// rows from iconNames, so a name added there is drawn and searched without further work.
class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void iconRenders_data();
    void iconRenders();
    void iconIsSelfContained_data();
    void iconIsSelfContained();
    void tickSoundFormat();
};

void TestResources::iconRenders_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("size");
    for (const char *name : iconNames) {
        for (const int size : {16, 32}) {
            QTest::addRow("%s@%d", name, size) << iconPath(name) << size;
        }
    }
}

void TestResources::iconRenders()
{
    QFETCH(QString, path);
    QFETCH(int, size);

    QVERIFY2(QFile::exists(path), qPrintable(path));
    QSvgRenderer renderer(path);
    QVERIFY(renderer.isValid());
    // The view box gives the drawing its extent for scaling, so an empty one is refused before
    // anything is drawn.
    QVERIFY(!renderer.viewBoxF().isEmpty());

    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without the fill the count of clear pixels would mean
    // nothing.
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is read.
        QPainter painter(&image);
        renderer.render(&painter);
    }
    const Coverage drawn = coverage(image);
    // The bar is one row's worth of pixels: at size 16 an icon needs at least 17 inked pixels out
    // of 256.
    QVERIFY2(drawn.opaque > size, "icon renders (almost) nothing");
    QVERIFY2(drawn.transparent > 0, "icon fills its whole square, it has no shape");

    // Qt's SVG icon engine reads it too (the reference that tst_svgicon holds the program's own
    // icon against).
    const QIcon icon(path);
    QVERIFY(!icon.isNull());
    const QPixmap pixmap = icon.pixmap(QSize(size, size));
    QVERIFY(!pixmap.isNull());
    QCOMPARE(pixmap.size(), QSize(size, size));
    const Coverage viaIcon = coverage(pixmap.toImage());
    QVERIFY(viaIcon.opaque > size);
    QVERIFY(viaIcon.transparent > 0);
}

void TestResources::iconIsSelfContained_data()
{
    QTest::addColumn<QString>("path");
    for (const char *name : iconNames)
        QTest::newRow(name) << iconPath(name);
}

void TestResources::iconIsSelfContained()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Lower case makes the searches blind to letter case, which is why they look for "viewbox="
    // although SVG spells it viewBox.
    const QByteArray svg = file.readAll().toLower();
    QVERIFY(svg.contains("<svg"));
    QVERIFY(svg.contains("viewbox="));
    // Nothing fetched from elsewhere, no pixels pasted in, nothing that runs, no lettering.
    for (const char *banned : {"<image", "href", "url(http", "<script", "onload", "<text", "<foreignobject"})
        QVERIFY2(!svg.contains(banned), banned);
}

void TestResources::tickSoundFormat()
{
    QFile file(QStringLiteral(":/METRONOMWAV"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray wav = file.readAll();
    // The RIFF header takes 12 bytes, so this has to hold before the size at byte 4 is read.
    QVERIFY(wav.size() >= 12);
    QCOMPARE(wav.left(4), QByteArrayLiteral("RIFF"));
    // The stored size leaves out the first 8 bytes. Adding them must give the file's exact length,
    // so a cut file or extra bytes at the end fail.
    QCOMPARE(qsizetype(le32(wav, 4)) + 8, wav.size());
    QCOMPARE(wav.mid(8, 4), QByteArrayLiteral("WAVE"));

    // Walk the chunks: "fmt " must come before "data"; anything else is skipped.
    bool haveFormat = false;
    bool haveData = false;
    qsizetype at = 12;
    while (at + 8 <= wav.size()) {
        const QByteArray id = wav.mid(at, 4);
        const quint32 length = le32(wav, at + 4);
        const qsizetype body = at + 8;
        // Checked before any field of the chunk is read, so a wrong length can't lead past the end
        // of the data.
        QVERIFY2(body + qsizetype(length) <= wav.size(), id.constData());
        if (id == "fmt ") {
            QVERIFY(length >= 16);
            QCOMPARE(le16(wav, body), quint16(1)); // PCM
            QCOMPARE(le16(wav, body + 2), quint16(2));
            QCOMPARE(le32(wav, body + 4), quint32(44100));
            // 44100 frames of 2 channels with 2 bytes each make 176400 bytes per second.
            QCOMPARE(le32(wav, body + 8), quint32(44100 * 2 * 2)); // bytes per second
            QCOMPARE(le16(wav, body + 12), quint16(2 * 2));        // bytes per frame
            QCOMPARE(le16(wav, body + 14), quint16(16));
            haveFormat = true;
        } else if (id == "data") {
            QVERIFY(haveFormat);
            // At 4 bytes per frame this is 1423 frames, about 32 ms of sound.
            QCOMPARE(length, quint32(5692));
            haveData = true;
        }
        // An odd length is followed by a pad byte that it doesn't count: a body of 5 bytes moves
        // on by 6. Even an empty chunk moves on by its 8 header bytes, so the walk ends.
        at = body + length + (length & 1); // chunks are word aligned
    }
    // Without these two checks a file with no chunks at all would pass, since the loop would have
    // nothing to compare.
    QVERIFY(haveFormat);
    QVERIFY(haveData);
}

// QPixmap needs a GUI application, so the guiless main won't do for this test.
QTEST_MAIN(TestResources)
#include "tst_resources.moc"

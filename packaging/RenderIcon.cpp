// Renders the program icon to a square PNG of the given size, for the icon theme folders.
// Usage: lapsmith_render_icon ICON.svg SIZE OUT.png

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>

// Checks the arguments before touching a file and returns 2 when they are wrong, 1 when the icon
// cannot be read or the PNG cannot be written, and 0 on success.
int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ICON.svg SIZE OUT.png\n", argv[0]);
        return 2;
    }
    const QString input = QString::fromLocal8Bit(argv[1]);
    bool ok = false;
    // Text that is not wholly a number, such as "64px", clears ok and is refused below.
    const int size = QByteArray(argv[2]).toInt(&ok);
    const QString output = QString::fromLocal8Bit(argv[3]);
    if (!ok || size < 1 || size > 4096) {
        std::fprintf(stderr, "%s: the size must be a number of pixels from 1 to 4096\n", argv[0]);
        return 2;
    }
    QSvgRenderer renderer(input);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "%s: cannot read the icon %s\n", argv[0], argv[1]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so whatever the drawing leaves uncovered would
    // otherwise show garbage.
    image.fill(Qt::transparent);
    {
        // The block destroys the painter, which ends the painting before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(0, 0, size, size));
    }
    if (!image.save(output, "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
        return 1;
    }
    return 0;
}

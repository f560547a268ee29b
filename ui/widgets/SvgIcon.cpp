/*
 * Builds a QIcon whose engine draws an SVG file through QSvgRenderer. Engine clones hold a shared
 * pointer to the same picture, so the parsed file and the cached pixmaps serve them together.
 * Painting and measuring both go through the pixmap method, which looks in the cache before it
 * renders. A file that cannot be used yields null pixmaps and an icon that reports itself null.
 */
#include "ui/widgets/SvgIcon.h"

#include <QApplication>
#include <QHash>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// What the copies of one icon share: the parsed picture and the pixmaps rendered from it.
struct SvgPicture
{
    explicit SvgPicture(QString name)
        : fileName(std::move(name))
    {
    }

    QSvgRenderer *renderer()
    {
        if (!parsed) {
            // Set before the attempt, so a file that fails to parse leaves svg null and is not
            // read again.
            parsed = true;
            auto loaded = std::make_unique<QSvgRenderer>(fileName);
            if (loaded->isValid())
                svg = std::move(loaded);
        }
        return svg.get();
    }

    QString fileName;
    bool parsed = false;
    std::unique_ptr<QSvgRenderer> svg;
    QHash<QString, QPixmap> pixmaps;
};

class SvgFileIconEngine : public QIconEngine
{
public:
    explicit SvgFileIconEngine(std::shared_ptr<SvgPicture> picture)
        : m_picture(std::move(picture))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The pixmap is asked for in device pixels: a 16x16 rect at ratio 2 takes a 32x32 picture,
        // drawn back into the 16x16 rect.
        QSize size = rect.size();
        if (painter->device())
            size *= painter->device()->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(size, mode, state));
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        const QPixmap drawn = pixmap(size, mode, state);
        return drawn.isNull() ? QSize() : drawn.size();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // The other modes are made by the style from the application's palette, so a palette
        // change makes them anew.
        const qint64 palette = mode == QIcon::Normal ? 0 : QGuiApplication::palette().cacheKey();
        // Normal pixmaps use 0 for the palette, so they outlive a palette change: 32x32, Normal,
        // Off gives "32x32/0/1/0".
        const QString key = u"%1x%2/%3/%4/%5"_s.arg(size.width()).arg(size.height()).arg(int(mode)).arg(int(state)).arg(palette);
        if (const auto found = m_picture->pixmaps.constFind(key); found != m_picture->pixmaps.cend())
            return *found;
        QPixmap drawn = render(size, mode);
        if (!drawn.isNull())
            m_picture->pixmaps.insert(key, drawn);
        return drawn;
    }

    QString key() const override { return u"SvgFileIconEngine"_s; }
    QIconEngine *clone() const override { return new SvgFileIconEngine(m_picture); }
    bool isNull() override { return m_picture->renderer() == nullptr; }

private:
    QPixmap render(const QSize &size, QIcon::Mode mode) const
    {
        QSvgRenderer *renderer = m_picture->renderer();
        if (!renderer)
            return {};
        QSize fitted = renderer->defaultSize();
        // A 48x24 picture asked for at 32x32 becomes 32x16. A picture without a default size, or a
        // request with a zero side, ends at the empty check below.
        if (!fitted.isNull())
            fitted.scale(size, Qt::KeepAspectRatio);
        if (fitted.isEmpty())
            return {};
        QImage image(fitted, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it must be made transparent before the picture
        // is drawn over it.
        image.fill(0);
        QPainter painter(&image);
        renderer->render(&painter);
        painter.end();
        QPixmap drawn = QPixmap::fromImage(image);
        // QApplication::style() needs a QApplication; under another application class the normal
        // picture serves for the other modes too.
        if (mode != QIcon::Normal && qobject_cast<QApplication *>(QCoreApplication::instance())) {
            QStyleOption option(0);
            option.palette = QGuiApplication::palette();
            const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, drawn, &option);
            if (!generated.isNull())
                drawn = generated;
        }
        return drawn;
    }

    std::shared_ptr<SvgPicture> m_picture;
};

} // namespace

QIcon svgFileIcon(const QString &fileName)
{
    return QIcon(new SvgFileIconEngine(std::make_shared<SvgPicture>(fileName)));
}

#include "ui/widgets/CommandTable.h"

#include "i18n/OrvantaForms.h"
#include "i18n/OrvantaLanguages.h"
#include "ui/widgets/AppActions.h"
#include "ui/widgets/SvgIcon.h"

#include <QAction>
#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QKeySequence>
#include <QMenu>
#include <QPalette>

using namespace Qt::StringLiterals;

namespace {

// An icon read from its SVG file the first time it is drawn or measured (svgFileIcon): reading an
// SVG icon parses the file, and most of the actions' icons show only in menus, if ever. A monochrome
// icon, drawn in one dark ink, has a variant in light ink that is drawn instead while the
// application's palette puts a dark window colour behind it.
class DeferredIconEngine : public QIconEngine
{
public:
    explicit DeferredIconEngine(QString fileName, QString darkFileName = QString())
        : m_fileName(std::move(fileName))
        , m_darkFileName(std::move(darkFileName))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    // The size asked for is in device pixels: the icon read is drawn at exactly that size, at a
    // pixel ratio of 1 that the caller replaces (with the ratio once more, it drew twice as many
    // pixels each way and the caller shrank them).
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal) override
    {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QIconEngine *clone() const override { return new DeferredIconEngine(*this); }
    QString key() const override { return u"DeferredIconEngine"_s; }
    bool isNull() override { return false; } // the file is compiled into the program

private:
    const QIcon &icon()
    {
        if (!m_darkFileName.isEmpty() && monochromeIconsNeedLightInk(QGuiApplication::palette())) {
            if (m_darkIcon.isNull())
                m_darkIcon = svgFileIcon(m_darkFileName);
            return m_darkIcon;
        }
        if (m_icon.isNull())
            m_icon = svgFileIcon(m_fileName);
        return m_icon;
    }

    QString m_fileName;
    QString m_darkFileName;
    QIcon m_icon;
    QIcon m_darkIcon;
};

// The images drawn in the one dark ink MonochromeInk, which have a light variant "-dark".
bool isMonochrome(int index)
{
    return index == 0 || index == 18;
}

} // namespace

QIcon commandImage(int index)
{
    const QString base = u":/icons/img%1"_s.arg(index, 2, 10, QChar(u'0'));
    return QIcon(new DeferredIconEngine(base + u".svg"_s, isMonochrome(index) ? base + u"-dark.svg"_s : QString()));
}


QAction *makeCommandAction(const CommandSpec &spec, QObject *parent)
{
    const QString caption = QString::fromUtf16(spec.caption);
    const QString hint = QString::fromUtf16(spec.hint);
    auto *action = new QAction(caption, parent);
    action->setObjectName(QString::fromLatin1(spec.name));
    action->setToolTip(hint.isEmpty() ? caption : hint);
    action->setStatusTip(hint);
    if (spec.image >= 0)
        action->setIcon(commandImage(spec.image));
    if (spec.key.key() != Qt::Key_unknown)
        action->setShortcut(QKeySequence(spec.key));
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

void translateCommand(const LanguageCatalog *languages, QAction *action, const CommandSpec &spec)
{
    if (spec.text >= 0)
        translateAction(languages, action, spec.text);
}

void placeCommands(QMenu *menu, const QList<QAction *> &actions, const CommandSpec *specs, qsizetype count)
{
    const QByteArray menuName = menu->objectName().toLatin1();
    int group = -1;
    for (qsizetype i = 0; i < count && i < actions.size(); ++i) {
        if (!specs[i].menu || menuName != specs[i].menu)
            continue;
        if (group >= 0 && specs[i].group != group)
            menu->addSeparator();
        group = specs[i].group;
        menu->addAction(actions.at(i));
    }
}

/*
 * Answers questions about windows by running command-line tools and picking their text output
 * apart with regular expressions. Everything goes through one blocking process call, whose text is
 * matched either directly or by the shared number parser. A failed call gives empty text, which
 * the parsers turn into zeros, empty lists or empty rectangles instead of an error. Each answer is
 * a snapshot, so a test waiting for the window manager to act has to ask again.
 */
#pragma once

// What the window manager reports about a window, read with xprop and xwininfo as any other X
// client sees it: the client area on the screen, the frame extents and the window state.

#include <QMargins>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <optional>

namespace wm {

// Blocks for up to ten seconds. A program that cannot start, crashes or overruns gives an empty
// string; a nonzero exit code alone does not, and its standard output is still returned.
inline QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

inline QString hex(quint64 id)
{
    return QStringLiteral("0x") + QString::number(id, 16);
}

// The numbers after "NAME(TYPE) =" in xprop's answer.
inline QList<qint64> numbers(const QString &xprop, const QString &name)
{
    QList<qint64> result;
    // The dot stops at the line end, so only this property's values are captured. A property that
    // is not set has no "(TYPE) =" part and yields an empty list.
    const QRegularExpression line(QRegularExpression::escape(name) + QStringLiteral(R"(\([A-Z]+\) = (.*))"));
    const QRegularExpressionMatch match = line.match(xprop);
    if (!match.hasMatch())
        return result;
    const QStringList parts = match.captured(1).split(u',', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        bool ok = false;
        // Base 0 takes decimal and 0x-prefixed values alike; parts that are not numbers are
        // skipped.
        const qint64 value = part.trimmed().toLongLong(&ok, 0);
        if (ok)
            result << value;
    }
    return result;
}

struct WindowView
{
    QRect client; // the client area on the screen
    std::optional<QMargins> extents; // _NET_FRAME_EXTENTS, once the window manager has set them
    QStringList states; // _NET_WM_STATE without its prefix: FULLSCREEN, ABOVE, MAXIMIZED_VERT ...

    bool framed() const { return extents.has_value() && !client.isEmpty(); }
    // A client at 100,100 sized 300x200 with margins left 1, top 24, right 1, bottom 2 gives a
    // frame at 99,76 sized 302x226.
    QRect frame() const { return extents ? client.marginsAdded(*extents) : QRect(); }
    bool has(const char *state) const { return states.contains(QString::fromLatin1(state)); }
    bool maximised() const { return has("MAXIMIZED_VERT") && has("MAXIMIZED_HORZ"); }
};

inline WindowView view(quint64 id)
{
    WindowView result;
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), hex(id)});
    // A missing field counts as 0, so a failed xwininfo leaves the client empty and framed()
    // false.
    auto field = [&info](const char *name) {
        const QRegularExpression re(QString::fromLatin1(name) + QStringLiteral(R"(:\s+(-?\d+))"));
        const QRegularExpressionMatch m = re.match(info);
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    };
    result.client = QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                          field("Height"));
    const QString props = run(QStringLiteral("xprop"),
                              {QStringLiteral("-id"), hex(id), QStringLiteral("_NET_FRAME_EXTENTS"),
                               QStringLiteral("_NET_WM_STATE")});
    const QList<qint64> extents = numbers(props, QStringLiteral("_NET_FRAME_EXTENTS"));
    // QMargins takes left, top, right, bottom, hence the swapped middle indexes: 1, 1, 24, 2
    // becomes QMargins(1, 24, 1, 2).
    if (extents.size() == 4) // left, right, top, bottom
        result.extents = QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3]));
    // The underscore after STATE keeps the property's own name from matching as a state.
    const QRegularExpression state(QStringLiteral(R"(_NET_WM_STATE_([A-Z_]+))"));
    for (auto it = state.globalMatch(props); it.hasNext();)
        result.states << it.next().captured(1);
    return result;
}

// Returns 0 when no window id can be read.
inline quint64 activeWindow()
{
    const QString props = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(R"(# (0x[0-9a-fA-F]+))")).match(props);
    return m.hasMatch() ? m.captured(1).toULongLong(nullptr, 16) : 0;
}

// The work area of the first desktop as the window manager publishes it.
inline QRect workArea()
{
    const QList<qint64> area = numbers(run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")}),
                                       QStringLiteral("_NET_WORKAREA"));
    // The list holds four numbers per desktop: x, y, width, height.
    return area.size() >= 4 ? QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3])) : QRect();
}

inline bool windowManagerRuns()
{
    return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
        .contains(QStringLiteral("window id #"));
}

inline QStringList missingTools()
{
    QStringList missing;
    // The tests call xdotool and xmessage themselves to put another program in front.
    for (const char *tool : {"xprop", "xwininfo", "xdotool", "xmessage"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            missing << QString::fromLatin1(tool);
    return missing;
}

} // namespace wm

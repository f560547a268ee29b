/*
 * Paints the column titles above the lap list and offers the same titles to assistive technology
 * as child elements. Both sides read titles(), which works out text and rectangles afresh from the
 * list's model, columns, scale and viewport width, so no title geometry is stored that could go
 * stale. A change in the list reaches the header through headerChanged and follow(), which sets
 * visibility, size and repaint together. The accessible objects keep only an index into titles(),
 * so they have to check it against the present count before using it.
 */
#include "ui/main/LapListHeader.h"

#include "stopwatch/LapModel.h"
#include "ui/main/LapListView.h"
#include "ui/widgets/OrvantaTheme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr int TitleFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

// One title of the header as assistive technology reads it: a column header named by its title.
class HeaderTitleAccessible : public QAccessibleInterface
{
public:
    // Takes the place in titles(), not the column number: with the difference hidden, index 3 is
    // the note's title if that one is shown.
    HeaderTitleAccessible(LapListHeader *header, int index)
        : m_header(header)
        , m_index(index)
    {
    }

    // Turns false when the header is destroyed or when fewer titles remain: after five titles
    // shrink to four, index 4 is no longer valid, while index 3 now reads whatever title moved
    // there.
    bool isValid() const override { return m_header && m_index < m_header->titles().size(); }
    // No QObject stands behind a title, so its window and parent are reached through the header
    // instead.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_header ? m_header->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_header.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        if (!m_header || !m_header->isVisible())
            s.invisible = true;
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return QString();
        return m_header->titles().at(m_index).text;
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        // Title rectangles are in the header's coordinates, while accessibility clients expect
        // screen coordinates.
        const QRect r = m_header->titles().at(m_index).rect;
        return QRect(m_header->mapToGlobal(r.topLeft()), r.size());
    }

private:
    // Clears itself when the header is destroyed, which the checks above rely on.
    QPointer<LapListHeader> m_header;
    int m_index;
};

// The header: a group of column headers, named by its titles in order.
class LapListHeaderAccessible : public QAccessibleWidget
{
public:
    explicit LapListHeaderAccessible(LapListHeader *header)
        : QAccessibleWidget(header, QAccessible::Grouping)
    {
    }

    ~LapListHeaderAccessible() override
    {
        // The title interfaces were registered by child() and are not QObjects owned by the
        // header, so they are released here by their ids.
        for (QAccessible::Id id : std::as_const(m_titleIds))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(header()->titles().size()); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Fills the list in index order, so that a position in m_titleIds equals the index of the
        // title: asking for child 2 first creates 0, 1 and 2. Interfaces made once are reused,
        // also when a hidden column comes back.
        while (m_titleIds.size() <= index) {
            auto *title = new HeaderTitleAccessible(header(), int(m_titleIds.size()));
            m_titleIds.append(QAccessible::registerAccessibleInterface(title));
        }
        return QAccessible::accessibleInterface(m_titleIds.at(index));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Creates nothing: a title not yet asked for is no known child. The second bound leaves
        // out interfaces whose title is no longer shown.
        for (qsizetype i = 0; i < m_titleIds.size() && i < childCount(); ++i) {
            if (QAccessible::accessibleInterface(m_titleIds.at(i)) == child)
                return int(i);
        }
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint at = header()->mapFromGlobal(QPoint(x, y));
        const QList<LapListHeader::Title> titles = header()->titles();
        // Goes from right to left, so where two rectangles overlap the title further right is
        // taken.
        for (qsizetype i = titles.size() - 1; i >= 0; --i) {
            if (titles.at(i).rect.contains(at))
                return child(int(i));
        }
        return nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        // A name set on the widget wins; otherwise the titles are joined, as in "Lap, Lap time,
        // Total".
        if (t == QAccessible::Name && header()->accessibleName().isEmpty()) {
            QStringList names;
            for (const LapListHeader::Title &title : header()->titles())
                names << title.text;
            return names.join(u", "_s);
        }
        return QAccessibleWidget::text(t);
    }

private:
    // The cast holds because the constructor accepts nothing but a LapListHeader.
    LapListHeader *header() const { return static_cast<LapListHeader *>(widget()); }
    // Mutable because child() is const yet registers the titles when they are first asked for.
    mutable QList<QAccessible::Id> m_titleIds;
};

QAccessibleInterface *makeHeaderInterface(const QString &, QObject *object)
{
    // Null for any other class lets Qt go on to its other factories.
    if (auto *header = qobject_cast<LapListHeader *>(object))
        return new LapListHeaderAccessible(header);
    return nullptr;
}

int truncToInt(double value)
{
    return static_cast<int>(std::trunc(value));
}

} // namespace

LapListHeader::LapListHeader(LapListView *list, QWidget *parent)
    : QWidget(parent)
    , m_list(list)
{
    // A function's static is initialised once, so the factory is installed a single time however
    // many headers are made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(makeHeaderInterface);
        return true;
    }();
    (void)factoryInstalled;
    setObjectName(u"hdrLaps"_s);
    setFocusPolicy(Qt::NoFocus);
    // Qt does not clear the background with this set, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (list)
        connect(list, &LapListView::headerChanged, this, &LapListHeader::follow);
    follow();
}

QFont LapListHeader::titleFont() const
{
    // The rows' face, smaller and lighter than the lap labels.
    return QFont(m_list ? m_list->fontFace() : u"Tahoma"_s, 9);
}

QList<LapListHeader::Title> LapListHeader::titles() const
{
    QList<Title> titles;
    if (!m_list)
        return titles;
    const LapListColumns columns = m_list->columns();
    // The columns of a row as wide as the list's rows; the titles keep the rows' top and bottom
    // margins out, and take the header's height.
    const LapColumnRects rects = LapListView::columnRects(QSize(m_list->viewport()->width(), height()), m_list->scale(), columns);
    // Leaves out a title without text or width, so without a model there are none. The height
    // stops one pixel short, where paintEvent draws the line.
    auto add = [&](int column, const QRect &cell) {
        const LapModel *model = m_list->model();
        const QString text = model ? model->headerData(column, Qt::Horizontal).toString() : QString();
        if (!text.isEmpty() && cell.width() > 0)
            titles.append({text, QRect(cell.left(), 0, cell.width(), std::max(0, height() - 1))});
    };
    // Each title ends where the next one starts.
    add(LapModel::LapColumn, rects.label.adjusted(0, 0, rects.lapTime.left() - rects.label.right() - 4, 0));
    // Stretches the title to 4 pixels before the next left edge: with the total at 200 and this
    // cell's right at 150, 46 is added and the right becomes 196, leaving pixels 197 to 199 free.
    add(LapModel::LapTimeColumn, rects.lapTime.adjusted(0, 0, rects.total.left() - rects.lapTime.right() - 4, 0));
    // The total's title runs up to whichever column comes next.
    const QRect next = columns.difference ? rects.difference : rects.note;
    add(LapModel::TotalColumn, rects.total.adjusted(0, 0, next.left() - rects.total.right() - 4, 0));
    if (columns.difference)
        add(LapModel::DifferenceColumn, rects.difference);
    add(LapModel::NoteColumn, rects.note);
    return titles;
}

QSize LapListHeader::sizeHint() const
{
    const double scale = m_list ? m_list->scale() : 1.0;
    // The margin is truncated before doubling: at scale 1.5, 4.5 becomes 4, so a font 14 high
    // gives 14 + 8 + 1 = 23. The last pixel is for the line.
    const int height = QFontMetrics(titleFont()).height() + 2 * truncToInt(3 * scale) + 1;
    return QSize(m_list ? m_list->sizeHint().width() : 556, height);
}

QSize LapListHeader::minimumSizeHint() const
{
    // No minimum width, so the titles never keep the window from being narrowed; the height stays
    // whole.
    return QSize(0, sizeHint().height());
}

void LapListHeader::follow()
{
    setVisible(m_list && m_list->columns().header);
    // A new scale changes sizeHint(), and the layout has to ask for it again.
    updateGeometry();
    update();
}

void LapListHeader::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
}

void LapListHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A band in the palette's button colours, with the rows' line below it.
    const QPalette &p = palette();
    // The Active group is used throughout, so the band looks the same when its window is inactive.
    const QColor face = p.color(QPalette::Active, QPalette::Button);
    painter.fillRect(rect(), face);
    const OrvantaTheme &theme = m_list && m_list->theme() ? *m_list->theme() : shadedOrvantaTheme();
    // Uses the list's palette rather than the header's, so that the line matches those between the
    // rows.
    const OrvantaLook look = orvantaLook(theme, m_list ? m_list->palette() : p);
    painter.fillRect(QRect(0, height() - 1, width(), 1), look.normal.line);
    const QColor ink = readableTextColor(p.color(QPalette::Active, QPalette::ButtonText), face,
                                         p.color(QPalette::Active, QPalette::WindowText));
    painter.setPen(ink);
    painter.setFont(titleFont());
    for (const Title &title : titles())
        drawTextInRect(painter, title.rect, title.text, TitleFlags);
}

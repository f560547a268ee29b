/*
 * Holds a full view and a compact row for each stopwatch of the set, and shows one view at a time.
 * The set leads: its signals for adding, removing, renaming and selecting drive addView(),
 * removeView() and showSelected(), while clicks and shortcuts only ask the set to change. m_views,
 * m_rows and the list layout keep the set's order, so one index fits all of them. Title and second
 * signals are passed on from the shown stopwatch alone.
 */
#include "ui/main/StopwatchDeck.h"

#include "i18n/OrvantaForms.h"

#include "ui/main/OutsideCommands.h"

#include "common/RemoteCommands.h"
#include "i18n/OrvantaLanguages.h"
#include "stopwatch/StatePersistence.h"
#include "stopwatch/StopwatchSession.h"
#include "stopwatch/StopwatchSet.h"
#include "stopwatch/TimerThread.h"
#include "ui/main/CompactStopwatchView.h"
#include "ui/main/Dialogs.h"
#include "ui/main/MessageBar.h"
#include "ui/main/ResetUndoOffer.h"
#include "ui/main/SessionNotices.h"
#include "ui/widgets/DisplayFrame.h"
#include "ui/widgets/StopwatchActions.h"
#include "ui/main/StopwatchView.h"

#include <QAction>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int RowHeight = 32;
constexpr int RowSpacing = 1;
// With more stopwatches than this the list scrolls.
constexpr int RowsAtAGlance = 6;
// The pause of a stopwatch shown only in its row: its small digits need fewer updates, and four
// running cost little more than one.
constexpr int CompactRefreshMs = 100;

// A menu caption as a dialog's title: without the dots that say a dialog follows.
QString dialogTitle(QString caption)
{
    // "Rename Stopwatch..." becomes "Rename Stopwatch"; the single ellipsis character is removed
    // as well.
    while (caption.endsWith(u'.') || caption.endsWith(u'\u2026'))
        caption.chop(1);
    // In a caption && stands for a real ampersand and a single & marks the shortcut letter. The
    // pairs are set aside while the marks go: "Save && &Close" becomes "Save & Close".
    return caption.replace(u"&&"_s, u"\x01"_s).remove(u'&').replace(u'\x01', u'&');
}

} // namespace

StopwatchDeck::StopwatchDeck(StopwatchSet *set, MessageBar *bar, Dialogs *dialogs, QWidget *parent)
    : QWidget(parent)
    , m_set(set)
    , m_bar(bar)
    , m_ownDialogs(dialogs ? nullptr : std::make_unique<Dialogs>())
    , m_dialogs(dialogs ? dialogs : m_ownDialogs.get())
    , m_displayFrame(std::make_unique<DisplayFrame>())
{
    setObjectName(u"pnlMain"_s);
    // The set may have no refresh thread. The callback is held by that thread and can outlast the
    // deck, hence the guarded pointer. Painting at the end of a round draws the digits of all
    // views and rows together through the one shared frame.
    if (TimerThread *refresh = m_set->refreshThread())
        refresh->setRoundEnd([deck = QPointer<StopwatchDeck>(this)] {
            if (deck)
                deck->m_displayFrame->paint();
        });
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(bar);
    m_listArea = new QScrollArea(this);
    m_listArea->setObjectName(u"lstStopwatches"_s);
    m_listArea->setFrameShape(QFrame::NoFrame);
    m_listArea->setWidgetResizable(true);
    m_listArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(m_listArea);
    m_listLayout = new QVBoxLayout(list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(RowSpacing);
    // The stretch stays last, because rows are inserted by index before it, and keeps them at the
    // top.
    m_listLayout->addStretch(1);
    m_listArea->setWidget(list);
    m_listArea->hide();
    m_layout->addWidget(m_listArea);

    // Ctrl+1 to Ctrl+9 select the stopwatches at index 0 to 8.
    for (int n = 1; n <= 9; ++n) {
        auto *select = new QAction(this);
        select->setObjectName(u"actSelectStopwatch%1"_s.arg(n));
        select->setShortcut(QKeyCombination(Qt::CTRL, Qt::Key(Qt::Key_0 + n)));
        connect(select, &QAction::triggered, this, [this, n] { m_set->select(n - 1); });
        addAction(select);
        m_selectActions.append(select);
    }

    // Stopwatches already in the set get their views before the signal is connected; later ones
    // come through the signal.
    for (int i = 0; i < m_set->count(); ++i)
        addView(i);
    connect(m_set, &StopwatchSet::stopwatchAdded, this, &StopwatchDeck::addView);
    connect(m_set, &StopwatchSet::stopwatchRemoved, this, &StopwatchDeck::removeView);
    connect(m_set, &StopwatchSet::stopwatchRenamed, this, [this](int index, const QString &name) {
        if (CompactStopwatchView *row = m_rows.value(index))
            row->setName(name);
    });
    connect(m_set, &StopwatchSet::selectionChanged, this, &StopwatchDeck::showSelected);
    // No selection signal has reached the deck yet, so the first view is shown by hand.
    showSelected();
}

StopwatchDeck::~StopwatchDeck() = default;

// Null until a view has been shown.
StopwatchSession *StopwatchDeck::selectedSession() const
{
    return m_shown ? m_shown->session() : nullptr;
}

QString StopwatchDeck::text(int number, const QString &defaultText) const
{
    return catalogText(languagesOf(this), number, defaultText);
}

// Ownership is set on the set and on each session before the state is restored, and kept for the
// stopwatches that addView() meets later.
void StopwatchDeck::restore(bool ownsState)
{
    m_ownsState = ownsState;
    m_set->setOwnsState(ownsState);
    for (int i = 0; i < m_set->count(); ++i)
        m_set->session(i)->setOwnsState(ownsState);
    m_set->restoreState();
}

// Builds the view and the row of the stopwatch at index. The view starts hidden and receives the
// settings the deck has kept, so it matches the views already there.
void StopwatchDeck::addView(int index)
{
    StopwatchSession *session = m_set->session(index);
    auto *view = new StopwatchView(session, this);
    view->setDisplayFrame(m_displayFrame.get());
    view->hide();
    m_layout->addWidget(view);
    view->setScale(m_scale);
    view->setTheme(m_theme);
    // An invalid colour or an empty prefix means none was set yet, and the view keeps its own.
    if (m_lineColor.isValid())
        view->setLineColor(m_lineColor);
    if (!m_lapPrefix.isEmpty())
        view->setLapPrefix(m_lapPrefix);
    view->setLapColumns(m_lapColumns);
    view->applyLanguage();
    connect(view, &StopwatchView::clicked, this, &StopwatchDeck::clicked);
    connect(view, &StopwatchView::digitsFitted, this, &StopwatchDeck::digitsFitted);
    connect(view, &StopwatchView::lapsPaneResized, this, &StopwatchDeck::lapsPaneResized);
    connect(view, &StopwatchView::lapMenuRequested, this, &StopwatchDeck::lapMenuRequested);
    session->setOwnsState(m_ownsState);
    if (m_shown)
        session->setRefreshInterval(CompactRefreshMs); // until it is selected
    if (index > 0) {
        // The first stopwatch's notices are the window's; each further one tells its own lap limit.
        new SessionNotices(session, m_bar, view);
        session->reset(); // the display and the commands as for a clear stopwatch
    }
    view->actions()->setLapSelected(false);
    // This and the notices above have the view as parent and go with it.
    new ResetUndoOffer(view->actions()->history(), m_bar, view);

    auto *row = new CompactStopwatchView(session, view->actions(), m_listArea->widget());
    row->setDisplayFrame(m_displayFrame.get());
    row->setName(m_set->name(index));
    // The row is captured, not its index: adding or removing stopwatches shifts positions, so the
    // index is looked up at the click.
    connect(row, &CompactStopwatchView::selectRequested, this, [this, row] { m_set->select(int(m_rows.indexOf(row))); });
    connect(row, &CompactStopwatchView::renameRequested, this, [this, row] { rename(int(m_rows.indexOf(row))); });
    // The same index goes into the layout and both lists; they must not get out of step.
    m_listLayout->insertWidget(index, row);
    m_views.insert(index, view);
    m_rows.insert(index, row);
    updateList();
}

void StopwatchDeck::removeView(int index)
{
    if (index < 0 || index >= count())
        return;
    // Both are taken out before showSelected() runs, since it looks the selection up in m_views by
    // the set's index.
    StopwatchView *view = m_views.takeAt(index);
    CompactStopwatchView *row = m_rows.takeAt(index);
    // Every part that follows the shown view moves to the next one before this one goes.
    if (view == m_shown)
        showSelected();
    // The row goes first because it was built on the view's actions.
    delete row;
    delete view;
    updateList();
}

// Makes the view of the set's selected stopwatch the visible one and moves the signal connections
// to its session.
void StopwatchDeck::showSelected()
{
    StopwatchView *view = m_views.value(m_set->selectedIndex());
    // With no view at that index, or the same one selected again, only the list is brought up to
    // date.
    if (!view || view == m_shown) {
        updateList();
        return;
    }
    StopwatchView *old = m_shown;
    const int lapsHeight = old ? old->lapsPaneHeight() : -1;
    // Without this the stopwatch left behind would go on sending its titles and seconds, and the
    // metronome would tick for it too.
    for (const QMetaObject::Connection &c : std::as_const(m_shownConnections))
        disconnect(c);
    m_shownConnections.clear();
    view->show();
    if (old) {
        old->hide();
        old->session()->setRefreshInterval(CompactRefreshMs);
    }
    // Set before the signals below, so that selectedSession() already answers with the new
    // stopwatch when their receivers ask.
    m_shown = view;
    StopwatchSession *session = view->session();
    m_shownConnections.append(connect(session, &StopwatchSession::titleChanged, this, &StopwatchDeck::titleChanged));
    m_shownConnections.append(connect(session, &StopwatchSession::secondChanged, this, &StopwatchDeck::secondChanged));
    updateList();
    if (old) {
        // The view shown before hands over its laps pane height and the keyboard.
        m_layout->activate();
        // The layout was activated just before, so the view has its real size when it takes over
        // the pane height. The 0 and -1 cases mean there is no height to hand over.
        if (lapsHeight > 0)
            view->setLapsPaneHeight(lapsHeight);
        view->layoutTimePanel();
        view->focusStartButton();
    }
    emit selectedViewChanged(view);
    // Sent only when switching: the new session's title may not change for a while, and the old
    // one would stay in place.
    if (old)
        emit titleChanged(session->titleText());
}

void StopwatchDeck::updateList()
{
    const bool several = count() > 1;
    const int selected = m_set->selectedIndex();
    for (int i = 0; i < count(); ++i)
        m_rows.at(i)->setSelected(i == selected);
    if (several) {
        const int rows = qMin(count(), RowsAtAGlance);
        // The rows, the gaps between them and one extra pixel: 3 stopwatches give 3 * 32 + 2 + 1 =
        // 99, and 8 are limited to 6 rows, 6 * 32 + 5 + 1 = 198.
        m_listArea->setFixedHeight(rows * RowHeight + (rows - 1) * RowSpacing + 1);
        if (CompactStopwatchView *row = m_rows.value(selected))
            m_listArea->ensureWidgetVisible(row, 0, 0);
    }
    // A single stopwatch needs no list.
    m_listArea->setVisible(several);
}

// Like the setters below, applies the value to the present views and keeps it for those addView()
// creates later.
void StopwatchDeck::setScale(double scale)
{
    m_scale = scale;
    for (StopwatchView *view : std::as_const(m_views))
        view->setScale(scale);
}

// Only the pointer is kept, so the theme must stay alive as long as the deck can add views.
void StopwatchDeck::setTheme(const OrvantaTheme *theme)
{
    m_theme = theme;
    for (StopwatchView *view : std::as_const(m_views))
        view->setTheme(theme);
}

void StopwatchDeck::setLineColor(const QColor &color)
{
    m_lineColor = color;
    for (StopwatchView *view : std::as_const(m_views))
        view->setLineColor(color);
}

void StopwatchDeck::setLapPrefix(const QString &prefix)
{
    m_lapPrefix = prefix;
    for (StopwatchView *view : std::as_const(m_views))
        view->setLapPrefix(prefix);
}

void StopwatchDeck::setLapColumns(const LapListColumns &columns)
{
    m_lapColumns = columns;
    for (StopwatchView *view : std::as_const(m_views))
        view->setLapColumns(columns);
}

void StopwatchDeck::applyLanguage()
{
    for (StopwatchView *view : std::as_const(m_views))
        view->applyLanguage();
}

void StopwatchDeck::showRunning()
{
    for (StopwatchView *view : std::as_const(m_views))
        view->showRunning(view->session()->isRunning());
}

// When the set refuses, the bar names the limit and the selection stays. Otherwise the new
// stopwatch, the last in the set, is selected.
void StopwatchDeck::addStopwatch()
{
    if (!m_set->add()) {
        m_bar->showMessage(OrvantaLang::formatText(text(266, u"No more stopwatches can be added: %1 is the most."_s),
                                                   {QString::number(kMaxStopwatches)}),
                           MessageBar::Topic::Notice);
        return;
    }
    m_set->select(m_set->count() - 1);
}

void StopwatchDeck::renameSelected()
{
    rename(m_set->selectedIndex());
}

// Serves the menu command and the rows. The caption of the row changes through the set's
// stopwatchRenamed signal, not here.
void StopwatchDeck::rename(int index)
{
    if (index < 0 || index >= count())
        return;
    const std::optional<QString> name = m_dialogs->askText(window(), dialogTitle(text(261, u"Rename Stopwatch..."_s)), text(263, u"Name of the stopwatch:"_s),
                                                           m_set->name(index));
    // A cancelled dialog and an unchanged name end quietly; the message below is for names the set
    // refuses.
    if (!name || *name == m_set->name(index))
        return;
    if (!m_set->rename(index, *name))
        m_bar->showMessage(text(265, u"The name is empty or another stopwatch already has it."_s), MessageBar::Topic::Notice);
}

void StopwatchDeck::removeSelected()
{
    const int index = m_set->selectedIndex();
    // The first stopwatch is the program's own and stays.
    if (index <= 0)
        return;
    const QString question = OrvantaLang::formatText(text(264, u"Delete the stopwatch \"%1\" with its laps?"_s),
                                                     {m_set->name(index)});
    // The set removes the stopwatch, and its signal then leads to removeView().
    if (m_dialogs->confirm(window(), dialogTitle(text(262, u"Delete Stopwatch..."_s)), question))
        m_set->remove(index);
}

// A negative index means the shown stopwatch. An index beyond the list gives no view, and the
// command returns false without running.
bool StopwatchDeck::runRemoteCommand(int message, int index)
{
    StopwatchView *view = index < 0 ? m_shown : m_views.value(index);
    return view && runOutsideCommand(*view->actions(), message);
}

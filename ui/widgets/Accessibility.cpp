/*
 * Tells assistive technology what the program's widgets are called and what they do, and lets the
 * keyboard reach menu items through access keys worked out from their captions. A factory
 * registered with Qt builds interface objects on request for time labels, menu actions and tool
 * bars. Separately, a pass over a window's children writes names and descriptions in the window's
 * current language, and has to run again after the language changes. That pass also puts an event
 * filter on the application, which turns key presses into menu choices with the same key selection
 * that callers can use directly.
 */
#include "ui/widgets/Accessibility.h"

#include "i18n/OrvantaForms.h"
#include "i18n/OrvantaLanguages.h"
#include "ui/widgets/ActionButton.h"
#include "ui/widgets/AppActions.h"
#include "ui/widgets/StopwatchActions.h"
#include "ui/widgets/TimeLabel.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QFocusEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Texts of the language files that name controls without a caption of their own.
constexpr int TimeText = 26;
constexpr int LapText = 99;
constexpr int CloseText = 8;
constexpr int FullScreenText = 123;
constexpr int LapTimeText = 130;
constexpr int LapsText = 131;
constexpr int ResizeText = 132;
constexpr int ToolBarText = 133;

QString languageText(const LanguageCatalog *languages, int number, const QString &english)
{
    return catalogText(languages, number, english);
}

// A time label is read out as the time it shows. It sends nothing when the time changes: a
// screen reader reads it when the user asks, and is not flooded at every refresh.
class TimeLabelAccessible : public QAccessibleWidget
{
public:
    explicit TimeLabelAccessible(TimeLabel *label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        // Name and value are read from the label at the moment of the call, so the answer is
        // current without any notification. The cast holds because the constructor accepts only a
        // TimeLabel. Other kinds, such as the description set by applyAccessibleTexts(), come from
        // the base class.
        if (t == QAccessible::Name || t == QAccessible::Value)
            return static_cast<TimeLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }
};

// A caption as it reads: an "&" that marks an access key goes, "&&" becomes "&".
QString withoutAccessKey(const QString &caption)
{
    QString text;
    text.reserve(caption.size());
    // The marker is skipped and the character after it is copied unexamined, which handles both
    // cases: "&Start" gives "Start" and "Save && Exit" gives "Save & Exit". A lone "&" at the very
    // end has nothing to mark and stays.
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&' && i + 1 < caption.size())
            ++i;
        text.append(caption.at(i));
    }
    return text;
}

// The menu or menu bar an action shows in: the first of them it was added to.
QWidget *menuOwner(const QAction *action)
{
    // An action may also sit in tool bars or buttons; those are passed over. One that is in no
    // menu at all gives nullptr, and makeInterface() then builds no interface for it.
    for (QObject *owner : action->associatedObjects()) {
        if (qobject_cast<QMenu *>(owner) || qobject_cast<QMenuBar *>(owner))
            return static_cast<QWidget *>(owner);
    }
    return nullptr;
}

// An item of a menu or of the menu bar: read as its caption, described by its hint, the same
// texts the window shows; its shortcut is its accelerator.
class MenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    MenuItemAccessible(QAction *action, QWidget *owner)
        : m_action(action)
        , m_owner(owner)
    {
    }

    // Turns false as soon as the action or its owner is destroyed, since both are held by
    // QPointer. A client can still hold the interface then, so the methods below check before they
    // dereference.
    bool isValid() const override { return m_action && m_owner; }
    QObject *object() const override { return m_action; }
    QWindow *window() const override { return m_owner ? m_owner->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_owner); }
    QAccessibleInterface *child(int index) const override
    {
        // A submenu is the item's only child, at index 0; an item without one is a leaf.
        return index == 0 && submenu() ? QAccessible::queryAccessibleInterface(submenu()) : nullptr;
    }
    int childCount() const override { return submenu() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && submenu() && child->object() == submenu() ? 0 : -1;
    }

    QString text(QAccessible::Text t) const override
    {
        if (!m_action)
            return QString();
        switch (t) {
        case QAccessible::Name:
            return withoutAccessKey(m_action->text());
        case QAccessible::Description:
            // The status tip holds the hint alone and may be empty; the tool tip then stands in,
            // as makeCommandAction() sets it to the caption when there is no hint.
            return m_action->statusTip().isEmpty() ? m_action->toolTip() : m_action->statusTip();
        case QAccessible::Accelerator:
            return m_action->shortcut().toString(QKeySequence::NativeText);
        default:
            return QString();
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        QRect area;
        if (auto *menu = qobject_cast<QMenu *>(m_owner))
            area = menu->actionGeometry(m_action);
        else if (auto *bar = qobject_cast<QMenuBar *>(m_owner))
            area = bar->actionGeometry(m_action);
        // actionGeometry() answers in the owner's coordinates, while accessibility clients expect
        // screen coordinates. A null area is returned unmapped; that also covers a destroyed
        // owner, for which neither cast above matches and m_owner must not be used.
        return area.isNull() ? area : QRect(m_owner->mapToGlobal(area.topLeft()), area.size());
    }

    QAccessible::Role role() const override
    {
        return m_action && m_action->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        // Has to come first: everything after it dereferences both pointers.
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        if (!m_owner->isVisible() || !m_action->isVisible())
            s.invisible = true;
        s.disabled = !m_action->isEnabled();
        s.focusable = !s.disabled && !m_action->isSeparator();
        s.checkable = m_action->isCheckable();
        s.checked = m_action->isChecked();
        s.hasPopup = submenu() != nullptr;
        QAction *active = nullptr;
        if (auto *menu = qobject_cast<QMenu *>(m_owner))
            active = menu->activeAction();
        else if (auto *bar = qobject_cast<QMenuBar *>(m_owner))
            active = bar->activeAction();
        // The item its menu or bar currently highlights counts as focused, because keyboard focus
        // itself belongs to the menu widget and not to a single item.
        s.focused = s.hotTracked = active == m_action;
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        // The caller gets a bare void pointer and treats it as the requested interface, so the
        // cast to that base must happen here: the second base class lies at a different address
        // than the object's start.
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        // An item offers one action at most: showing its submenu if it has one, otherwise being
        // pressed. Separators and disabled items offer none.
        if (!m_action || m_action->isSeparator() || !m_action->isEnabled())
            return {};
        return {submenu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString &name) override
    {
        if (!isValid() || !m_action->isEnabled())
            return;
        // The name must fit the kind of item, matching what actionNames() offers; a press asked of
        // an item with a submenu, or an unknown name, does nothing.
        if (name == pressAction() && !submenu()) {
            m_action->trigger();
        } else if (name == showMenuAction() && submenu()) {
            if (auto *bar = qobject_cast<QMenuBar *>(m_owner))
                bar->setActiveAction(m_action);
            else if (auto *menu = qobject_cast<QMenu *>(m_owner))
                menu->setActiveAction(m_action);
        }
    }
    QStringList keyBindingsForAction(const QString &) const override
    {
        const QKeySequence shortcut = m_action ? m_action->shortcut() : QKeySequence();
        // Without a shortcut the list is empty, rather than holding one empty string.
        return shortcut.isEmpty() ? QStringList() : QStringList{shortcut.toString(QKeySequence::NativeText)};
    }

private:
    QMenu *submenu() const { return m_action ? m_action->menu() : nullptr; }

    QPointer<QAction> m_action;
    QPointer<QWidget> m_owner;
};

// Qt calls this with the class names of an object's inheritance chain, the most derived first, so
// subclasses are served too. Returning nullptr lets Qt go on to the next class or its own
// interfaces. Qt takes ownership of the object returned.
QAccessibleInterface *makeInterface(const QString &className, QObject *object)
{
    if (className == u"TimeLabel"_s) {
        if (auto *label = qobject_cast<TimeLabel *>(object))
            return new TimeLabelAccessible(label);
    } else if (className == u"QAction"_s) {
        if (auto *action = qobject_cast<QAction *>(object); action && menuOwner(action))
            return new MenuItemAccessible(action, menuOwner(action));
    } else if (className == u"QToolBar"_s) {
        // Named by its accessible name, which follows the language, not by its internal title.
        if (auto *bar = qobject_cast<QToolBar *>(object))
            return new QAccessibleWidget(bar, QAccessible::ToolBar);
    }
    return nullptr;
}

// An empty name leaves the button's present name alone, while the description is replaced in every
// case.
void describeButton(QAbstractButton *button, const QString &name, const QString &description)
{
    if (!button)
        return;
    if (!name.isEmpty())
        button->setAccessibleName(name);
    button->setAccessibleDescription(description);
}

// The access keys of the menus, chosen from their captions at each key press, so they follow
// the language. Captions that carry an "&" of their own keep their key.
class MenuAccessKeys : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sees each event of the application, so the cheap type test stands before the
        // language lookup.
        if (event->type() != QEvent::KeyPress || !accessKeysAutomatic(languagesOf(watched)))
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString typed = key->text();
        // The keypad flag is dropped so that digits typed on the numeric keypad count like the
        // others.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        QChar wanted;
        // The typed character is preferred, as it follows the keyboard layout. The key code is the
        // fallback: Qt's codes for A to Z and 0 to 9 equal their character codes, so Key_F (0x46)
        // becomes "F" directly.
        if (typed.size() == 1 && typed.at(0).isLetterOrNumber())
            wanted = typed.at(0).toUpper();
        else if ((key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z) || (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9))
            wanted = QChar(key->key()); // Alt with a key may come without its text
        else
            return false;
        if (auto *menu = qobject_cast<QMenu *>(watched)) {
            // An open menu takes the key plain, with Alt or with Shift. Other combinations, such
            // as those with Ctrl, pass through untouched.
            if (modifiers != Qt::NoModifier && modifiers != Qt::AltModifier && modifiers != Qt::ShiftModifier)
                return false;
            QAction *chosen = actionWithKey(menu->actions(), wanted);
            if (!chosen)
                return false;
            menu->setActiveAction(chosen);
            // The menu runs the item (or opens its submenu) as for Enter.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            // This event runs through the same filter again. It carries no text and its code is
            // neither a letter nor a digit, so it is let through and reaches the menu.
            QCoreApplication::sendEvent(menu, &enter);
            return true;
        }
        auto *widget = qobject_cast<QWidget *>(watched);
        // Outside an open menu only Alt and a key counts, so ordinary typing is never taken. The
        // menu bar's own key presses are left to it.
        if (modifiers != Qt::AltModifier || !widget || qobject_cast<QMenuBar *>(widget))
            return false;
        auto *window = qobject_cast<QMainWindow *>(widget->window());
        // findChild() searches the whole tree and could find the bar of a nested window, hence the
        // check below that the bar belongs to this very window.
        QMenuBar *bar = window && window->isActiveWindow() ? window->findChild<QMenuBar *>() : nullptr;
        if (!bar || !bar->isVisible() || bar->window() != window)
            return false;
        QAction *chosen = actionWithKey(bar->actions(), wanted);
        if (!chosen)
            return false;
        bar->setActiveAction(chosen);
        return true;
    }

private:
    // Separators and hidden items are removed before keys are chosen, so they use none up.
    // Disabled items do take part, which keeps the others' keys steady: with "Start" and "Stop"
    // the keys are S and T, and while "Start" is disabled S finds nothing and T still finds
    // "Stop". If captions declare the same key themselves, the first enabled item wins.
    static QAction *actionWithKey(const QList<QAction *> &all, QChar wanted)
    {
        QList<QAction *> items;
        QStringList captions;
        for (QAction *action : all) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            items.append(action);
            captions.append(action->text());
        }
        const QList<QChar> keys = chooseAccessKeys(captions);
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (keys.at(i) == wanted && items.at(i)->isEnabled())
                return items.at(i);
        }
        return nullptr;
    }
};

} // namespace

void installAccessibleInterfaces()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(makeInterface);
}

// Can be called repeatedly on one window; each call writes the texts anew and adds no second
// filter or connection. A null window is ignored.
void applyAccessibleTexts(QWidget *window)
{
    if (!window)
        return;
    installMenuAccessKeys();
    const LanguageCatalog *languages = languagesOf(window);
    const QString time = languageText(languages, TimeText, u"Time"_s);
    const QString lapTime = languageText(languages, LapTimeText, u"Lap time"_s);
    const QString resize = languageText(languages, ResizeText, u"Resize"_s);

    // The digits are read as they stand; the description says which time they are.
    for (TimeLabel *label : window->findChildren<TimeLabel *>())
        label->setAccessibleDescription(label->objectName() == u"lblTimeLap"_s ? lapTime : time);

    // Each row reads "Lap 3, 00:00:04.10, 00:00:15.52": the description names the three parts.
    for (QAbstractItemView *list : window->findChildren<QAbstractItemView *>(u"lbAlarmView"_s)) {
        list->setAccessibleName(languageText(languages, LapsText, u"Laps"_s));
        // With the English texts this reads "Lap, Lap time, Time", in the order of the parts of a
        // row.
        list->setAccessibleDescription(languageText(languages, LapText, u"Lap"_s) + u", "_s + lapTime + u", "_s + time);
    }

    // The large buttons keep their captions as names; the description is the hint of the command
    // each stands for now, and follows it when the stopwatch starts or stops.
    auto *actions = window->findChild<StopwatchActions *>();
    auto *start = window->findChild<QPushButton *>(u"btnStart"_s);
    auto *second = window->findChild<ActionButton *>(u"btnReset"_s);
    if (actions && (start || second)) {
        // The lambda outlives this call as a slot, and the buttons may be destroyed before the
        // window, hence the guarded pointers. The actions object can be captured plainly because
        // it is the sender: the connection ends with it.
        auto describe = [actions, start = QPointer<QPushButton>(start), second = QPointer<ActionButton>(second)] {
            if (start)
                start->setAccessibleDescription(actions->startOrStop()->toolTip());
            if (second)
                second->setAccessibleDescription(actions->lapOrReset()->toolTip());
        };
        // The signal reports later changes only, so the present state is written once by hand.
        describe();
        // The property marks the actions object as connected. Without it, every language change
        // that calls this function again would add another connection.
        if (!actions->property("lapsmithDescribesButtons").toBool()) {
            actions->setProperty("lapsmithDescribesButtons", true);
            QObject::connect(actions, &StopwatchActions::bindingsChanged, window, describe);
        }
    }

    // An open menu reads as the caption it opens from.
    for (QMenu *menu : window->findChildren<QMenu *>()) {
        if (!menu->title().isEmpty())
            menu->setAccessibleName(withoutAccessKey(menu->title()));
    }

    // The tool bar has a title for the program's own use only.
    for (QToolBar *bar : window->findChildren<QToolBar *>())
        bar->setAccessibleName(languageText(languages, ToolBarText, u"Tool bar"_s));

    // The grips: the splitter's handle and the floating window's corner.
    for (QSplitter *splitter : window->findChildren<QSplitter *>()) {
        for (int i = 0; i < splitter->count(); ++i) {
            // A QSplitter has one handle for each widget, under the same index, so count() bounds
            // both.
            splitter->handle(i)->setAccessibleName(resize);
            splitter->handle(i)->setAccessibleDescription(resize);
        }
    }
    if (auto *grip = window->findChild<QLabel *>(u"imgGrip"_s)) {
        grip->setAccessibleName(resize);
        grip->setAccessibleDescription(resize);
    }

    // Buttons that show an image only; those bound to an action read its caption and hint.
    if (auto *fullScreen = window->findChild<QToolButton *>(u"btnFullscreen"_s); fullScreen && !fullScreen->defaultAction()) {
        const QString caption = languageText(languages, FullScreenText, u"Full Screen"_s);
        describeButton(fullScreen, caption, caption);
    }
    if (auto *close = window->findChild<QToolButton *>(u"btnClose"_s); close && !close->defaultAction()) {
        const QString caption = languageText(languages, CloseText, u"Close"_s);
        describeButton(close, caption, caption);
    }
}

// Works in two passes, so that a key declared by a later caption is not given away to an earlier
// one. For "File" and "&Find" the first pass reserves F for "&Find"; the second finds F taken for
// "File" and gives it I. The result is I, F, in the order of the captions.
QList<QChar> chooseAccessKeys(const QStringList &captions)
{
    QList<QChar> keys(captions.size());
    QList<QChar> taken;
    // A caption's own key: the character after a single "&".
    for (qsizetype i = 0; i < captions.size(); ++i) {
        const QString &caption = captions.at(i);
        // Stopping one short of the end means that a trailing "&" marks nothing. A "&&" is skipped
        // as a pair, so its second half cannot pass for a marker: "A && &B" yields B.
        for (qsizetype c = 0; c + 1 < caption.size(); ++c) {
            if (caption.at(c) != u'&')
                continue;
            if (caption.at(c + 1) == u'&') {
                ++c;
                continue;
            }
            keys[i] = caption.at(c + 1).toUpper();
            taken.append(keys[i]);
            break;
        }
    }
    for (qsizetype i = 0; i < captions.size(); ++i) {
        if (!keys.at(i).isNull())
            continue;
        const QString &caption = captions.at(i);
        QList<QChar> wordStarts;
        QList<QChar> others;
        for (qsizetype c = 0; c < caption.size(); ++c) {
            const QChar ch = caption.at(c);
            if (!ch.isLetterOrNumber() || ch == u'&')
                continue;
            // In "Add Lap" the word starts are A and L and the rest are D, D, A, P. If A is
            // already taken, the caption gets L before D is tried.
            const bool wordStart = c == 0 || !caption.at(c - 1).isLetterOrNumber();
            (wordStart ? wordStarts : others).append(ch.toUpper());
        }
        // When every candidate is taken the key stays null. It then matches no key press, since
        // the filter only looks for letters and digits.
        for (const QChar ch : wordStarts + others) {
            if (!taken.contains(ch)) {
                keys[i] = ch;
                taken.append(ch);
                break;
            }
        }
    }
    return keys;
}

void installMenuAccessKeys()
{
    // The filter is a child of the application and is deleted with it; the QPointer then turns
    // null instead of dangling.
    static QPointer<MenuAccessKeys> filter;
    // Before the application object exists nothing is installed or remembered, so a later call can
    // still do it.
    if (filter || !qApp)
        return;
    filter = new MenuAccessKeys(qApp);
    qApp->installEventFilter(filter);
}

/*
 * Binds global shortcuts through the desktop portal as a chain of asynchronous D-Bus steps. A bind
 * closes the old session and asks for a new one; the Response with the session handle sets off the
 * call that hands over the keys, and the Response to that one brings the ids the desktop bound.
 * From then on an Activated signal is matched by session handle and shortcut id and becomes a
 * command number for the owner's callback. One request at a time is listened to, and failures
 * reach the owner as problemsFound texts. Only isOffered() blocks.
 */
#include "app/PortalShortcuts.h"

#include "common/RemoteCommands.h"
#include "i18n/OrvantaLanguages.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#include <QKeySequence>
#include <QVariantMap>

using namespace Qt::StringLiterals;

// One shortcut as the desktop portal passes it: its id and its properties ("description",
// "preferred_trigger" going out; "description", "trigger_description" coming back).
struct PortalShortcut
{
    QString id;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(PortalShortcut)
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut);
// qDBusRegisterMetaType() builds its marshalling from these two operators, so both are declared
// before registerTypes() uses it.
const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut);

// The portal's side of PortalShortcuts: the session, the calls and the signals.
class PortalSession : public QObject
{
    Q_OBJECT

public:
    explicit PortalSession(PortalShortcuts *owner);
    ~PortalSession() override;
    void bind(const GlobalKeys &keys);

private slots:
    void onSessionResponse(uint response, const QVariantMap &results);
    void onBindResponse(uint response, const QVariantMap &results);
    void onActivated(const QDBusMessage &signal);

private:
    // The request object the portal answers a call on; listened to before the call is made.
    QString listenForResponse(const char *slot, QString *token);
    void dropResponse();
    void createSession();
    void sendBind();
    void closeSession();

    PortalShortcuts *m_owner;
    // Kept because the keys can be sent only after the session's Response has arrived.
    GlobalKeys m_keys;
    // Handle of the open session; empty while there is none or while one is still being created.
    QString m_session;
    QString m_requestPath; // the call awaiting its Response
    // Remembered because the disconnect must name the same slot as the connect did.
    const char *m_requestSlot = nullptr;
    int m_tokens = 0;
};

namespace {

const QString kRequestInterface = u"org.freedesktop.portal.Request"_s;

QString text(const PortalShortcuts *owner, int number, const QString &english)
{
    return catalogText(owner->languages(), number, english);
}

QString service() { return QString::fromLatin1(PortalShortcuts::kService); }
QString portalPath() { return QString::fromLatin1(PortalShortcuts::kPath); }
QString portalInterface() { return QString::fromLatin1(PortalShortcuts::kInterface); }

struct ShortcutCommand
{
    const char16_t *id;
    int message;
};
// The order must match the key and description arrays in sendBind(), which are paired with this
// one by index. The same ids come back in Activated and select the message there.
constexpr ShortcutCommand kCommands[] = {{u"start-stop", kRemoteStartStop}, {u"lap", kRemoteLap}, {u"reset", kRemoteReset}};

// A path element of this connection's unique name, as the portal builds request paths from it.
QString senderElement(const QDBusConnection &bus)
{
    // The unique name ":1.42" becomes "1_42": the colon goes and the dot is replaced, since
    // neither may stand in an object path.
    QString name = bus.baseService();
    if (name.startsWith(u':'))
        name.remove(0, 1);
    return name.replace(u'.', u'_');
}

// Accepts a handle sent as an object path or as a plain string. A missing entry gives an empty
// text, which the caller treats as a failure.
QString objectPathText(const QVariant &value)
{
    if (value.canConvert<QDBusObjectPath>() && value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

void registerTypes()
{
    // The static initializer runs once per process, however many sessions are constructed.
    static const bool done = [] {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

// Writes one structure, the id first and then the properties; operator>> must read them in the
// same order.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// The PortalSession is a QObject child, so the raw pointer needs no delete. It is built before
// m_command is set, so its constructor must do no more with the owner than keep the pointer.
PortalShortcuts::PortalShortcuts(Command command, QObject *parent)
    : QObject(parent)
    , m_portal(new PortalSession(this))
    , m_command(std::move(command))
{
}

PortalShortcuts::~PortalShortcuts() = default; // the session child closes itself

void PortalShortcuts::bind(const GlobalKeys &keys)
{
    // Emptied at once, so that boundIds() doesn't report ids of the closed session while the new
    // answer is pending.
    m_boundIds.clear();
    m_portal->bind(keys);
}

PortalSession::PortalSession(PortalShortcuts *owner)
    : QObject(owner)
    , m_owner(owner)
{
    registerTypes();
    // Taken as the whole message: the arguments are checked here, so that a signal of another
    // shape is dropped instead of the connection failing.
    QDBusConnection::sessionBus().connect(service(), portalPath(), portalInterface(), u"Activated"_s, this,
        SLOT(onActivated(QDBusMessage)));
}

PortalSession::~PortalSession()
{
    closeSession();
}

bool PortalShortcuts::isOffered()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusConnectionInterface *names = bus.interface();
    if (!names)
        return false;
    // Asked only where a portal runs or can be started: no call waits on a name nobody has.
    if (!names->isServiceRegistered(service()).value()) {
        const QDBusReply<QStringList> activatable = bus.call(QDBusMessage::createMethodCall(
            u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus"_s, u"ListActivatableNames"_s));
        if (!activatable.isValid() || !activatable.value().contains(service()))
            return false;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(service(), portalPath(), u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    get << portalInterface() << u"version"_s;
    // Waits up to 3000 ms, because this call may be what makes the bus start the portal. A portal
    // without the interface answers with an error, which counts as not offered.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().at(0).value<QDBusVariant>().variant().toUInt() >= 1;
}

// Joins the modifiers in a fixed order and puts the key last: Ctrl+Shift+5 gives "CTRL+SHIFT+5".
// Other modifiers, such as the keypad one, are left out.
QString PortalShortcuts::triggerText(QKeyCombination key)
{
    QStringList parts;
    const Qt::KeyboardModifiers modifiers = key.keyboardModifiers();
    if (modifiers & Qt::ControlModifier)
        parts << u"CTRL"_s;
    if (modifiers & Qt::AltModifier)
        parts << u"ALT"_s;
    if (modifiers & Qt::ShiftModifier)
        parts << u"SHIFT"_s;
    if (modifiers & Qt::MetaModifier)
        parts << u"LOGO"_s;
    const int code = int(key.key());
    QString name;
    // Qt's codes for these keys equal the characters themselves, with letters in upper case, so
    // Key_L becomes "L" and then "l".
    if ((code >= Qt::Key_A && code <= Qt::Key_Z) || (code >= Qt::Key_0 && code <= Qt::Key_9))
        name = QString(QChar(code)).toLower(); // the key symbols "a" ... "z", "0" ... "9"
    else
        name = QKeySequence(key.key()).toString(QKeySequence::PortableText); // "F9", "Space", "Home"
    parts << name;
    return parts.join(u'+');
}

void PortalSession::bind(const GlobalKeys &keys)
{
    m_keys = keys;
    closeSession();
    // Returning only after closeSession() is what makes an empty set of keys remove the earlier
    // shortcuts.
    if (keys.isEmpty())
        return;
    createSession();
}

// Works out the request path beforehand, so that a quick Response can't arrive unheard. Process
// 4321 on connection ":1.42" gets the token "lapsmith4321_1" for its first request, and a path
// ending in "/1_42/lapsmith4321_1". The caller must pass the token on as handle_token, or the
// portal answers on another path. The counter keeps a later request from sharing a path with an
// earlier one.
QString PortalSession::listenForResponse(const char *slot, QString *token)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    *token = u"lapsmith%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(++m_tokens);
    dropResponse();
    m_requestSlot = slot;
    m_requestPath = u"/org/freedesktop/portal/desktop/request/"_s + senderElement(bus) + u'/' + *token;
    bus.connect(service(), m_requestPath, kRequestInterface, u"Response"_s, this, slot);
    return m_requestPath;
}

// Does nothing when no request is pending, so callers need not check first.
void PortalSession::dropResponse()
{
    if (m_requestPath.isEmpty())
        return;
    QDBusConnection::sessionBus().disconnect(service(), m_requestPath, kRequestInterface, u"Response"_s, this, m_requestSlot);
    m_requestPath.clear();
    m_requestSlot = nullptr;
}

void PortalSession::createSession()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        emit m_owner->problemsFound({text(m_owner, 324, u"Global shortcuts are not available on this desktop"_s)});
        return;
    }
    QString token;
    listenForResponse(SLOT(onSessionResponse(uint, QVariantMap)), &token);
    QDBusMessage call = QDBusMessage::createMethodCall(service(), portalPath(), portalInterface(), u"CreateSession"_s);
    // handle_token names the request and session_handle_token the session; they name different
    // objects, so one token serves both.
    call << QVariantMap{{u"handle_token"_s, token}, {u"session_handle_token"_s, token}};
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    // A successful reply only means that the portal took the call; the outcome comes with the
    // Response. An error means no Response will follow, so listening ends here.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        if (w->isError()) {
            dropResponse();
            emit m_owner->problemsFound({text(m_owner, 324, u"Global shortcuts are not available on this desktop"_s)});
        }
    });
}

void PortalSession::onSessionResponse(uint response, const QVariantMap &results)
{
    dropResponse();
    const QString session = objectPathText(results.value(u"session_handle"_s));
    if (response != 0 || session.isEmpty()) {
        emit m_owner->problemsFound({text(m_owner, 324, u"Global shortcuts are not available on this desktop"_s)});
        return;
    }
    // Must be set before sendBind(), which puts the handle into its call.
    m_session = session;
    sendBind();
}

void PortalSession::sendBind()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QKeyCombination keys[] = {m_keys.startStop, m_keys.lap, m_keys.reset};
    const QString descriptions[] = {text(m_owner, 328, u"Start/Stop"_s), text(m_owner, 99, u"Lap"_s), text(m_owner, 67, u"Reset"_s)};
    QList<PortalShortcut> shortcuts;
    for (int i = 0; i < 3; ++i) {
        // Keys that aren't set are left out: with only the lap key set, the list holds the single
        // entry "lap".
        if (GlobalKeys::isSet(keys[i])) {
            shortcuts.append({QString::fromUtf16(kCommands[i].id),
                              {{u"description"_s, descriptions[i]}, {u"preferred_trigger"_s, PortalShortcuts::triggerText(keys[i])}}});
        }
    }
    QString token;
    listenForResponse(SLOT(onBindResponse(uint, QVariantMap)), &token);
    QDBusMessage call = QDBusMessage::createMethodCall(service(), portalPath(), portalInterface(), u"BindShortcuts"_s);
    // The handle is stored as text and has to be wrapped as an object path again, since D-Bus
    // arguments are typed.
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(shortcuts) << QString()
         << QVariantMap{{u"handle_token"_s, token}};
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        if (w->isError()) {
            dropResponse();
            emit m_owner->problemsFound({text(m_owner, 332, u"The desktop did not take the global shortcuts"_s)});
        }
    });
}

// Success replaces the owner's list with the ids the desktop reports, which may be fewer than were
// asked for. After a refusal m_session stays set, and the next closeSession() closes it.
void PortalSession::onBindResponse(uint response, const QVariantMap &results)
{
    dropResponse();
    if (response != 0) {
        // 1: the user cancelled the desktop's dialog; 2: it failed otherwise.
        emit m_owner->problemsFound({text(m_owner, 332, u"The desktop did not take the global shortcuts"_s)});
        return;
    }
    QStringList ids;
    // The list arrives still marshalled inside the map; qdbus_cast unpacks it through operator>>.
    // A missing entry gives an empty list.
    const QList<PortalShortcut> bound = qdbus_cast<QList<PortalShortcut>>(results.value(u"shortcuts"_s));
    for (const PortalShortcut &shortcut : bound)
        ids << shortcut.id;
    m_owner->m_boundIds = ids;
    emit m_owner->bound(ids);
}

void PortalSession::onActivated(const QDBusMessage &signal)
{
    const QList<QVariant> args = signal.arguments();
    // The session handle and the shortcut id are needed; further arguments are ignored.
    if (args.size() < 2 || args.at(0).metaType() != QMetaType::fromType<QDBusObjectPath>())
        return;
    const QString session = args.at(0).value<QDBusObjectPath>().path();
    const QString id = args.at(1).toString();
    if (m_session.isEmpty() || session != m_session)
        return; // another program's session, or one closed
    // An id outside the table runs no command.
    for (const ShortcutCommand &c : kCommands) {
        if (id == QString::fromUtf16(c.id)) {
            if (m_owner->m_command)
                m_owner->m_command(c.message);
            return;
        }
    }
}

// Dropping the pending request first keeps a late answer from setting m_session again. The Close
// call isn't waited for, and clearing the handle makes onActivated() ignore signals still under
// way from the old session.
void PortalSession::closeSession()
{
    dropResponse();
    if (m_session.isEmpty())
        return;
    QDBusConnection::sessionBus().asyncCall(
        QDBusMessage::createMethodCall(service(), m_session, u"org.freedesktop.portal.Session"_s, u"Close"_s));
    m_session.clear();
}

#include "PortalShortcutsXdg.moc"

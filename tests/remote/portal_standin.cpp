// A stand-in for the XDG desktop portal's GlobalShortcuts interface on a private session bus,
// for the tests of the portal back end: it takes org.freedesktop.portal.Desktop, answers
// CreateSession and BindShortcuts through Response signals on request objects as the portal
// documents them, binds every shortcut to its preferred trigger, and emits Activated and
// Deactivated when told to (org.orvanta.PortalStandIn.Activate). Each call goes to the log file
// as one line.
//   portal_standin LOGFILE [BIND_RESPONSE]   (BIND_RESPONSE: 0 bound, 1 cancelled, 2 failed)

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDateTime>
#include <QFile>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

// One shortcut as the portal's calls carry it: its id and its properties.
struct PortalShortcut
{
    QString id;
    QVariantMap properties;
};
// Makes the struct usable inside a QVariant, which is how the bound list travels in the results of
// a Response.
Q_DECLARE_METATYPE(PortalShortcut)

QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    // The begin and end calls make the two fields one D-Bus structure, (sa{sv}), the element type
    // of the array in BindShortcuts. The field order here is the wire order and must match the
    // reading operator below.
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    // Reads the fields in the order the writing operator puts them: id first, then properties.
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

namespace {

const QString kShortcuts = u"org.freedesktop.portal.GlobalShortcuts"_s;
const QString kBase = u"/org/freedesktop/portal/desktop"_s;

class StandIn : public QDBusVirtualObject
{
public:
    StandIn(const QString &logFile, uint bindResponse)
        : m_log(logFile)
        , m_bindResponse(bindResponse)
    {
        // Append keeps what the log file already holds, so lines of a second run follow those of
        // the first.
        m_log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    }

    QString introspect(const QString &) const override { return QString(); }

    // Sorts calls by path first, since this one object serves both the portal's path and the paths
    // of the sessions it creates. True means the call has been answered here; false leaves the
    // answer to QtDBus.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // The connection comes in const, but registering a session path needs one that can be
        // changed. The copy refers to the same bus connection.
        QDBusConnection bus = connection;
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        if (message.path() != kBase) {
            // A session object: Close.
            if (message.interface() == u"org.freedesktop.portal.Session"_s && member == u"Close"_s) {
                log(u"Close "_s + message.path());
                // Closing an older session leaves the newest one current; only closing the current
                // one leaves Activate without a session.
                if (message.path() == m_session)
                    m_session.clear();
                bus.send(message.createReply());
                return true;
            }
            return false;
        }
        if (message.interface() == u"org.freedesktop.DBus.Properties"_s && member == u"Get"_s && args.size() == 2
            && args.at(0).toString() == kShortcuts && args.at(1).toString() == u"version"_s) {
            // Properties.Get returns a variant, so the number is wrapped in a QDBusVariant; a bare
            // uint would give the reply another signature.
            bus.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
            return true;
        }
        // The signature is compared before the arguments are unpacked, so args.at(0) is known to
        // exist and to be a dictionary.
        if (message.interface() == kShortcuts && member == u"CreateSession"_s && message.signature() == u"a{sv}"_s) {
            const QVariantMap options = qdbus_cast<QVariantMap>(args.at(0));
            const QString request = requestPath(message, options);
            // For a caller :1.42 with the token abc the path ends in /session/1_42/abc. The
            // counter goes up even when a token is given, as the fallback is built before the
            // lookup. Without tokens, the first CreateSession therefore gets request r1 and
            // session s2.
            const QString session = kBase + u"/session/"_s + senderElement(message) + u'/'
                + options.value(u"session_handle_token"_s, u"s%1"_s.arg(++m_count)).toString();
            // Brings calls on the session's own path, such as Close, to handleMessage as well.
            bus.registerVirtualObject(session, this, QDBusConnection::SingleNode);
            m_session = session;
            log(u"CreateSession "_s + session);
            bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            // Creating a session succeeds whatever BIND_RESPONSE says; that number only decides
            // how BindShortcuts ends.
            respond(bus, request, 0, {{u"session_handle"_s, session}});
            return true;
        }
        // The arguments are the session, the shortcuts, a string that is not read here, and the
        // options; hence the jump from index 1 to index 3 below.
        if (message.interface() == kShortcuts && member == u"BindShortcuts"_s && message.signature() == u"oa(sa{sv})sa{sv}"_s) {
            const QString session = args.at(0).value<QDBusObjectPath>().path();
            const QList<PortalShortcut> shortcuts = qdbus_cast<QList<PortalShortcut>>(args.at(1));
            const QVariantMap options = qdbus_cast<QVariantMap>(args.at(3));
            const QString request = requestPath(message, options);
            QStringList line;
            QList<PortalShortcut> bound;
            // Builds the log entry and the answer side by side. An id lap with trigger CTRL+L and
            // description Lap is logged as lap=CTRL+L (Lap), and its trigger comes back as
            // trigger_description.
            for (const PortalShortcut &s : shortcuts) {
                const QString trigger = s.properties.value(u"preferred_trigger"_s).toString();
                line << s.id + u"="_s + trigger + u" ("_s + s.properties.value(u"description"_s).toString() + u")"_s;
                bound.append({s.id, {{u"description"_s, s.properties.value(u"description"_s)}, {u"trigger_description"_s, trigger}}});
            }
            log(u"BindShortcuts "_s + session + u' ' + line.join(u';'));
            bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            QVariantMap results;
            // Only a successful answer lists shortcuts; a cancelled or failed one carries an empty
            // map.
            if (m_bindResponse == 0)
                results.insert(u"shortcuts"_s, QVariant::fromValue(bound));
            respond(bus, request, m_bindResponse, results);
            return true;
        }
        if (message.interface() == u"org.orvanta.PortalStandIn"_s && (member == u"Activate"_s || member == u"ActivateOther"_s)
            && message.signature() == u"s"_s) {
            // ActivateOther names a session path that is not built from any caller's bus name, so
            // a test can see whether a client tells its own session from a foreign one.
            const QString session = member == u"Activate"_s ? m_session : kBase + u"/session/other/x"_s;
            log(member + u' ' + args.at(0).toString());
            for (const QString &name : {u"Activated"_s, u"Deactivated"_s}) {
                QDBusMessage signal = QDBusMessage::createSignal(kBase, kShortcuts, name);
                // An object path may not be empty, so "/" is sent while no session is open. The
                // time must be a qulonglong to go out as a 64-bit unsigned number.
                signal << QVariant::fromValue(QDBusObjectPath(session.isEmpty() ? u"/"_s : session)) << args.at(0)
                       << QVariant::fromValue(qulonglong(QDateTime::currentMSecsSinceEpoch())) << QVariantMap();
                bus.send(signal);
            }
            // Sent after both signals, so a caller holding this reply knows they have already gone
            // out.
            bus.send(message.createReply());
            return true;
        }
        bus.send(message.createErrorReply(QDBusError::UnknownMethod, u"no such method here"_s));
        return true;
    }

private:
    static QString senderElement(const QDBusMessage &message)
    {
        // For a received message service() is the sender, for example :1.42, which becomes 1_42:
        // colons and dots are not allowed in an object path.
        QString name = message.service();
        if (name.startsWith(u':'))
            name.remove(0, 1);
        return name.replace(u'.', u'_');
    }

    QString requestPath(const QDBusMessage &message, const QVariantMap &options)
    {
        // Built from the caller's name and token alone, so a caller that gives a token can work
        // out the path and listen for Response before it calls.
        return kBase + u"/request/"_s + senderElement(message) + u'/'
            + options.value(u"handle_token"_s, u"r%1"_s.arg(++m_count)).toString();
    }

    // The answer comes after the reply, as from a portal that asks the user first.
    static void respond(QDBusConnection bus, const QString &request, uint response, const QVariantMap &results)
    {
        // Everything is captured by value, as the locals of handleMessage are gone when the timer
        // fires after 20 ms.
        QTimer::singleShot(20, [bus, request, response, results]() mutable {
            QDBusMessage signal = QDBusMessage::createSignal(request, u"org.freedesktop.portal.Request"_s, u"Response"_s);
            signal << response << results;
            bus.send(signal);
        });
    }

    void log(const QString &line)
    {
        m_log.write((line + u'\n').toUtf8());
        // Flushed line by line, so a test can read a call from the file while this process is
        // still running.
        m_log.flush();
    }

    QFile m_log;
    uint m_bindResponse;
    // The session that Activate signals for: the last one created, or empty before the first and
    // after its Close.
    QString m_session;
    // Shared by request and session fallback tokens, so no number is handed out twice.
    int m_count = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: portal_standin LOGFILE [BIND_RESPONSE]\n");
        return 2;
    }
    // Without both registrations QtDBus could not marshal the list of bound shortcuts that
    // BindShortcuts puts in its results.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    // A second argument that is not a number is read as 0, the same as leaving it out.
    StandIn standIn(QString::fromLocal8Bit(argv[1]), argc > 2 ? QByteArray(argv[2]).toUInt() : 0);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is registered before the name is taken, so a client that waits for the name finds
    // the object already answering.
    if (!bus.registerVirtualObject(kBase, &standIn, QDBusConnection::SingleNode)
        || !bus.registerService(u"org.freedesktop.portal.Desktop"_s)) {
        std::fprintf(stderr, "portal_standin: the bus or the name is not to be had\n");
        return 1;
    }
    return QCoreApplication::exec();
}

/*
 * Registers, checks and removes the desktop entry by working on argument lists rather than on a
 * command string. Writing turns the list into a quoted and escaped Exec value and then into a
 * UTF-8 file; checking reads a file, undoes those layers in reverse order and compares the lists.
 * An entry quoted in another way therefore still counts when its arguments are the same. Nothing
 * is remembered between calls: environment and files are read afresh.
 */
#include "settings/Autostart.h"
#include "settings/AutostartXdg.h"

#include "common/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kMaxEntryBytes = 64 * 1024;

// Characters that make an argument need quotation marks.
bool isReserved(QChar c)
{
    // The writer quotes an argument because of these and the parser refuses them outside quotation
    // marks, so both must use one list. '%' is absent because it is doubled, not quoted.
    return u" \t\n\"'\\><~|&;$*?#()`"_s.contains(c);
}

// Characters other than tab, line feed and carriage return that a desktop entry cannot hold.
bool isUnwritable(QChar c)
{
    const char16_t u = c.unicode();
    return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7F;
}

QString configHome()
{
    const QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!home.isEmpty() && QDir::isAbsolutePath(home))
        return home;
    return QDir::homePath() + u"/.config"_s;
}

// The value of key in the "Desktop Entry" group of a desktop entry file, or nothing.
struct EntryKeys
{
    // Unset means the key is absent; an empty string means it is there without a value.
    std::optional<QString> exec;
    std::optional<QString> hidden;
};

std::optional<EntryKeys> readEntry(const QString &fileName)
{
    QFile file(fileName);
    // The type is tested before opening, as opening a named pipe could block.
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Asking for one byte over the limit tells a file of exactly 65536 bytes, which is accepted,
    // from a longer one, without reading the rest.
    const QByteArray bytes = file.read(kMaxEntryBytes + 1);
    if (bytes.size() > kMaxEntryBytes)
        return std::nullopt;
    // Stateless makes a UTF-8 sequence cut off at the end an error instead of input held back for
    // a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;

    EntryKeys keys;
    bool inMainGroup = false;
    bool seenGroup = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        // Without this, a file with CRLF line ends would fail the exact comparison with the group
        // header below.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // The first group of a desktop entry is "Desktop Entry"; the keys of later groups
            // (actions) are not the entry's.
            inMainGroup = !seenGroup && line == u"[Desktop Entry]";
            if (!inMainGroup && !seenGroup)
                return std::nullopt;
            seenGroup = true;
            continue;
        }
        if (!inMainGroup)
            continue;
        // Only the first '=' divides, so "Exec=/opt/a=b" gives the value "/opt/a=b".
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QStringView key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed().toString();
        std::optional<QString> *slot = nullptr;
        if (key == u"Exec")
            slot = &keys.exec;
        else if (key == u"Hidden")
            slot = &keys.hidden;
        // A key given twice makes the entry invalid; the first one is taken.
        if (slot && !slot->has_value())
            *slot = value;
    }
    return keys;
}

bool entryRuns(const QString &fileName, const QStringList &arguments)
{
    const std::optional<EntryKeys> keys = readEntry(fileName);
    if (!keys || !keys->exec || keys->hidden.value_or(QString()) == u"true")
        return false;
    // A malformed value gives an empty optional, which equals no list, so such an entry does not
    // match.
    return parseExecValue(*keys->exec) == arguments;
}

} // namespace

QString autostartKeyPath()
{
    return configHome() + u"/autostart"_s;
}

QStringList autostartMachineFolders()
{
    QStringList folders;
    // For "etc::/opt/xdg" the empty part and the relative "etc" drop out, leaving only
    // /opt/xdg/autostart.
    const QStringList dirs = qEnvironmentVariable("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts);
    for (const QString &dir : dirs) {
        if (QDir::isAbsolutePath(dir))
            folders.append(dir + u"/autostart"_s);
    }
    if (folders.isEmpty())
        folders.append(u"/etc/xdg/autostart"_s);
    return folders;
}

QString autostartEntryName()
{
    return u"Lapsmith.desktop"_s;
}

QStringList autostartArguments(const QByteArray &nativeProgramPath)
{
    const QString path = QFile::decodeName(nativeProgramPath);
    // Bytes that are not valid text are lost in decoding, so only a name that survives the round
    // trip can be stored as it is.
    if (QFile::encodeName(path) == nativeProgramPath)
        return {path, u"-autorun"_s};
    // A desktop entry is text, and this name is not: the shell makes it from octal escapes, byte
    // for byte, and runs it.
    QString format;
    for (const char c : nativeProgramPath) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')
                           || (byte >= '0' && byte <= '9') || byte == '/' || byte == '.' || byte == '_'
                           || byte == '-';
        // A space becomes \040 and byte 0xFF becomes \377. The padding to three digits keeps a
        // digit that follows from being read as part of the escape, and a single quotation mark,
        // as \047, cannot end the shell's quoting.
        if (plain)
            format += QLatin1Char(c);
        else
            format += u"\\%1"_s.arg(uint(byte), 3, 8, QLatin1Char('0'));
    }
    // The double quotation marks keep a name with spaces one word, and exec puts the program in
    // the shell's place.
    return {u"/bin/sh"_s, u"-c"_s, u"exec \"$(printf '%1')\" -autorun"_s.arg(format)};
}

QString autostartExecValue(const QString &programFilePath)
{
    return autostartExecValue(QStringList{programFilePath, u"-autorun"_s});
}

// Quoting comes first and string escaping second, the reverse of how parseExecValue reads. The
// path /a$b is first quoted as "/a\$b" and ends up as "/a\\$b" in the file.
QString autostartExecValue(const QStringList &arguments)
{
    QString quoted;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (i > 0)
            quoted += u' ';
        // The program always in quotation marks; an option only when it needs them.
        bool needsQuotes = i == 0 || argument.isEmpty();
        // One unwritable character refuses the whole list: the empty result passes through
        // autostartEntry to registerArguments, which then writes nothing.
        for (const QChar c : argument) {
            if (isUnwritable(c))
                return QString();
            if (isReserved(c))
                needsQuotes = true;
        }
        if (needsQuotes)
            quoted += u'"';
        for (const QChar c : argument) {
            if (needsQuotes && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
                quoted += u'\\';
            else if (c == u'%')
                quoted += u'%';
            quoted += c;
        }
        if (needsQuotes)
            quoted += u'"';
    }

    // Escapes of every desktop entry string, read before the quotation marks are.
    QString value;
    value.reserve(quoted.size() + 8);
    for (const QChar c : quoted) {
        if (c == u'\\')
            value += u"\\\\"_s;
        else if (c == u'\n')
            value += u"\\n"_s;
        else if (c == u'\t')
            value += u"\\t"_s;
        else if (c == u'\r')
            value += u"\\r"_s;
        else
            value += c;
    }
    return value;
}

// Works in three steps: string escapes over the whole value, then splitting and unquoting, then
// field codes in each argument. An empty value gives an empty list, not a failure.
std::optional<QStringList> parseExecValue(const QString &value)
{
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\') {
            text += c;
            continue;
        }
        // Steps on to the escaped character; the loop's own increment then passes it. A backslash
        // at the very end has nothing to escape.
        if (++i == value.size())
            return std::nullopt;
        switch (value.at(i).unicode()) {
        case u's': text += u' '; break;
        case u'n': text += u'\n'; break;
        case u't': text += u'\t'; break;
        case u'r': text += u'\r'; break;
        case u'\\': text += u'\\'; break;
        default: return std::nullopt;
        }
    }

    QStringList arguments;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (text.at(i) == u' ') {
            ++i;
            continue;
        }
        QString argument;
        if (text.at(i) == u'"') {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = text.at(i++);
                if (c == u'"') {
                    closed = true;
                    break;
                }
                if (c == u'\\') {
                    if (i == n)
                        return std::nullopt;
                    const QChar next = text.at(i++);
                    // Inside quotation marks a backslash may stand only before these four, the
                    // same ones autostartExecValue escapes.
                    if (next != u'"' && next != u'`' && next != u'$' && next != u'\\')
                        return std::nullopt;
                    argument += next;
                } else {
                    argument += c;
                }
            }
            // A closing quotation mark must end the argument: "/a"b is refused, not joined into
            // /ab.
            if (!closed || (i < n && text.at(i) != u' '))
                return std::nullopt;
        } else {
            // Only a space separates arguments. It ends this loop before isReserved, which lists
            // it too, is asked; a tab is refused there.
            while (i < n && text.at(i) != u' ') {
                if (isReserved(text.at(i)))
                    return std::nullopt;
                argument += text.at(i++);
            }
        }
        // Field codes: "%%" is a percent sign; any other code is not a plain argument.
        QString plain;
        plain.reserve(argument.size());
        // Skipping the second percent sign makes "%%f" the plain text "%f", while a single "%f"
        // refuses the whole value.
        for (qsizetype k = 0; k < argument.size(); ++k) {
            if (argument.at(k) != u'%') {
                plain += argument.at(k);
            } else if (k + 1 < argument.size() && argument.at(k + 1) == u'%') {
                plain += u'%';
                ++k;
            } else {
                return std::nullopt;
            }
        }
        arguments.append(plain);
    }
    return arguments;
}

QByteArray autostartEntry(const QString &programFilePath)
{
    return autostartEntry(QStringList{programFilePath, u"-autorun"_s});
}

QByteArray autostartEntry(const QStringList &arguments)
{
    const QString exec = autostartExecValue(arguments);
    if (exec.isEmpty())
        return QByteArray();
    // Line feeds in the arguments are already escaped in exec, so a path cannot start a new line,
    // and with it a new key, in the file.
    return (u"[Desktop Entry]\nType=Application\nName=Lapsmith\nExec="_s + exec + u'\n').toUtf8();
}

namespace {

bool registerArguments(const QStringList &arguments)
{
    // The entry is built before the folder is made, so arguments that cannot be written leave
    // nothing behind on disk.
    const QByteArray entry = autostartEntry(arguments);
    if (entry.isEmpty())
        return false;
    const QString folder = autostartKeyPath();
    if (!QDir().mkpath(folder))
        return false;
    QString error;
    return writeFileAtomically(folder + u'/' + autostartEntryName(), entry, &error);
}

bool argumentsRegistered(const QStringList &arguments)
{
    // One match is enough. An entry of the same name that runs something else, such as a copy of
    // the program in another folder, does not stop the search.
    for (const QString &folder : autostartMachineFolders()) {
        if (entryRuns(folder + u'/' + autostartEntryName(), arguments))
            return true;
    }
    return entryRuns(autostartKeyPath() + u'/' + autostartEntryName(), arguments);
}

} // namespace

bool registerAutostart(const QString &programFilePath)
{
    // The path is taken as text without the round-trip test; names that may not be valid text go
    // through the QByteArray overload.
    return registerArguments({programFilePath, u"-autorun"_s});
}

bool registerAutostart(const QByteArray &nativeProgramPath)
{
    return registerArguments(autostartArguments(nativeProgramPath));
}

bool isAutostartRegistered(const QString &programFilePath)
{
    return argumentsRegistered({programFilePath, u"-autorun"_s});
}

bool isAutostartRegistered(const QByteArray &nativeProgramPath)
{
    // Builds the list just as the matching registerAutostart does, shell form included, so the two
    // compare equal.
    return argumentsRegistered(autostartArguments(nativeProgramPath));
}

bool unregisterAutostart()
{
    const QString folder = autostartKeyPath();
    if (!QFileInfo(folder).isDir())
        return false;
    const QString fileName = folder + u'/' + autostartEntryName();
    const QFileInfo entry(fileName);
    // exists() follows links, so a link to a missing file looks absent; isSymLink() lets it reach
    // the removal, which deletes the link itself.
    if (!entry.exists() && !entry.isSymLink())
        return true;
    return QFile::remove(fileName);
}

#include "settings/DataFileLocation.h"

#include "common/ProgramFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

const QString DataFileName = u"Data.ini"_s;

#ifdef Q_OS_UNIX
bool accessible(const QString &path, int mode)
{
    return ::access(QFile::encodeName(path).constData(), mode) == 0;
}
#endif

bool folderWritable(const QString &folder)
{
#ifdef Q_OS_UNIX
    // What the kernel grants this user: also false on a read-only mount, also true for root.
    return accessible(folder, W_OK | X_OK);
#else
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
#endif
}

bool fileWritable(const QString &file)
{
#ifdef Q_OS_UNIX
    return accessible(file, W_OK);
#else
    return QFileInfo(file).isWritable();
#endif
}

QString withoutTrailingSeparator(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

QString dataFileIn(const QString &folder)
{
    const QString trimmed = withoutTrailingSeparator(folder);
    return trimmed == u"/" ? u"/"_s + DataFileName : trimmed + u'/' + DataFileName;
}

} // namespace

DataFileLocation::Choice DataFileLocation::choose(const Facts &facts)
{
    Choice choice;
    if (facts.programFolderKnown && facts.programFolderWritable
        && (!facts.portableExists || facts.portableWritable)) {
        choice.kind = Kind::Portable;
        return choice;
    }
    choice.kind = Kind::PerUser;
    // Also one the user may not read: reading it then fails, and the user is told so once, at the
    // start that makes their own file, instead of losing sight of it without a word.
    choice.seedFromPortable = !facts.perUserExists && facts.programFolderKnown && facts.portableExists;
    return choice;
}

DataFileLocation DataFileLocation::find(const QString &programFolder, const QString &userFolder)
{
    return find(programFolder, userFolder, QString());
}

DataFileLocation DataFileLocation::find(const QString &programFolder, const QString &userFolder,
                                        const QString &displayFolder)
{
    const QString folder = withoutTrailingSeparator(programFolder);
    const QString portableFile = folder.isEmpty() ? QString() : dataFileIn(folder);
    Facts facts;
    facts.programFolderKnown = !folder.isEmpty() && QFileInfo(folder).isDir();
    if (facts.programFolderKnown) {
        const QFileInfo portableInfo(portableFile);
        facts.portableExists = portableInfo.exists();
        // A save replaces what a link named Data.ini leads to, in that file's folder (an
        // administrator may link it to a place the users can write): that folder is the one that
        // must be writable.
        const QString target = facts.portableExists && portableInfo.isSymLink()
                                   ? portableInfo.canonicalFilePath()
                                   : portableFile;
        facts.programFolderWritable = folderWritable(QFileInfo(target).path());
        facts.portableWritable = facts.portableExists && fileWritable(target);
    }
    const QString user = withoutTrailingSeparator(userFolder);
    if (user.isEmpty()) {
        // Nowhere else to go: the portable file, and its error at the first save says why.
        return portable(folder.isEmpty() ? u"."_s : folder, displayFolder);
    }
    facts.perUserExists = QFileInfo::exists(dataFileIn(user));

    const Choice choice = choose(facts);
    if (choice.kind == Kind::Portable)
        return portable(folder, displayFolder);
    return perUser(user, choice.seedFromPortable ? portableFile : QString());
}

DataFileLocation DataFileLocation::findForProgram()
{
    QString display;
    const QString folder = programFolderPath(&display);
    return find(folder, userConfigFolder(), display);
}

QString DataFileLocation::userConfigFolder()
{
#if defined(Q_OS_WIN)
    // The roaming application data folder: "%APPDATA%/Orvanta/Lapsmith".
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
#elif defined(Q_OS_MACOS)
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config.isEmpty() ? QString() : config + u"/Lapsmith"_s;
#else
    // Qt's AppConfigLocation would add the organisation ("Orvanta/Lapsmith"); the program's files
    // go in a folder of its own name, as XDG programs keep them. An XDG_CONFIG_HOME that is not an
    // absolute path is ignored, as the XDG rules say (and as the autostart folder is found).
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (QDir::isAbsolutePath(configHome))
        return QDir::cleanPath(configHome) + u"/Lapsmith"_s;
    const QString home = QDir::homePath();
    if (home.isEmpty())
        return QString();
    return QDir::cleanPath(home + u"/.config/Lapsmith"_s);
#endif
}

QString DataFileLocation::folderPath() const
{
    return QFileInfo(m_filePath).path();
}

QString DataFileLocation::displayPath() const
{
    return QDir::toNativeSeparators(m_displayPath.isEmpty() ? m_filePath : m_displayPath);
}

DataFileLocation DataFileLocation::portable(const QString &folder, const QString &displayFolder)
{
    DataFileLocation location;
    location.m_kind = Kind::Portable;
    location.m_filePath = dataFileIn(folder);
    if (!displayFolder.isEmpty() && displayFolder != folder)
        location.m_displayPath = dataFileIn(displayFolder);
    return location;
}

DataFileLocation DataFileLocation::perUser(const QString &folder, const QString &seedFilePath)
{
    DataFileLocation location;
    location.m_kind = Kind::PerUser;
    location.m_filePath = dataFileIn(folder);
    location.m_seedFilePath = seedFilePath;
    return location;
}

DataFileLocation DataFileLocation::named(const QString &filePath)
{
    DataFileLocation location;
    location.m_kind = Kind::Portable;
    location.m_filePath = filePath;
    return location;
}

#pragma once

#include <QString>

// Which Data.ini the program uses for a whole run, decided once at start-up before anything is
// read. The portable file beside the program wins whenever the user may write it there (the
// folder, and the file if it exists); otherwise the user's own file is used (on Linux
// $XDG_CONFIG_HOME/Lapsmith/Data.ini), whose folder is made at its first write. While that file
// does not exist yet, a Data.ini beside the program (an administrator's defaults) is read in its
// place, so that the first write starts from a copy of it; one that cannot be read is reported
// as any unreadable Data.ini is, and the user's file starts empty.
class DataFileLocation
{
public:
    enum class Kind { Portable, PerUser };

    // What the file system says about the candidates; the decision reads nothing else.
    struct Facts
    {
        bool programFolderKnown = false;
        bool programFolderWritable = false; // files can be made and renamed where a save goes
        bool portableExists = false;
        bool portableWritable = false;
        bool perUserExists = false;
    };
    struct Choice
    {
        Kind kind = Kind::PerUser;
        bool seedFromPortable = false; // read the portable file until the per-user file exists
        bool operator==(const Choice &) const = default;
    };
    static Choice choose(const Facts &facts);

    // Decides for a program folder (empty when unknown) and the user's folder for the program's
    // files, asking the file system.
    static DataFileLocation find(const QString &programFolder, const QString &userFolder);
    // The same for this program: its folder read from the file system's own bytes
    // (programFolderPath()) and the user's folder from userConfigFolder().
    static DataFileLocation findForProgram();

    // The user's own folder for the program's files: $XDG_CONFIG_HOME/Lapsmith on Linux (and
    // other systems of the XDG kind), the roaming application data folder on Windows.
    static QString userConfigFolder();

    DataFileLocation() = default;

    Kind kind() const { return m_kind; }
    // The file to open, read, write and lock beside. Empty only for a default-made location.
    QString filePath() const { return m_filePath; }
    // Its folder, without a trailing separator.
    QString folderPath() const;
    // The file's path as people read it, with the system's separators: what messages and the
    // About box show. The same as filePath() unless the folder's name is not valid text.
    QString displayPath() const;
    // The file to read while filePath() does not exist yet; empty when there is none.
    QString seedFilePath() const { return m_seedFilePath; }

    // Whether the per-user file is used because the portable one could not be written.
    bool isPerUser() const { return m_kind == Kind::PerUser; }

    static DataFileLocation portable(const QString &folder, const QString &displayFolder = QString());
    static DataFileLocation perUser(const QString &folder, const QString &seedFilePath = QString());
    // A file of any name, used as the portable file is (tests and tools name their own).
    static DataFileLocation named(const QString &filePath);

private:
    static DataFileLocation find(const QString &programFolder, const QString &userFolder,
                                 const QString &displayFolder);

    Kind m_kind = Kind::Portable;
    QString m_filePath;
    QString m_displayPath;
    QString m_seedFilePath;
};

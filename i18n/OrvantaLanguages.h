#pragma once

// The language catalog, the list of language files and the rules that pick a language.
//
// The user interface is English inside the program. Other languages come from plain-text files
// "<code>.txt" in the folder "Langs/" beside the program file; every translatable text has a
// number. A file looks like this (UTF-8 with a byte-order mark):
//
//     ;;;; the first line always loses its first three characters
//     1000=Deutsch                 display name in the Language menu
//     1001=7                       Windows language identifier (7 serves every German variant)
//     ; a comment
//     0064=Start                   text 64; "##" in a text is a line break
//      and this line continues it (appended whole, leading blank included)

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

class QIODevice;

// Language files larger than this are not read at all, by the list builder nor by the catalog
// loader: a real one holds a few kilobytes, and the cap keeps a huge or stray file in "Langs/"
// from stalling the start.
inline constexpr qint64 kMaxLanguageFileBytes = 1024 * 1024;

// At most this many "*.txt" files (the first ones in code order) are examined for the list.
inline constexpr int kMaxLanguageFiles = 100;

struct OrvantaLangItem
{
    int number = 0;
    QString text; // may contain line breaks
};

struct OrvantaLangListItem
{
    QString code; // the file's name without ".txt"
    int langId = 0; // the identifier of entry 1001, never 0
    QString name; // the display name of entry 1000, decoded as UTF-8
};

// The catalog of numbered texts of the current language. While English is in force from the
// start it is empty and every lookup returns the built-in English text the caller passes.
class OrvantaLang
{
public:
    // The code of the language last loaded; empty until the first load.
    QString code() const { return m_code; }

    // The texts in the order in which they were first set, at most one per number.
    const QList<OrvantaLangItem> &items() const { return m_items; }

    // Index in items() of the entry with that number, or -1.
    qsizetype indexOfText(int number) const;
    bool hasText(int number) const { return indexOfText(number) >= 0; }

    // The entry's text when the catalog has one (an empty text too), else defaultText.
    QString text(int number, const QString &defaultText) const;

    // Replaces the text of an existing entry, else appends one.
    void setText(int number, const QString &text);

    // Removes every entry; the code stays.
    void clear();

    // text with every "%1" replaced by the first value, then every "%2" by the second, and so on.
    static QString formatText(const QString &text, const QStringList &values);

    // Makes code the current language from the folder of the language files (none for a bare
    // catalog, see LanguageCatalog): every language but "en" is loaded over the English file
    // (which is loaded first, forced); "en" itself empties the catalog and reads the English file
    // only when force is set. A missing or unreadable file adds nothing.
    void loadLanguage(const QString &code, bool force);

    // Adds the entries of a language file's bytes, decoded by their byte-order mark (8-bit text in
    // the program's 8-bit encoding without one), over the entries already held.
    void addLanguageFile(const QByteArray &bytes);

protected:
    QString m_folder; // of the language files, ending in "/"; empty: none (only English)

private:
    QString m_code;
    QList<OrvantaLangItem> m_items;
    QHash<int, qsizetype> m_index; // number -> index in m_items
};

// The integer conversion of text numbers and identifiers: blanks at the start, an optional sign,
// then decimal digits or hexadecimal ones introduced by "$", "x", "X" or "0x"; nothing after the
// digits. Returns false (and leaves value alone) when text is no 32-bit integer.
bool parseLanguageInteger(QStringView text, int *value);

// The name and identifier texts of a language file, read as 8-bit lines from the top of device
// until both are found (non-empty): lines starting "1000=" and "1001=".
struct LanguageFileHeader
{
    QByteArray name;
    QByteArray idText;
};
LanguageFileHeader readLanguageFileHeader(QIODevice *device);

// The usable languages of folder, ascending by code ignoring case. Directories, pipes and other
// files that are no regular file, files that cannot be opened and files over the size cap are
// skipped.
QList<OrvantaLangListItem> listLanguages(const QString &folder);

// The codes a language file of langId may be named by: its language ("de"), with each region of
// that identifier ("de-DE", "de_DE") and script ("zh-Hans"); for a primary identifier (7) those of
// every region of the language.
QStringList languageFileCodes(int langId);

// Adds to list (ascending by code ignoring case) the files of folder named by
// languageFileCodes(langId) that the list lacks and that declare langId or its primary language,
// read as listLanguages reads them: the file a stored or system language asks for is offered
// however many files sort before it. Returns the number added.
int addOwnLanguageFiles(const QString &folder, int langId, QList<OrvantaLangListItem> *list);

// Index in list of the language that matches langId, else of the one that matches its primary
// language (the low eight bits), which langId then becomes; -1 when neither is listed.
int findLanguage(const QList<OrvantaLangListItem> &list, int *langId);

// True for Arabic, Chinese, Hebrew, Japanese and Korean (by the low eight bits of langId).
bool isCjkOrRtlLanguage(int langId);

// The Windows language identifier of a locale (1031 German (Germany), 2055 German (Switzerland),
// 2052 Chinese (PRC), ...): the regional identifier where Windows has one, else that of the
// language's main region; 1033 for the C locale and for languages without an identifier.
int windowsLanguageId(const QLocale &locale);

// The start-up language identifier for a user-interface locale: its Windows identifier, with
// every English variant reduced to 9.
int startupLanguageId(const QLocale &locale);

// The language of a run of the program: the catalog of its texts (the base), the language files
// on offer in the folder of the language files, and the identifier in force (9 English, 7 German,
// ...; stored as the setting "Language"). The program makes one at start-up and hands it to its
// windows; a test makes its own.
class LanguageCatalog : public OrvantaLang
{
public:
    // The start-up step on the folder "Langs/" beside the program file and the system's
    // user-interface language: no file is read or loaded (the list is made when first asked for).
    LanguageCatalog();
    // The same with the folder of the language files and the user-interface locale given.
    LanguageCatalog(const QString &folder, const QLocale &uiLocale);

    // Starts over as the constructor does: an empty catalog, the files of folder to be listed
    // when the list is first asked for, the identifier taken from uiLocale.
    void start(const QString &folder, const QLocale &uiLocale);

    // The folder "Langs/" beside the program file, ending in "/"; empty without an application.
    static QString programLanguagesFolder();

    // The available languages, listed from langsFolder() when first asked for (every file's
    // first lines are read then).
    const QList<OrvantaLangListItem> &languageList() const;
    void setLanguageList(const QList<OrvantaLangListItem> &list)
    {
        m_list = list;
        m_listed = true;
    }
    // The current language identifier.
    int langId() const { return m_langId; }
    void setLangId(int langId) { m_langId = langId; }

    // The folder of the language files, ending in "/"; empty when there is none.
    QString langsFolder() const { return m_folder; }
    // langsFolder() + code() + ".txt".
    QString languageFilePath() const;

    // Fills languageList() from langsFolder().
    void buildLanguageList();

    // findLanguage and isCjkOrRtlLanguage on languageList() and langId(); findLanguage first adds
    // the own file of langId() to the list when the list left it out (addOwnLanguageFiles).
    int findLanguage();
    bool isCjkOrRtlLanguage() const;

    // The code of the file of langId(), found as findLanguage finds it, but among the language's
    // own file names first (languageFileCodes(langId()); the exact identifier before the primary
    // language, then in code order): when one of them serves, no other file is read and the list
    // is not made. langId() becomes the primary language where only that matched. Empty when no
    // file serves.
    QString findLanguageCode();

private:
    mutable QList<OrvantaLangListItem> m_list;
    mutable bool m_listed = false;
    int m_langId = 9;
};

// The text of number in languages, or defaultText without a catalog.
inline QString catalogText(const OrvantaLang *languages, int number, const QString &defaultText)
{
    return languages ? languages->text(number, defaultText) : defaultText;
}

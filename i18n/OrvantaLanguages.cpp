/*
 * Keeps the program's texts by number and finds the language files that can supply them.
 * loadLanguage fills the catalog in layers: the English file first, then the chosen language's
 * file over it, each split into numbered entries by addLanguageFile. Listing is a separate path
 * that takes only a name and an identifier from each file. LanguageCatalog matches those
 * identifiers against its own, which starts from a locale and may be reduced to the primary
 * language by a search; its list is read from the folder on first need and then kept.
 */
#include "i18n/OrvantaLanguages.h"

#include "common/OrvantaLib.h"
#include "common/ProgramFile.h"
#include "common/TextEncoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Compared exactly by loadLanguage: "EN" counts as another language and is loaded over the English
// base.
const QString EnglishCode = u"en"_s;

// Text numbers and identifiers are four characters wide; the primary language of an
// identifier is its low eight bits.
constexpr int PrimaryLanguageMask = 0xFF;
// English as a bare primary identifier: 1033 (4 * 256 + 9) and 2057 (8 * 256 + 9) both reduce to
// it.
constexpr int English = 9;

// Empty, or only blanks and control characters.
bool isBlank(QStringView line)
{
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c.unicode() <= u' '; });
}

// The whole of a language file, or false when it is no regular file (a pipe would block the
// open), is larger than the cap, or cannot be opened.
bool readLanguageFile(const QString &path, QByteArray *bytes)
{
    const QFileInfo info(path); // follows a symbolic link to what it points at
    if (!info.isFile() || info.size() > kMaxLanguageFileBytes)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.read(kMaxLanguageFileBytes + 1);
    // The read asks for one byte more than the cap, so a file that is too large shows as such here
    // instead of being cut off silently. On false the caller must ignore bytes, which may already
    // be filled.
    return bytes->size() <= kMaxLanguageFileBytes; // the file may have grown since
}

// Adds no separator between folder and code, so folder has to end in one: "Langs/" and "de" give
// "Langs/de.txt". Without a folder the path is empty, which readLanguageFile turns down as no
// regular file.
QString filePathOf(const QString &folder, const QString &code)
{
    if (folder.isEmpty())
        return QString();
    return folder + code + u".txt"_s;
}

// A pending entry: its first four characters are the number, the text starts at the sixth.
void settle(OrvantaLang &lang, QString &pending)
{
    // Four characters of number and one separator are the least an entry can have; this also keeps
    // first(4) and mid(5) within the text.
    if (pending.size() < 5)
        return; // stays pending: the next line is appended to it
    int number = -1;
    if (!parseLanguageInteger(QStringView(pending).first(4), &number))
        number = -1;
    // -1 stands for "no number", so an entry numbered -1 is dropped just like one whose first four
    // characters do not convert.
    if (number != -1) {
        QString text = pending.mid(5);
        // A text in the file cannot hold a line break, so "##" stands for one: "One##Two" becomes
        // two lines separated by CR LF.
        text.replace(u"##"_s, u"\r\n"_s);
        lang.setText(number, text);
    }
    pending.clear();
}

// Windows language identifiers of locales. The first row of a language (of a script, where the
// rows name one) is its main region, which serves that language's other regions.
struct LocaleId
{
    QLocale::Language language;
    QLocale::Script script;
    QLocale::Territory territory;
    int id;
};

constexpr QLocale::Script Any = QLocale::AnyScript;

// Row order matters: windowsLanguageId falls back to the first fitting row, so Portuguese in a
// region without a row gets 1046 (Brazil), not 2070. The low eight bits are not unique to a
// language either: Croatian 1050, Serbian 10266 and Bosnian 5146 all reduce to 26.
constexpr LocaleId LocaleIds[] = {
    {QLocale::Arabic, Any, QLocale::SaudiArabia, 1025},
    {QLocale::Arabic, Any, QLocale::Iraq, 2049},
    {QLocale::Arabic, Any, QLocale::Egypt, 3073},
    {QLocale::Arabic, Any, QLocale::Libya, 4097},
    {QLocale::Arabic, Any, QLocale::Algeria, 5121},
    {QLocale::Arabic, Any, QLocale::Morocco, 6145},
    {QLocale::Arabic, Any, QLocale::Tunisia, 7169},
    {QLocale::Arabic, Any, QLocale::Oman, 8193},
    {QLocale::Arabic, Any, QLocale::Yemen, 9217},
    {QLocale::Arabic, Any, QLocale::Syria, 10241},
    {QLocale::Arabic, Any, QLocale::Jordan, 11265},
    {QLocale::Arabic, Any, QLocale::Lebanon, 12289},
    {QLocale::Arabic, Any, QLocale::Kuwait, 13313},
    {QLocale::Arabic, Any, QLocale::UnitedArabEmirates, 14337},
    {QLocale::Arabic, Any, QLocale::Bahrain, 15361},
    {QLocale::Arabic, Any, QLocale::Qatar, 16385},
    {QLocale::Bulgarian, Any, QLocale::Bulgaria, 1026},
    {QLocale::Catalan, Any, QLocale::Spain, 1027},
    {QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China, 2052},
    {QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::Singapore, 4100},
    {QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan, 1028},
    {QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::HongKong, 3076},
    {QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Macao, 5124},
    {QLocale::Czech, Any, QLocale::Czechia, 1029},
    {QLocale::Danish, Any, QLocale::Denmark, 1030},
    {QLocale::German, Any, QLocale::Germany, 1031},
    {QLocale::German, Any, QLocale::Switzerland, 2055},
    {QLocale::German, Any, QLocale::Austria, 3079},
    {QLocale::German, Any, QLocale::Luxembourg, 4103},
    {QLocale::German, Any, QLocale::Liechtenstein, 5127},
    {QLocale::Greek, Any, QLocale::Greece, 1032},
    {QLocale::English, Any, QLocale::UnitedStates, 1033},
    {QLocale::English, Any, QLocale::UnitedKingdom, 2057},
    {QLocale::English, Any, QLocale::Australia, 3081},
    {QLocale::English, Any, QLocale::Canada, 4105},
    {QLocale::English, Any, QLocale::NewZealand, 5129},
    {QLocale::English, Any, QLocale::Ireland, 6153},
    {QLocale::English, Any, QLocale::SouthAfrica, 7177},
    {QLocale::English, Any, QLocale::Jamaica, 8201},
    {QLocale::English, Any, QLocale::Belize, 10249},
    {QLocale::English, Any, QLocale::TrinidadAndTobago, 11273},
    {QLocale::English, Any, QLocale::Zimbabwe, 12297},
    {QLocale::English, Any, QLocale::Philippines, 13321},
    {QLocale::English, Any, QLocale::India, 16393},
    {QLocale::English, Any, QLocale::Malaysia, 17417},
    {QLocale::English, Any, QLocale::Singapore, 18441},
    {QLocale::Spanish, Any, QLocale::Spain, 3082},
    {QLocale::Spanish, Any, QLocale::Mexico, 2058},
    {QLocale::Spanish, Any, QLocale::Guatemala, 4106},
    {QLocale::Spanish, Any, QLocale::CostaRica, 5130},
    {QLocale::Spanish, Any, QLocale::Panama, 6154},
    {QLocale::Spanish, Any, QLocale::DominicanRepublic, 7178},
    {QLocale::Spanish, Any, QLocale::Venezuela, 8202},
    {QLocale::Spanish, Any, QLocale::Colombia, 9226},
    {QLocale::Spanish, Any, QLocale::Peru, 10250},
    {QLocale::Spanish, Any, QLocale::Argentina, 11274},
    {QLocale::Spanish, Any, QLocale::Ecuador, 12298},
    {QLocale::Spanish, Any, QLocale::Chile, 13322},
    {QLocale::Spanish, Any, QLocale::Uruguay, 14346},
    {QLocale::Spanish, Any, QLocale::Paraguay, 15370},
    {QLocale::Spanish, Any, QLocale::Bolivia, 16394},
    {QLocale::Spanish, Any, QLocale::ElSalvador, 17418},
    {QLocale::Spanish, Any, QLocale::Honduras, 18442},
    {QLocale::Spanish, Any, QLocale::Nicaragua, 19466},
    {QLocale::Spanish, Any, QLocale::PuertoRico, 20490},
    {QLocale::Spanish, Any, QLocale::UnitedStates, 21514},
    {QLocale::Spanish, Any, QLocale::LatinAmerica, 22538},
    {QLocale::Finnish, Any, QLocale::Finland, 1035},
    {QLocale::French, Any, QLocale::France, 1036},
    {QLocale::French, Any, QLocale::Belgium, 2060},
    {QLocale::French, Any, QLocale::Canada, 3084},
    {QLocale::French, Any, QLocale::Switzerland, 4108},
    {QLocale::French, Any, QLocale::Luxembourg, 5132},
    {QLocale::French, Any, QLocale::Monaco, 6156},
    {QLocale::Hebrew, Any, QLocale::Israel, 1037},
    {QLocale::Hungarian, Any, QLocale::Hungary, 1038},
    {QLocale::Icelandic, Any, QLocale::Iceland, 1039},
    {QLocale::Italian, Any, QLocale::Italy, 1040},
    {QLocale::Italian, Any, QLocale::Switzerland, 2064},
    {QLocale::Japanese, Any, QLocale::Japan, 1041},
    {QLocale::Korean, Any, QLocale::SouthKorea, 1042},
    {QLocale::Dutch, Any, QLocale::Netherlands, 1043},
    {QLocale::Dutch, Any, QLocale::Belgium, 2067},
    {QLocale::NorwegianBokmal, Any, QLocale::Norway, 1044},
    {QLocale::NorwegianNynorsk, Any, QLocale::Norway, 2068},
    {QLocale::Polish, Any, QLocale::Poland, 1045},
    {QLocale::Portuguese, Any, QLocale::Brazil, 1046},
    {QLocale::Portuguese, Any, QLocale::Portugal, 2070},
    {QLocale::Romansh, Any, QLocale::Switzerland, 1047},
    {QLocale::Romanian, Any, QLocale::Romania, 1048},
    {QLocale::Romanian, Any, QLocale::Moldova, 2072},
    {QLocale::Russian, Any, QLocale::Russia, 1049},
    {QLocale::Russian, Any, QLocale::Moldova, 2073},
    {QLocale::Croatian, Any, QLocale::Croatia, 1050},
    {QLocale::Croatian, Any, QLocale::BosniaAndHerzegovina, 4122},
    {QLocale::Serbian, QLocale::CyrillicScript, QLocale::Serbia, 10266},
    {QLocale::Serbian, QLocale::CyrillicScript, QLocale::BosniaAndHerzegovina, 7194},
    {QLocale::Serbian, QLocale::CyrillicScript, QLocale::Montenegro, 12314},
    {QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia, 9242},
    {QLocale::Serbian, QLocale::LatinScript, QLocale::BosniaAndHerzegovina, 6170},
    {QLocale::Serbian, QLocale::LatinScript, QLocale::Montenegro, 11290},
    {QLocale::Bosnian, QLocale::LatinScript, QLocale::BosniaAndHerzegovina, 5146},
    {QLocale::Bosnian, QLocale::CyrillicScript, QLocale::BosniaAndHerzegovina, 8218},
    {QLocale::Slovak, Any, QLocale::Slovakia, 1051},
    {QLocale::Albanian, Any, QLocale::Albania, 1052},
    {QLocale::Swedish, Any, QLocale::Sweden, 1053},
    {QLocale::Swedish, Any, QLocale::Finland, 2077},
    {QLocale::Thai, Any, QLocale::Thailand, 1054},
    {QLocale::Turkish, Any, QLocale::Turkey, 1055},
    {QLocale::Urdu, Any, QLocale::Pakistan, 1056},
    {QLocale::Indonesian, Any, QLocale::Indonesia, 1057},
    {QLocale::Ukrainian, Any, QLocale::Ukraine, 1058},
    {QLocale::Belarusian, Any, QLocale::Belarus, 1059},
    {QLocale::Slovenian, Any, QLocale::Slovenia, 1060},
    {QLocale::Estonian, Any, QLocale::Estonia, 1061},
    {QLocale::Latvian, Any, QLocale::Latvia, 1062},
    {QLocale::Lithuanian, Any, QLocale::Lithuania, 1063},
    {QLocale::Persian, Any, QLocale::Iran, 1065},
    {QLocale::Vietnamese, Any, QLocale::Vietnam, 1066},
    {QLocale::Armenian, Any, QLocale::Armenia, 1067},
    {QLocale::Azerbaijani, QLocale::LatinScript, QLocale::Azerbaijan, 1068},
    {QLocale::Azerbaijani, QLocale::CyrillicScript, QLocale::Azerbaijan, 2092},
    {QLocale::Basque, Any, QLocale::Spain, 1069},
    {QLocale::Macedonian, Any, QLocale::Macedonia, 1071},
    {QLocale::Afrikaans, Any, QLocale::SouthAfrica, 1078},
    {QLocale::Georgian, Any, QLocale::Georgia, 1079},
    {QLocale::Faroese, Any, QLocale::FaroeIslands, 1080},
    {QLocale::Hindi, Any, QLocale::India, 1081},
    {QLocale::Maltese, Any, QLocale::Malta, 1082},
    {QLocale::Malay, Any, QLocale::Malaysia, 1086},
    {QLocale::Malay, Any, QLocale::Brunei, 2110},
    {QLocale::Kazakh, Any, QLocale::Kazakhstan, 1087},
    {QLocale::Kyrgyz, Any, QLocale::Kyrgyzstan, 1088},
    {QLocale::Swahili, Any, QLocale::Kenya, 1089},
    {QLocale::Uzbek, QLocale::LatinScript, QLocale::Uzbekistan, 1091},
    {QLocale::Uzbek, QLocale::CyrillicScript, QLocale::Uzbekistan, 2115},
    {QLocale::Tatar, Any, QLocale::Russia, 1092},
    {QLocale::Bengali, Any, QLocale::Bangladesh, 2117},
    {QLocale::Bengali, Any, QLocale::India, 1093},
    {QLocale::Tamil, Any, QLocale::India, 1097},
    {QLocale::Mongolian, Any, QLocale::Mongolia, 1104},
    {QLocale::Welsh, Any, QLocale::UnitedKingdom, 1106},
    {QLocale::Khmer, Any, QLocale::Cambodia, 1107},
    {QLocale::Lao, Any, QLocale::Laos, 1108},
    {QLocale::Galician, Any, QLocale::Spain, 1110},
    {QLocale::Sinhala, Any, QLocale::SriLanka, 1115},
    {QLocale::Amharic, Any, QLocale::Ethiopia, 1118},
    {QLocale::Nepali, Any, QLocale::Nepal, 1121},
    {QLocale::Filipino, Any, QLocale::Philippines, 1124},
    {QLocale::Luxembourgish, Any, QLocale::Luxembourg, 1134},
    {QLocale::Irish, Any, QLocale::Ireland, 2108},
};

} // namespace

qsizetype OrvantaLang::indexOfText(int number) const
{
    // m_index maps a number to its position in m_items; the two must change together, or text()
    // would return the wrong entry.
    return m_index.value(number, -1);
}

QString OrvantaLang::text(int number, const QString &defaultText) const
{
    const qsizetype index = indexOfText(number);
    return index < 0 ? defaultText : m_items.at(index).text;
}

// A known number keeps its position and only its text is replaced. This is what lets a language
// file be laid over the English one, and what makes the later of two entries with the same number
// win.
void OrvantaLang::setText(int number, const QString &text)
{
    const qsizetype index = indexOfText(number);
    if (index >= 0) {
        m_items[index].text = text;
        return;
    }
    // The size before the append is the position the new item will take, so the index entry has to
    // be made first.
    m_index.insert(number, m_items.size());
    m_items.append(OrvantaLangItem{number, text});
}

void OrvantaLang::clear()
{
    m_items.clear();
    m_index.clear();
}

QString OrvantaLang::formatText(const QString &text, const QStringList &values)
{
    // In order, so that with ten or more values "%1" is replaced inside "%10" first.
    QString result = text;
    // Placeholders count from one and the list from zero: "%1 of %2" with the values "3" and "7"
    // gives "3 of 7".
    for (qsizetype i = 0; i < values.size(); ++i)
        result.replace(u'%' + QString::number(i + 1), values.at(i), Qt::CaseInsensitive);
    return result;
}

// For "de" the nested call clears the catalog and reads en.txt, then de.txt replaces the texts it
// has. The nested call passes force so that the English file is really read; English without force
// leaves the catalog empty, and text() then returns its callers' defaults.
void OrvantaLang::loadLanguage(const QString &code, bool force)
{
    if (code != EnglishCode)
        loadLanguage(EnglishCode, true); // the base: texts the file lacks stay English
    else
        clear();
    // Set after the nested call, which leaves "en" here.
    m_code = code;
    if (code == EnglishCode && !force)
        return; // English from the start: the built-in texts
    QByteArray bytes;
    // When the file is absent, too large or unreadable, the English texts stay in place, while
    // m_code still names the language asked for.
    if (readLanguageFile(filePathOf(m_folder, code), &bytes))
        addLanguageFile(bytes);
}

// Adds to what the catalog holds and never clears it. Lines are gathered in pending until the next
// entry starts: "0064=Sta" followed by "rt" is stored as text 64, "Start".
void OrvantaLang::addLanguageFile(const QByteArray &bytes)
{
    QString text = decodeText(bytes);
    if (const qsizetype zero = text.indexOf(QChar(u'\0')); zero >= 0)
        text.truncate(zero); // a zero character ends the text
    const QStringList lines = splitLines(text);
    QString pending;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The first line always loses its first three characters, so it never carries an entry.
        const QStringView line = i == 0 ? QStringView(lines.at(i)).mid(3) : QStringView(lines.at(i));
        // Skipped lines do not close the pending entry, so a continuation line after a comment
        // still joins the text before it.
        if (line.startsWith(u';') || isBlank(line))
            continue;
        // An "=" as the fifth character is the whole test for a new entry; the four characters
        // before it are checked only when the entry is settled. A continuation line with "=" in
        // that place therefore ends the text.
        if (line.size() >= 5 && line.at(4) == u'=')
            settle(*this, pending);
        pending += line; // a line that starts no entry continues the pending one, untrimmed
    }
    // No further line comes to close the last entry, so it would be lost without this call.
    settle(*this, pending);
}

// Accepts leading spaces, one sign, an optional hexadecimal prefix and then digits up to the very
// end; a trailing space makes it fail. On failure value is left untouched, so callers set their
// own fallback.
bool parseLanguageInteger(QStringView text, int *value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i) == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    int base = 10;
    // "$409", "x409" and "0x409" all give 1033: 4, then 4 * 16 + 0 = 64, then 64 * 16 + 9. "0X409"
    // fails, because only the lower-case form is taken after a zero.
    if (i < n && (text.at(i) == u'$' || text.at(i) == u'x' || text.at(i) == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text.at(i) == u'0' && text.at(i + 1) == u'x') {
        base = 16;
        i += 2;
    }
    // Catches an empty text as well as a lone sign or prefix, such as "-" or "$".
    if (i == n)
        return false; // no digits
    constexpr qint64 Limit = qint64(1) << 31; // magnitude of the smallest 32-bit value
    qint64 magnitude = 0;
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            return false;
        magnitude = magnitude * base + digit;
        // Checked after each digit, so the magnitude entering the next step is at most 2^31 and
        // the 64-bit product cannot overflow, however long the text is.
        if (magnitude > Limit)
            return false;
    }
    // The limit itself is valid only with a minus sign: "-2147483648" converts, "2147483648" does
    // not.
    if (!negative && magnitude == Limit)
        return false;
    *value = int(negative ? -magnitude : magnitude);
    return true;
}

// Works on raw bytes and leaves the decoding to the caller. Unlike addLanguageFile it does not cut
// the first line, so a header line there counts if nothing precedes it. A field that is not found
// stays empty.
LanguageFileHeader readLanguageFileHeader(QIODevice *device)
{
    LanguageFileHeader header;
    const QByteArray bytes = device->read(kMaxLanguageFileBytes);
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    // Stops as soon as both fields have a value. An empty "1000=" or "1001=" does not count, and
    // the search goes on to a later line.
    while (start < n && (header.name.isEmpty() || header.idText.isEmpty())) {
        qsizetype end = start;
        while (end < n && bytes.at(end) != '\r' && bytes.at(end) != '\n')
            ++end;
        const QByteArrayView line = QByteArrayView(bytes).sliced(start, end - start);
        if (line.startsWith("1000="))
            header.name = line.sliced(5).toByteArray();
        else if (line.startsWith("1001="))
            header.idText = line.sliced(5).toByteArray();
        if (end < n && bytes.at(end) == '\r' && end + 1 < n && bytes.at(end + 1) == '\n')
            ++end;
        // Steps over the line break; when the last line has none, start ends up past n and the
        // loop ends.
        start = end + 1;
    }
    return header;
}

namespace {

// The list's order: by code ignoring case, then exactly, so that the order is total.
bool codeBefore(const QString &a, const QString &b)
{
    // "DE" and "de" are equal in the first comparison, and the second puts "DE" first. Without it
    // their order would depend on how the folder happened to be read.
    const int order = a.compare(b, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a < b;
}

// The list entry of the file of code in dir, when it is a usable language file.
std::optional<OrvantaLangListItem> listEntryOf(const QDir &dir, const QString &code)
{
    // A file named just ".txt" matches the listing's pattern and leaves an empty code.
    if (code.isEmpty())
        return std::nullopt;
    const QString path = dir.filePath(code + u".txt"_s);
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxLanguageFileBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt; // locked or unreadable: not offered
    const LanguageFileHeader header = readLanguageFileHeader(&file);
    int id = 0;
    // Text that does not convert is treated like an identifier of 0, and the test below turns both
    // away together with a missing name.
    if (!parseLanguageInteger(QString::fromLatin1(header.idText), &id))
        id = 0;
    if (header.name.isEmpty() || id == 0)
        return std::nullopt;
    return OrvantaLangListItem{code, id, QString::fromUtf8(header.name)};
}

} // namespace

QList<OrvantaLangListItem> listLanguages(const QString &folder)
{
    QList<OrvantaLangListItem> list;
    if (folder.isEmpty())
        return list;
    const QDir dir(folder);
    // Regular files and links to them; a pipe, device or socket is never opened.
    const QStringList names = dir.entryList({u"*.txt"_s}, QDir::Files | QDir::Hidden, QDir::NoSort);
    QStringList codes;
    codes.reserve(names.size());
    for (const QString &name : names)
        codes.append(name.chopped(4));
    // The folder is read unsorted, so sorting has to come before the cut: it makes the same files
    // survive each time.
    std::sort(codes.begin(), codes.end(), codeBefore);
    // The cap limits how many files are opened, not how many entries come out; files rejected
    // later still use up places.
    if (codes.size() > kMaxLanguageFiles)
        codes.resize(kMaxLanguageFiles);

    for (const QString &code : std::as_const(codes)) {
        if (std::optional<OrvantaLangListItem> entry = listEntryOf(dir, code))
            list.append(*entry);
    }
    return list;
}

// The file names worth trying for an identifier, without ".txt" and without duplicates. 2055 gives
// "de", "de-CH" and "de_CH"; 1028 gives "zh", "zh-TW", "zh_TW" and "zh-Hant".
QStringList languageFileCodes(int langId)
{
    QStringList codes;
    auto add = [&codes](const QString &code) {
        if (!codes.contains(code))
            codes.append(code);
    };
    // An identifier of only the low eight bits has no region, so it takes in each row that shares
    // them: 7 collects the codes of all five German rows.
    const bool primaryOnly = langId == (langId & PrimaryLanguageMask);
    for (const LocaleId &row : LocaleIds) {
        if (row.id != langId && !(primaryOnly && (row.id & PrimaryLanguageMask) == langId))
            continue;
        const QString language = QLocale::languageToCode(row.language);
        if (language.isEmpty())
            continue;
        const QString territory = QLocale::territoryToCode(row.territory);
        add(language);
        if (!territory.isEmpty()) {
            add(language + u'-' + territory);
            add(language + u'_' + territory);
        }
        if (row.script != Any)
            add(language + u'-' + QLocale::scriptToCode(row.script));
    }
    return codes;
}

// Tries the few file names that belong to langId directly, which finds them even when the
// listing's cap cut them off. The list must already be in codeBefore order. Returns how many
// entries were inserted; positions taken from the list earlier may no longer fit.
int addOwnLanguageFiles(const QString &folder, int langId, QList<OrvantaLangListItem> *list)
{
    if (folder.isEmpty() || !list)
        return 0;
    const QDir dir(folder);
    const int primary = langId & PrimaryLanguageMask;
    int added = 0;
    for (const QString &code : languageFileCodes(langId)) {
        const bool listed = std::any_of(list->cbegin(), list->cend(),
                                        [&code](const OrvantaLangListItem &item) { return item.code == code; });
        if (listed)
            continue;
        const std::optional<OrvantaLangListItem> entry = listEntryOf(dir, code);
        // The file name alone is not enough; the header must agree. For 2055 a "de.txt" that
        // declares 2055 or 7 is accepted, one that declares 1031 is not.
        if (!entry || (entry->langId != langId && entry->langId != primary))
            continue;
        // Inserting at the lower bound keeps the order that the next search here relies on.
        const auto at = std::lower_bound(list->begin(), list->end(), code,
                                         [](const OrvantaLangListItem &item, const QString &c) { return codeBefore(item.code, c); });
        list->insert(at, *entry);
        ++added;
    }
    return added;
}

// An exact match anywhere in the list wins over a primary one, hence two passes. With 2055 and a
// list that has only 7, the second pass finds the entry and sets langId to 7; when nothing
// matches, langId stays as it was.
int findLanguage(const QList<OrvantaLangListItem> &list, int *langId)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).langId == *langId)
            return int(i);
    }
    const int primary = *langId & PrimaryLanguageMask;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).langId == primary) {
            *langId = primary;
            return int(i);
        }
    }
    return -1;
}

bool isCjkOrRtlLanguage(int langId)
{
    // Regions do not matter: 2052 and 1028 both reduce to 4.
    switch (langId & PrimaryLanguageMask) {
    case 1: // Arabic
    case 4: // Chinese
    case 13: // Hebrew
    case 17: // Japanese
    case 18: // Korean
        return true;
    default:
        return false;
    }
}

// Takes the best row in three steps: language, script and territory; then the first row of the
// language that fits the script; then the first row of the language. German in Belgium has no row
// of its own and gets 1031.
int windowsLanguageId(const QLocale &locale)
{
    const QLocale::Language language = locale.language();
    const QLocale::Script script = locale.script();
    const QLocale::Territory territory = locale.territory();
    const LocaleId *sameScript = nullptr;
    const LocaleId *sameLanguage = nullptr;
    for (const LocaleId &row : LocaleIds) {
        if (row.language != language)
            continue;
        // Remembered before the script is looked at, so that a language written in a script
        // without a row still gets an identifier.
        if (!sameLanguage)
            sameLanguage = &row;
        // A row without a script fits any. A Traditional Chinese locale passes over 2052 and 4100
        // and, in a region without a row, ends at 1028.
        if (row.script != Any && row.script != script)
            continue;
        if (row.territory == territory)
            return row.id;
        if (!sameScript)
            sameScript = &row;
    }
    if (sameScript)
        return sameScript->id;
    if (sameLanguage)
        return sameLanguage->id;
    return 1033; // the C locale and languages Windows has no identifier for: English
}

// Drops the region for English only: 2057 becomes 9, while 2055 stays 2055. With 9,
// languageFileCodes offers the names of every English region.
int startupLanguageId(const QLocale &locale)
{
    const int id = windowsLanguageId(locale);
    return (id & PrimaryLanguageMask) == English ? English : id;
}

LanguageCatalog::LanguageCatalog()
{
    start(programLanguagesFolder(), QLocale::system());
}

LanguageCatalog::LanguageCatalog(const QString &folder, const QLocale &uiLocale)
{
    start(folder, uiLocale);
}

void LanguageCatalog::start(const QString &folder, const QLocale &uiLocale)
{
    // Resets the texts, the code and the folder in one go, so it has to come before m_folder is
    // set. No language file is read here; the texts stay empty until loadLanguage is called.
    static_cast<OrvantaLang &>(*this) = OrvantaLang();
    m_folder = folder.isEmpty() ? QString() : joinPath(folder, QString());
    m_list.clear();
    m_listed = false;
    m_langId = startupLanguageId(uiLocale);
}

const QList<OrvantaLangListItem> &LanguageCatalog::languageList() const
{
    // A flag rather than a test for an empty list, so that a folder without usable files is not
    // searched again at each call. The reference returned is to m_list itself, which findLanguage
    // and buildLanguageList change later.
    if (!m_listed) {
        m_list = listLanguages(m_folder);
        m_listed = true;
    }
    return m_list;
}

QString LanguageCatalog::programLanguagesFolder()
{
    // Beside the program file, found by its real path also when its folder's name is not valid text.
    if (!QCoreApplication::instance())
        return QString();
    // An empty result means no folder, which gives an empty language list and leaves loadLanguage
    // without files.
    const QString programFolder = programFolderPath();
    return programFolder.isEmpty() ? QString() : joinPath(programFolder, u"Langs/"_s);
}

QString LanguageCatalog::languageFilePath() const
{
    // The path is built from the current code whether or not such a file exists.
    return filePathOf(m_folder, code());
}

void LanguageCatalog::buildLanguageList()
{
    // Reads the folder again even when a list is there, so added or removed files show up. Entries
    // that findLanguage had inserted beyond the cap are gone until it runs again.
    m_list = listLanguages(m_folder);
    m_listed = true;
}

int LanguageCatalog::findLanguage()
{
    // However many files sort before it, the language asked for is offered when its file is there.
    (void)languageList();
    addOwnLanguageFiles(m_folder, m_langId, &m_list);
    // Searches after the insertion above, so the index fits m_list as it now stands. A match by
    // primary language also changes m_langId.
    return ::findLanguage(m_list, &m_langId);
}

QString LanguageCatalog::findLanguageCode()
{
    // The language's own files are read whether or not the list is made, so that the answer
    // does not depend on it.
    QList<OrvantaLangListItem> own;
    addOwnLanguageFiles(m_folder, m_langId, &own);
    // Entries in own passed the identifier test already, so this fails only when own is empty.
    if (const int found = ::findLanguage(own, &m_langId); found >= 0)
        return own.at(found).code;
    // The fallback finds files whose names are not derived from the language, such as a
    // "Deutsch.txt" that declares the right identifier.
    const int found = findLanguage();
    return found >= 0 ? m_list.at(found).code : QString();
}

bool LanguageCatalog::isCjkOrRtlLanguage() const
{
    // The "::" is needed because the member of the same name hides the free function.
    return ::isCjkOrRtlLanguage(m_langId);
}

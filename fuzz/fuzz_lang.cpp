// Arbitrary bytes as a language file: the catalog loader and the list builder (its header reader,
// and the whole list over a folder of such files) never fail, and what they produce keeps its rules: one entry per number, no "##" and no zero
// character left in a text, line breaks only as CR LF, a name and identifier without line breaks,
// and numbers that convert read back the same.

#include "common/TextEncoding.h"
#include "i18n/OrvantaLanguages.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool lineBreaksAreCrLf(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' && (i + 1 == text.size() || text.at(i + 1) != u'\n'))
            return false;
        if (c == u'\n' && (i == 0 || text.at(i - 1) != u'\r'))
            return false;
    }
    return true;
}

void checkNumber(QStringView text)
{
    int value = 0;
    if (!parseLanguageInteger(text, &value))
        return;
    int back = 0;
    check(parseLanguageInteger(QString::number(value), &back) && back == value);
    const qint64 magnitude = value < 0 ? -qint64(value) : qint64(value);
    const QString hex = (value < 0 ? QStringLiteral("-$") : QStringLiteral("$")) + QString::number(magnitude, 16);
    check(parseLanguageInteger(hex, &back) && back == value);
}

std::unique_ptr<QTemporaryDir> folder;

// The bytes as up to three language files (their number chosen by the first byte, the bytes cut
// evenly among them), listed as the program lists its "Langs" folder: every entry is one of the
// files, in order, named and numbered as its own header says.
void checkList(const QByteArray &bytes)
{
    // In the order the list builder sorts them: ignoring case, then upper case first.
    const QStringList codes{QStringLiteral("DE"), QStringLiteral("de"), QStringLiteral("zh")};
    QDir dir(folder->path());
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
        check(dir.remove(name));
    const qsizetype files = bytes.isEmpty() ? 1 : 1 + quint8(bytes.at(0)) % 3;
    const qsizetype part = bytes.size() / files;
    QList<QByteArray> parts;
    for (qsizetype i = 0; i < files; ++i) {
        parts.append(i + 1 == files ? bytes.mid(i * part) : bytes.mid(i * part, part));
        QFile file(dir.filePath(codes.at(i) + QStringLiteral(".txt")));
        check(file.open(QIODevice::WriteOnly) && file.write(parts.last()) == parts.last().size());
    }
    const QList<OrvantaLangListItem> list = listLanguages(folder->path());
    check(list.size() <= files);
    qsizetype last = -1;
    for (const OrvantaLangListItem &item : list) {
        const qsizetype at = codes.indexOf(item.code);
        check(at >= 0 && at < files && at > last);
        last = at;
        QBuffer buffer;
        buffer.setData(parts.at(at));
        check(buffer.open(QIODevice::ReadOnly));
        const LanguageFileHeader header = readLanguageFileHeader(&buffer);
        int id = 0;
        check(parseLanguageInteger(QString::fromLatin1(header.idText), &id) && id == item.langId && id != 0);
        check(!item.name.isEmpty() && item.name == QString::fromUtf8(header.name));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setAnsiEncoding(QStringConverter::Latin1);
    // Files in memory where there is a place for them: a run writes thousands of them a second.
    const QString shared = QStringLiteral("/dev/shm");
    folder = QFileInfo(shared).isDir() && QFileInfo(shared).isWritable()
                 ? std::make_unique<QTemporaryDir>(shared + QStringLiteral("/lapsmith-fuzz-XXXXXX"))
                 : std::make_unique<QTemporaryDir>();
    check(folder->isValid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // Over a base, as a language is loaded over the English file.
    OrvantaLang lang;
    lang.setText(64, QStringLiteral("Start"));
    lang.addLanguageFile(bytes);
    QSet<int> numbers;
    for (qsizetype i = 0; i < lang.items().size(); ++i) {
        const OrvantaLangItem &item = lang.items().at(i);
        check(!numbers.contains(item.number));
        numbers.insert(item.number);
        check(lang.indexOfText(item.number) == i);
        check(item.number != -1);
        check(!item.text.contains(QStringLiteral("##")));
        check(!item.text.contains(QChar(u'\0')));
        check(lineBreaksAreCrLf(item.text));
        const QString formatted = OrvantaLang::formatText(item.text, {item.text, QStringLiteral("%1")});
        check(item.text.contains(u'%') || formatted == item.text);
    }
    check(lang.indexOfText(64) == 0);

    // As the list builder reads it.
    QBuffer buffer;
    buffer.setData(bytes);
    check(buffer.open(QIODevice::ReadOnly));
    const LanguageFileHeader header = readLanguageFileHeader(&buffer);
    for (const QByteArray &value : {header.name, header.idText})
        check(!value.contains('\r') && !value.contains('\n'));
    checkNumber(QString::fromLatin1(header.idText));
    checkNumber(QString::fromLatin1(bytes.left(32)));
    checkList(bytes);

    // An identifier from the first bytes, matched against a list.
    int langId = 0;
    for (qsizetype i = 0; i < 4 && i < bytes.size(); ++i)
        langId = (langId << 8) | quint8(bytes.at(i));
    const QList<OrvantaLangListItem> list{{QStringLiteral("de"), 7, QStringLiteral("Deutsch")},
                                          {QStringLiteral("zh"), 2052, QStringLiteral("Chinese")}};
    const int before = langId;
    const int index = findLanguage(list, &langId);
    check(index == -1 ? langId == before : list.at(index).langId == langId);
    check(isCjkOrRtlLanguage(langId) == isCjkOrRtlLanguage(langId & 0xFF));
    const int windowsId = windowsLanguageId(QLocale(QString::fromLatin1(bytes.left(24))));
    check(windowsId > 0 && startupLanguageId(QLocale(QString::fromLatin1(bytes.left(24)))) > 0);
    return 0;
}

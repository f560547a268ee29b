// Arbitrary bytes as "Data.ini", decoded as the store decodes the file: parsing never fails, what
// is written back (as text and as the file's bytes) reads back the same, and every value that
// converts survives a write and a read.

#include "common/TextEncoding.h"
#include "settings/IniFile.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    bool utf8WithMark = false;
    const QString text = decodeIniFileBytes(bytes, &utf8WithMark);
    IniFile ini;
    ini.setText(text);
    const QString written = ini.text();
    IniFile again;
    again.setText(written);
    if (again.text() != written || again.valueCount() != ini.valueCount())
        std::abort();
    // The file's bytes hold the same text, but for halves of UTF-16 pairs standing alone (from a
    // damaged UTF-16 file), which UTF-8 cannot hold and become replacement characters.
    IniFile fromFile;
    fromFile.setText(decodeIniFileBytes(ini.toFileBytes(), &utf8WithMark));
    if (!utf8WithMark || fromFile.text() != QString::fromUtf8(written.toUtf8()))
        std::abort();

    const QString main = QStringLiteral("Main");
    for (const QString &line : splitLines(text)) {
        const QString name = line.section(u'=', 0, 0).trimmed();
        QString value;
        if (!ini.readValue(main, name, &value))
            continue;
        int integer = 0;
        if (parseIniInteger(value, &integer)) {
            int back = 0;
            if (!parseIniInteger(QString::number(integer), &back) || back != integer)
                std::abort();
        }
        for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
            double number = 0;
            if (!parseIniFloat(value, separator, &number))
                continue;
            double back = 0;
            if (!parseIniFloat(formatIniFloat(number, separator), separator, &back))
                std::abort();
            if (number != 0 && std::fabs(back - number) > std::fabs(number) * 1e-14)
                std::abort();
        }
    }
    ini.writeValue(main, QStringLiteral("LapsCount"), QStringLiteral("3"));
    QString value;
    if (!ini.readValue(main, QStringLiteral("lapscount"), &value) || value != QStringLiteral("3"))
        std::abort();
    return 0;
}

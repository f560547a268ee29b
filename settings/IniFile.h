#pragma once

#include <QByteArray>
#include <QChar>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// An INI file held in memory, laid out the way the program writes "Data.ini": sections and names
// in the order first met, names and sections matched without regard to letter case, CR LF lines.
class IniFile
{
public:
    // Replaces the content with what text holds. Lines are trimmed; empty lines and lines
    // beginning with ";" are dropped, and so is anything before the first section.
    void setText(const QString &text);

    // The content as the file holds it: "[Section]", one "name=value" line per value, an empty line.
    QString text() const;

    // text() as UTF-8 with a byte-order mark.
    QByteArray toFileBytes() const;

    bool readValue(const QString &section, const QString &name, QString *value) const;
    void writeValue(const QString &section, const QString &name, const QString &value);

    // The same as writeValue(section, prefix + i, formatIniFloat(values[i], separator)) for every
    // i in order, without making a text of each: a long numbered run such as "Lap0".."LapN-1" is
    // held as the numbers themselves (shared with values) and formatted only when the file's
    // text is built.
    void writeNumbers(const QString &section, const QString &prefix, const QList<double> &values,
                      QChar separator);

    // The numbers that parseIniFloat reads from the values of prefix + 0 .. prefix + (count - 1),
    // when every one of them is held as a number read from text that it gives back exactly (so
    // the text need not be parsed again); false otherwise, and then values is left as it was.
    bool readNumbers(const QString &section, const QString &prefix, qsizetype count,
                     QList<double> *values) const;

    // The values of prefix + 0 .. prefix + (count - 1) as readValue gives them, in one pass over
    // the section: a null text for a name it lacks.
    QStringList readNumberedTexts(const QString &section, const QString &prefix, qsizetype count) const;
    // Drops every value named prefix + N (N without leading zeros) for which drop(N) is true;
    // gives how many lines went.
    qsizetype removeNumbered(const QString &section, const QString &prefix,
                             const std::function<bool(qsizetype)> &drop);

    // Drops a section with all its lines; false when there is none of that name.
    bool removeSection(const QString &section);
    bool hasSection(const QString &section) const { return findSection(section) != nullptr; }

    // How many value lines the sections hold altogether.
    qsizetype valueCount() const;
    // How many of them are held as numbers in runs rather than as text; for tests and benchmarks.
    qsizetype numberedValueCount() const;
    bool isEmpty() const { return m_sections.isEmpty(); }

private:
    // A run of names prefix + first .. prefix + (first + count - 1), each the first line of its
    // name in the section, whose values are numbers written with one decimal separator.
    struct Series
    {
        QString prefix;
        QString foldedPrefix;
        qsizetype first = 0;
        qsizetype count = 0;
        QList<double> values; // the value of prefix + (first + i) is values[offset + i]
        qsizetype offset = 0;
        qsizetype line = 0; // where the run stands among the section's lines
        QChar separator = u'.';
        bool separatorFixed = false; // false while no value's text needs the separator
        bool exact = true; // each value is what parseIniFloat reads from its text
        // The text as read of the values that formatIniFloat writes otherwise ("1.58e-06" from
        // another program), at their place in values (null for the others; empty while there is
        // none), so that the file keeps them as they are.
        QList<QString> texts;
        void keepText(qsizetype at, const QString &text);
        const QString *keptText(qsizetype at) const
        {
            return at < texts.size() && !texts.at(at).isNull() ? &texts.at(at) : nullptr;
        }
        void dropText(qsizetype at)
        {
            if (at < texts.size())
                texts[at] = QString();
        }
    };
    struct Line
    {
        QString name;
        QString value;
        bool hasValue = true; // false for a line without "=", kept as it stands
        qsizetype series = -1; // a run of values stands here instead of the line
    };
    struct Section
    {
        QString name;
        QList<Line> lines;
        QHash<QString, qsizetype> index; // case-folded name -> first line of that name
        QList<Series> series;
        QHash<QString, QList<qsizetype>> seriesByPrefix; // folded prefix -> runs, by first number
    };
    // Where a name's value is: a line, or the index-th name of a run.
    struct Place
    {
        qsizetype line = -1;
        qsizetype series = -1;
        qsizetype index = 0;
    };

    Section *findSection(const QString &name);
    const Section *findSection(const QString &name) const;
    Section &addSection(const QString &name);
    static void addLine(Section &section, Line line);
    static Place locate(const Section &section, const QString &name);
    static qsizetype findSeries(const Section &section, const QString &foldedPrefix, qsizetype number);
    static qsizetype addSeries(Section &section, Series series);
    static void reindex(Section &section);
    static void splitOut(Section &section, qsizetype series, qsizetype index, const QString &value);
    static void expandSeries(Section &section, qsizetype series);
    static QString seriesText(const Series &run, qsizetype index);
    void collapse(Section &section, const QString &name, const QString &value);
    template <typename Out> void appendText(Out &out) const;

    QList<Section> m_sections;
    QHash<QString, qsizetype> m_sectionIndex; // case-folded name -> section
    qsizetype m_valueCount = 0;
};

// The text of a settings file as read from disk, and whether it was UTF-8 with a byte-order mark
// (the form the program writes). A mark tells UTF-8, UTF-16 LE or UTF-16 BE. A file without one
// is read as UTF-8 when its bytes are valid UTF-8, and as Windows-1252 otherwise, so that no
// character of a file saved in an 8-bit code page or in UTF-8 by hand is lost when it is converted.
QString decodeIniFileBytes(const QByteArray &bytes, bool *utf8WithMark = nullptr);

// Windows-1252 bytes as text: Latin-1, except for 0x80-0x9F, which hold the euro sign, the
// typographic quotes and dashes and a few letters. The five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the code points of the same number, as in
// Latin-1, so that every byte has a character and none is lost.
QString decodeWindows1252(QByteArrayView bytes);

// Decimal text of a date-time value: the general format with at most 15 significant digits and
// the given decimal separator (fixed notation from 0.00001 up to 15 integer digits, else
// scientific as in "5.78703703703704E-6"). Every finite value reads back with parseIniFloat: the
// few values next to the largest double, which 15 digits would round up past it, are written in
// the shortest form that reads back exactly ("1.7976931348623157E308"). NaN and the infinities
// are written as "0".
QString formatIniFloat(double value, QChar decimalSeparator);

// The reverse; false when text is no number written with that separator, or no finite one. A
// text just past the largest double that is no more than its 15-digit rounding
// ("1.79769313486232E308", as earlier versions wrote it) reads as the largest double.
bool parseIniFloat(const QString &text, QChar decimalSeparator, double *value);

// A signed 32-bit decimal, or hexadecimal after "0x" (any case); false when it does not convert.
bool parseIniInteger(const QString &text, int *value);

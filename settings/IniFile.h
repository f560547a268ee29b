#pragma once

#include <QByteArray>
#include <QChar>
#include <QHash>
#include <QList>
#include <QString>

// An INI file held in memory, laid out the way the program writes "Data.ini": sections and names
// in the order first met, names and sections matched without regard to letter case, CR LF lines.
class TIniFile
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

    // How many value lines the sections hold altogether.
    qsizetype valueCount() const;
    bool isEmpty() const { return m_sections.isEmpty(); }

private:
    struct Line
    {
        QString name;
        QString value;
        bool hasValue = true; // false for a line without "=", kept as it stands
    };
    struct Section
    {
        QString name;
        QList<Line> lines;
        QHash<QString, qsizetype> index; // case-folded name -> first line of that name
    };

    Section *findSection(const QString &name);
    const Section *findSection(const QString &name) const;
    Section &addSection(const QString &name);
    static void addLine(Section &section, Line line);

    QList<Section> m_sections;
    QHash<QString, qsizetype> m_sectionIndex; // case-folded name -> section
    qsizetype m_valueCount = 0;
};

// Decimal text of a date-time value: the general format with at most 15 significant digits and
// the given decimal separator (fixed notation from 0.00001 up to 15 integer digits, else
// scientific as in "5.78703703703704E-6").
QString FormatIniFloat(double value, QChar decimalSeparator);

// The reverse; false when text is no number written with that separator.
bool ParseIniFloat(const QString &text, QChar decimalSeparator, double *value);

// A signed 32-bit decimal, or hexadecimal after "0x" (any case); false when it does not convert.
bool ParseIniInteger(const QString &text, int *value);

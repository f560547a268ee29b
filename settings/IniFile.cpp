/*
 * Holds an INI text in memory as sections of lines and gives it back as text or UTF-8 bytes.
 * setText splits the text, and collapse packs neighbouring numbered values such as Lap0, Lap1,
 * Lap2 into a run: a Series of doubles, for which one placeholder stands among the section's
 * lines. Single reads and writes use locate, which finds a name as a line or inside a run. A text
 * that no longer fits its run is split out as a line, after which reindex must rebuild the
 * look-ups. The float routines at the end decide which texts a double can stand for.
 */
#include "settings/IniFile.h"

#include "common/TextEncoding.h"

#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Names compare without regard to letter case. Nearly every name is plain ASCII, which is
// lowered here without the full Unicode case folding.
QString foldedName(QStringView name)
{
    // A single non-ASCII character sends the whole name to Qt's case folding, and the partly
    // filled buffer is dropped. For plain ASCII both ways give the same key.
    QString folded(name.size(), Qt::Uninitialized);
    QChar *out = folded.data();
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return name.toString().toCaseFolded();
        *out++ = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u);
    }
    return folded;
}

// Splits "Lap12" into "Lap" and 12: a name that ends in a number of up to 18 digits written
// without a leading zero, after at least one other character.
bool splitNumberedName(QStringView name, QStringView *prefix, qsizetype *number)
{
    qsizetype digits = 0;
    while (digits < name.size()) {
        const char16_t c = name.at(name.size() - 1 - digits).unicode();
        if (c < u'0' || c > u'9')
            break;
        ++digits;
    }
    // Eighteen digits stay below 10^18, so the loop below needs no overflow check in 64 bits. A
    // name of digits only, like "12", has no prefix and is turned down.
    if (digits == 0 || digits > 18 || digits == name.size())
        return false;
    const QStringView text = name.right(digits);
    // "Lap07" has to stay a line: a run keeps only the number 7 and would write the name back as
    // "Lap7". "Lap0" passes.
    if (digits > 1 && text.front() == u'0')
        return false;
    qsizetype result = 0;
    for (const QChar c : text)
        result = result * 10 + (c.unicode() - u'0');
    *prefix = name.left(name.size() - digits);
    *number = result;
    return true;
}

// Declared ahead because readsBackAsWritten needs it; the body stands in a later block of the same
// unnamed namespace.
int formatIniFloatTo(double value, char16_t separator, char16_t *out);

// Whether text is exactly what formatIniFloat writes for the number it holds.
bool readsBackAsWritten(const QString &text, QChar separator, double *value)
{
    // With a point as separator "1.5" passes, while "1.50" parses to 1.5, is formatted as "1.5"
    // and fails the comparison. writeValue relies on this to store just the double without
    // changing the text that is written later.
    if (!parseIniFloat(text, separator, value))
        return false;
    char16_t out[48];
    const int n = formatIniFloatTo(*value, separator.unicode(), out);
    return QStringView(out, n) == text;
}

} // namespace

// The pointer leads into m_sections, so it must not be used after a section was added or removed.
IniFile::Section *IniFile::findSection(const QString &name)
{
    const auto it = m_sectionIndex.constFind(foldedName(name));
    return it == m_sectionIndex.constEnd() ? nullptr : &m_sections[it.value()];
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    const auto it = m_sectionIndex.constFind(foldedName(name));
    return it == m_sectionIndex.constEnd() ? nullptr : &m_sections.at(it.value());
}

// A section header that occurs twice in a file gives one section under its first spelling; the
// later lines are added behind the earlier ones.
IniFile::Section &IniFile::addSection(const QString &name)
{
    if (Section *existing = findSection(name))
        return *existing;
    m_sectionIndex.insert(foldedName(name), m_sections.size());
    m_sections.append(Section{name, {}, {}, {}, {}});
    return m_sections.last();
}

void IniFile::addLine(Section &section, Line line)
{
    if (line.hasValue) {
        const QString key = foldedName(line.name);
        // The first line of a name owns the index entry. Later duplicates stay in lines and are
        // written out again, but a look-up by name does not reach them.
        if (!section.index.contains(key))
            section.index.insert(key, section.lines.size());
    }
    section.lines.append(std::move(line));
}

// Gives the number of the run that holds foldedPrefix with number, or -1. The binary search needs
// the runs of a prefix sorted by their first number. With runs 0 to 4 and 10 to 12, looking for 7
// lands on the first run, where 7 < 0 + 5 fails, so the result is -1.
qsizetype IniFile::findSeries(const Section &section, const QString &foldedPrefix, qsizetype number)
{
    const auto it = section.seriesByPrefix.constFind(foldedPrefix);
    if (it == section.seriesByPrefix.constEnd())
        return -1;
    const QList<qsizetype> &runs = it.value();
    // The runs of one prefix never share a name, so the last one starting at or before number
    // is the only one that can hold it.
    const auto after = std::upper_bound(runs.cbegin(), runs.cend(), number, [&section](qsizetype n, qsizetype s) {
        return n < section.series.at(s).first;
    });
    if (after == runs.cbegin())
        return -1;
    const Series &series = section.series.at(*(after - 1));
    return number < series.first + series.count ? *(after - 1) : -1;
}

// Finds the first occurrence of a name: either line is set, or series and index are, and line and
// series stay negative when the name is absent. Both look-ups are needed because a name held in a
// run can come again as a later line; the one standing earlier in the section wins.
IniFile::Place IniFile::locate(const Section &section, const QString &name)
{
    Place place;
    const auto it = section.index.constFind(foldedName(name));
    if (it != section.index.constEnd())
        place.line = it.value();
    QStringView prefix;
    qsizetype number = 0;
    if (!section.series.isEmpty() && splitNumberedName(name, &prefix, &number)) {
        const qsizetype s = findSeries(section, foldedName(prefix), number);
        // A run holds only names met there first; a later line of the same name is a duplicate.
        if (s >= 0 && (place.line < 0 || section.series.at(s).line < place.line)) {
            place.line = -1;
            place.series = s;
            place.index = number - section.series.at(s).first;
        }
    }
    return place;
}

// Appends the run together with its placeholder. The placeholder's series field names the run and
// run.line names the placeholder; the two have to agree, since splitOut and expandSeries insert
// next to run.line. The run's number goes to its sorted place in the prefix list, on which
// findSeries depends.
qsizetype IniFile::addSeries(Section &section, Series series)
{
    const qsizetype s = section.series.size();
    series.line = section.lines.size();
    QList<qsizetype> &runs = section.seriesByPrefix[series.foldedPrefix];
    const qsizetype first = series.first;
    const auto at = std::upper_bound(runs.begin(), runs.end(), first, [&section](qsizetype n, qsizetype r) {
        return n < section.series.at(r).first;
    });
    runs.insert(at, s);
    section.series.append(std::move(series));
    section.lines.append(Line{QString(), QString(), false, s});
    return s;
}

// After lines or runs were inserted or emptied: drops empty runs, numbers the runs in the order
// they stand and rebuilds the look-ups.
void IniFile::reindex(Section &section)
{
    // Everything is moved out and refilled through addLine and addSeries, so the index, run.line
    // and the sorted prefix lists are made afresh. Run numbers can change here, so run numbers,
    // line positions and references taken before the call must not be used after it. Adjoining
    // runs are not merged.
    QList<Line> lines = std::move(section.lines);
    QList<Series> runs = std::move(section.series);
    section.lines.clear();
    section.series.clear();
    section.index.clear();
    section.seriesByPrefix.clear();
    section.lines.reserve(lines.size());
    for (Line &line : lines) {
        if (line.series < 0)
            addLine(section, std::move(line));
        else if (runs.at(line.series).count > 0)
            addSeries(section, std::move(runs[line.series]));
    }
}

// texts runs parallel to values but may end earlier; a null string marks a value whose text can be
// formatted from its number. Keeping a text at 3 in an empty list first adds three nulls.
void IniFile::Series::keepText(qsizetype at, const QString &text)
{
    if (texts.size() < at)
        texts.resize(at);
    if (texts.size() == at)
        texts.append(text);
    else
        texts[at] = text;
}

// The text of the index-th value of a run: as read, or as formatIniFloat writes it.
QString IniFile::seriesText(const Series &run, qsizetype index)
{
    // offset is added because a run may be a window on a longer list of values, as splitOut and
    // writeNumbers leave it; index counts from the run's own first name.
    if (const QString *kept = run.keptText(run.offset + index))
        return *kept;
    return formatIniFloat(run.values.at(run.offset + index), run.separator);
}

// The index-th value of a run becomes a line of its own with the given text, between what is
// left of the run before and after it.
void IniFile::splitOut(Section &section, qsizetype s, qsizetype index, const QString &value)
{
    // With Lap0 to Lap9, offset 0 and index 4, run keeps Lap0 to Lap3, Lap4 becomes a line, and
    // tail begins at Lap5 with offset 5 and count 5. Only the bounds change, so values and texts
    // need no copying.
    Series &run = section.series[s];
    Series tail = run;
    tail.first = run.first + index + 1;
    tail.offset = run.offset + index + 1;
    tail.count = run.count - index - 1;
    run.count = index;
    Line line{run.prefix + QString::number(run.first + index), value, true, -1};
    const qsizetype at = run.line + 1;
    section.lines.insert(at, std::move(line));
    if (tail.count > 0) {
        // The append may move the list that run refers into, so run must not be used from here on.
        section.series.append(std::move(tail));
        section.lines.insert(at + 1, Line{QString(), QString(), false, section.series.size() - 1});
    }
    reindex(section);
}

// A run becomes one line per value.
void IniFile::expandSeries(Section &section, qsizetype s)
{
    Series &run = section.series[s];
    QList<Line> lines;
    lines.reserve(run.count);
    for (qsizetype i = 0; i < run.count; ++i) {
        // seriesText is used so that a value read as "1.50" does not turn into "1.5" on its way
        // into a line.
        lines.append(Line{run.prefix + QString::number(run.first + i),
                          seriesText(run, i), true, -1});
    }
    const qsizetype at = run.line + 1;
    // A count of 0 makes reindex drop the run and its placeholder, while the lines inserted behind
    // the placeholder take over its position in the section.
    run.count = 0;
    section.lines.insert(at, lines.size(), Line{});
    std::move(lines.begin(), lines.end(), section.lines.begin() + at);
    reindex(section);
}

// One value line of a file being read: it joins the run the line before it began, or begins
// one, when it is a numbered name met here first whose text formatIniFloat gives back exactly;
// anything else stays a line as it stands.
void IniFile::collapse(Section &section, const QString &name, const QString &value)
{
    QStringView prefix;
    qsizetype number = 0;
    double parsed = 0;
    // The separator is taken from the value itself. A whole number like "12" shows none and so
    // fits a run of either separator.
    const QChar separator = value.contains(u',') ? QChar(u',') : QChar(u'.');
    const bool shown = value.contains(separator);
    const auto metBefore = [&section, &name] {
        const Place place = locate(section, name);
        return place.line >= 0 || place.series >= 0;
    };
    bool asWritten = false;
    // The look-up for duplicates comes last, so it is made only for numbered names with a number
    // as value. A duplicate must not enter a run: findSeries counts on the runs of a prefix not
    // sharing a name.
    if (!splitNumberedName(name, &prefix, &number) || !parseIniFloat(value, separator, &parsed)
        || metBefore()) {
        addLine(section, Line{name, value, true, -1});
        return;
    }
    {
        // A number written in another way, such as "1.50", goes into a run too; its text is then
        // kept beside the double, so that it is written back unchanged.
        char16_t out[48];
        asWritten = QStringView(out, formatIniFloatTo(parsed, separator.unicode(), out)) == value;
    }
    if (!section.lines.isEmpty() && section.lines.last().series >= 0) {
        // While a text is being read, lines and runs are only appended, so a placeholder at the
        // end belongs to the run added last.
        Series &run = section.series.last();
        // The prefix is compared with its letter case, since a run writes its names with one
        // spelling. The values "1", "2" and "3,5" form one run that takes the comma from the
        // third; a "4.5" after them begins another.
        if (run.prefix == prefix && run.first + run.count == number
            && (!shown || !run.separatorFixed || run.separator == separator)) {
            run.values.append(parsed);
            // Until a text has to be kept, texts stays empty and costs nothing. After that a null
            // goes in for each value that needs none, so that positions still match those of
            // values.
            if (!asWritten || !run.texts.isEmpty())
                run.keepText(run.values.size() - 1, asWritten ? QString() : value);
            ++run.count;
            if (shown) {
                run.separator = separator;
                run.separatorFixed = true;
            }
            return;
        }
    }
    Series run;
    run.prefix = prefix.toString();
    run.foldedPrefix = foldedName(prefix);
    run.first = number;
    run.count = 1;
    run.values.append(parsed);
    if (!asWritten)
        run.keepText(0, value);
    run.separator = separator;
    run.separatorFixed = shown;
    addSeries(section, std::move(run));
}

// Replaces the whole content. Blank lines, lines starting with a semicolon and whatever stands
// before the first section header are not stored, so they are gone when the text is written again.
void IniFile::setText(const QString &text)
{
    m_sections.clear();
    m_sectionIndex.clear();
    m_valueCount = 0;

    Section *current = nullptr;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start <= n) {
        qsizetype end = start;
        while (end < n && text.at(end) != u'\n' && text.at(end) != u'\r')
            ++end;
        const QStringView line = QStringView(text).mid(start, end - start).trimmed();
        // CR LF counts as one line end; a CR or LF alone ends a line too.
        if (end < n && text.at(end) == u'\r' && end + 1 < n && text.at(end + 1) == u'\n')
            ++end;
        start = end + 1;

        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']') && line.size() >= 2) {
            current = &addSection(line.mid(1, line.size() - 2).trimmed().toString());
            continue;
        }
        if (!current)
            continue;
        // Only the first equals sign splits, so "a=b=c" gives the name a and the value "b=c". A
        // line without one is kept and written back, but is not counted as a value and cannot be
        // found by name.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) {
            addLine(*current, Line{line.toString(), QString(), false, -1});
        } else {
            collapse(*current, line.left(eq).trimmed().toString(), line.mid(eq + 1).trimmed().toString());
            ++m_valueCount;
        }
    }
}

namespace {

// The file text goes either into a QString or straight into UTF-8 bytes.
void appendTo(QString &out, QStringView text)
{
    out += text;
}

// ASCII text is copied byte for byte, which spares the numbers of a run a temporary array each; a
// piece with any other character goes through toUtf8 as a whole.
void appendTo(QByteArray &out, QStringView text)
{
    bool ascii = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (!ascii) {
        out += text.toUtf8();
        return;
    }
    const qsizetype at = out.size();
    out.resize(at + text.size());
    char *p = out.data() + at;
    for (const QChar c : text)
        *p++ = char(c.unicode());
}

qsizetype unitsPerChar(const QString &)
{
    return 1;
}

qsizetype unitsPerChar(const QByteArray &)
{
    // Three bytes are enough for one UTF-16 unit: a character that needs four bytes takes up two
    // units.
    return 3;
}

} // namespace

// Writes the lines in their order and unfolds a run where its placeholder stands. Line ends become
// CR LF and a blank line follows each section, whatever the text that was read used.
template <typename Out> void IniFile::appendText(Out &out) const
{
    // Room for all of it at once: names and values of lines may take up to three bytes a
    // character in UTF-8; a run's text is ASCII apart from its prefix and separator.
    qsizetype size = 0;
    for (const Section &section : m_sections) {
        size += (section.name.size() + 6) * unitsPerChar(out);
        for (const Line &line : section.lines)
            size += (line.name.size() + line.value.size() + 3) * unitsPerChar(out);
        for (const Series &run : section.series)
            size += run.count * (run.prefix.size() * unitsPerChar(out) + 10 + 1 + 24 + unitsPerChar(out) + 2);
    }
    out.reserve(size);
    for (const Section &section : m_sections) {
        appendTo(out, u"[");
        appendTo(out, section.name);
        appendTo(out, u"]\r\n");
        for (const Line &line : section.lines) {
            if (line.series >= 0) {
                const Series &run = section.series.at(line.series);
                const char16_t separator = run.separator.unicode();
                // Has room for the digits of the name, the equals sign, the 48 characters
                // formatIniFloatTo may use and the line end, so one append covers everything after
                // the prefix.
                char16_t text[24 + 1 + 48 + 2];
                for (qsizetype i = 0; i < run.count; ++i) {
                    appendTo(out, run.prefix);
                    char digits[24];
                    const auto end = std::to_chars(digits, digits + sizeof digits, run.first + i).ptr;
                    int n = 0;
                    for (const char *d = digits; d < end; ++d)
                        text[n++] = char16_t(*d);
                    text[n++] = u'=';
                    if (const QString *kept = run.keptText(run.offset + i)) {
                        // A kept text may be longer than the room left in the buffer. What was
                        // gathered is therefore appended first, then the text itself, and the
                        // buffer starts again for the line end.
                        appendTo(out, QStringView(text, n));
                        appendTo(out, *kept);
                        n = 0;
                    } else {
                        n += formatIniFloatTo(run.values.at(run.offset + i), separator, text + n);
                    }
                    text[n++] = u'\r';
                    text[n++] = u'\n';
                    appendTo(out, QStringView(text, n));
                }
                continue;
            }
            appendTo(out, line.name);
            if (line.hasValue) {
                appendTo(out, u"=");
                appendTo(out, line.value);
            }
            appendTo(out, u"\r\n");
        }
        appendTo(out, u"\r\n");
    }
}

QString IniFile::text() const
{
    QString out;
    appendText(out);
    return out;
}

QByteArray IniFile::toFileBytes() const
{
    // The UTF-8 byte order mark goes first; appendText only adds behind it.
    QByteArray out = QByteArrayLiteral("\xEF\xBB\xBF");
    appendText(out);
    return out;
}

// Gives false and leaves *value alone when the section or the name is missing. A name that is
// there with an empty value gives true.
bool IniFile::readValue(const QString &section, const QString &name, QString *value) const
{
    const Section *s = findSection(section);
    if (!s)
        return false;
    const Place place = locate(*s, name);
    if (place.series >= 0) {
        const Series &run = s->series.at(place.series);
        *value = seriesText(run, place.index);
        return true;
    }
    if (place.line < 0)
        return false;
    *value = s->lines.at(place.line).value;
    return true;
}

// Changes the first occurrence of the name or adds it at the end of the section, which is created
// when missing. Only an added name raises m_valueCount.
void IniFile::writeValue(const QString &section, const QString &name, const QString &value)
{
    Section &s = addSection(section);
    const Place place = locate(s, name);
    if (place.line >= 0) {
        s.lines[place.line].value = value;
        return;
    }
    if (place.series >= 0) {
        Series &run = s.series[place.series];
        double number = 0;
        // As long as no value of the run has shown a separator, both are tried: "2,5" fails with
        // the point and passes with the comma, which then becomes fixed for the run.
        const QList<QChar> separators = run.separatorFixed ? QList<QChar>{run.separator}
                                                           : QList<QChar>{QChar(u'.'), QChar(u',')};
        for (const QChar separator : separators) {
            if (readsBackAsWritten(value, separator, &number)) {
                run.values[run.offset + place.index] = number;
                run.dropText(run.offset + place.index);
                if (value.contains(separator)) {
                    run.separator = separator;
                    run.separatorFixed = true;
                }
                return;
            }
        }
        // A text the run could not give back, such as "abc" or "1.50", gets a line of its own
        // between the two parts of the run.
        splitOut(s, place.series, place.index, value);
        return;
    }
    ++m_valueCount;
    // A new name that continues the run at the end of the section joins it.
    QStringView prefix;
    qsizetype number = 0;
    if (!s.lines.isEmpty() && s.lines.last().series >= 0 && splitNumberedName(name, &prefix, &number)) {
        Series &run = s.series[s.lines.last().series];
        double v = 0;
        const QChar separator = run.separatorFixed ? run.separator
                                                   : (value.contains(u',') ? QChar(u',') : QChar(u'.'));
        // The name was not found above, so joining cannot make a duplicate. The letter case of the
        // prefix has to match as well, or the name would be written with the run's spelling.
        if (run.prefix == prefix && run.first + run.count == number && readsBackAsWritten(value, separator, &v)) {
            // After a split or writeNumbers the list can go on past the run's last value, and an
            // appended number would not land at offset + count. Cutting the lists down to the
            // run's own part first puts it there.
            if (run.offset + run.count != run.values.size()) {
                if (!run.texts.isEmpty())
                    run.texts = run.texts.mid(run.offset, run.count);
                run.values = run.values.mid(run.offset, run.count);
                run.offset = 0;
            }
            run.values.append(v);
            ++run.count;
            if (value.contains(separator)) {
                run.separator = separator;
                run.separatorFixed = true;
            }
            return;
        }
    }
    addLine(s, Line{name, value, true, -1});
}

// Writes values[i] under prefix + i. Each pass of the loop deals with a run, an existing line or
// one new name. Names numbered from values.size() upward are not removed; removeNumbered can do
// that.
void IniFile::writeNumbers(const QString &section, const QString &prefix, const QList<double> &values,
                           QChar separator)
{
    Section &s = addSection(section);
    const QString folded = foldedName(prefix);
    const qsizetype n = values.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype r = s.series.isEmpty() ? -1 : findSeries(s, folded, i);
        if (r >= 0) {
            Series &run = s.series[r];
            if (run.separatorFixed && run.separator != separator) {
                // Its values keep their own separator past the end of the new ones: as lines.
                expandSeries(s, r);
                // i is not advanced: the next pass finds the same name as a line and overwrites it
                // there.
                continue;
            }
            const qsizetype index = i - run.first;
            const qsizetype end = qMin(n, run.first + run.count);
            // When the new numbers cover the whole run, it takes over the caller's list. Number i
            // stands at values[i], so offset has to be the run's first number. With a run of 0 to
            // 9 and six values the other branch is taken: entries 0 to 5 are overwritten and 6 to
            // 9 keep their numbers.
            if (index == 0 && end == run.first + run.count) {
                run.values = values; // shared with the caller's list
                run.offset = run.first;
                run.texts.clear();
            } else {
                double *target = run.values.data() + run.offset + index;
                std::copy(values.cbegin() + i, values.cbegin() + end, target);
                for (qsizetype k = run.offset + index; k < run.offset + (end - run.first) && !run.texts.isEmpty(); ++k)
                    run.dropText(k);
            }
            run.separator = separator;
            run.separatorFixed = true;
            // The doubles may hold more than the 15 digits that get written: 0.30000000000000004
            // is written as 0.3. The flag keeps readNumbers from handing out numbers that differ
            // from the text.
            run.exact = false;
            i = end;
            continue;
        }
        const QString name = prefix + QString::number(i);
        const auto it = s.index.constFind(foldedName(name));
        if (it != s.index.constEnd()) {
            s.lines[it.value()].value = formatIniFloat(values.at(i), separator);
            ++i;
            continue;
        }
        // A new name: it continues the run at the end of the section, or begins one there.
        ++m_valueCount;
        // In an empty section the first value begins a run at 0, and each further one only raises
        // count by one, because the run already shares the complete list.
        if (!s.lines.isEmpty() && s.lines.last().series >= 0) {
            Series &run = s.series[s.lines.last().series];
            if (run.prefix == prefix && run.first + run.count == i
                && (!run.separatorFixed || run.separator == separator) && run.first >= 0) {
                // Every value the run holds was just written from values.
                run.values = values;
                run.texts.clear();
                run.offset = run.first;
                ++run.count;
                run.separator = separator;
                run.separatorFixed = true;
                run.exact = false;
                ++i;
                continue;
            }
        }
        Series run;
        run.prefix = prefix;
        run.foldedPrefix = folded;
        run.first = i;
        run.count = 1;
        run.values = values;
        run.offset = i;
        run.separator = separator;
        run.separatorFixed = true;
        run.exact = false;
        addSeries(s, std::move(run));
        ++i;
    }
}

// Succeeds only when the numbers 0 to count - 1 all lie in runs marked exact. One that is missing
// or stored as a line gives false, and *values then stays as it was. A count of 0 gives an empty
// list if the section exists.
bool IniFile::readNumbers(const QString &section, const QString &prefix, qsizetype count,
                          QList<double> *values) const
{
    const Section *s = findSection(section);
    if (!s || count < 0)
        return false;
    const QString folded = foldedName(prefix);
    if (count == 0) {
        values->clear();
        return true;
    }
    // One run that holds just these values is handed out as it is.
    const qsizetype r = findSeries(*s, folded, 0);
    if (r < 0)
        return false;
    const Series &only = s->series.at(r);
    if (only.exact && only.first == 0 && only.count == count && only.offset == 0 && only.values.size() == count) {
        *values = only.values;
        return true;
    }
    QList<double> result;
    result.reserve(count);
    qsizetype i = 0;
    while (i < count) {
        const qsizetype k = findSeries(*s, folded, i);
        if (k < 0 || !s->series.at(k).exact)
            return false;
        const Series &run = s->series.at(k);
        // The result is put together run by run: with runs 0 to 3 and 4 to 9 and a count of 8,
        // four values come from each.
        const qsizetype end = qMin(count, run.first + run.count);
        const double *from = run.values.constData() + run.offset + (i - run.first);
        const qsizetype at = result.size();
        result.resize(at + (end - i));
        std::copy(from, from + (end - i), result.begin() + at);
        i = end;
    }
    *values = std::move(result);
    return true;
}

// Gives count entries with a null string for a number that was not found, or an empty list when
// the section is missing or count is not positive. It walks the section once instead of looking up
// each name, and the isNull tests let the first occurrence win.
QStringList IniFile::readNumberedTexts(const QString &section, const QString &prefix, qsizetype count) const
{
    QStringList values;
    const Section *s = findSection(section);
    if (!s || count <= 0)
        return values;
    values.resize(count);
    const QString folded = foldedName(prefix);
    for (const Line &line : s->lines) {
        if (line.series >= 0) {
            const Series &run = s->series.at(line.series);
            if (run.foldedPrefix != folded)
                continue;
            for (qsizetype i = 0; i < run.count; ++i) {
                const qsizetype n = run.first + i;
                if (n < count && values.at(n).isNull())
                    values[n] = seriesText(run, i);
            }
            continue;
        }
        QStringView namePrefix;
        qsizetype n = 0;
        if (!line.hasValue || !splitNumberedName(line.name, &namePrefix, &n) || n >= count
            || namePrefix.compare(prefix, Qt::CaseInsensitive) != 0 || !values.at(n).isNull())
            continue;
        values[n] = line.value;
    }
    return values;
}

// drop can be called more than once for the same number, first for the runs and then for the
// lines, so its answer must not change during the call. A run of which it drops nothing stays
// packed. The result counts duplicates of a name too.
qsizetype IniFile::removeNumbered(const QString &section, const QString &prefix,
                                  const std::function<bool(qsizetype)> &drop)
{
    Section *s = findSection(section);
    if (!s)
        return 0;
    const QString folded = foldedName(prefix);
    // A run of such names (texts that read as numbers) becomes lines first.
    for (qsizetype r = 0; r < s->series.size(); ++r) {
        const Series &run = s->series.at(r);
        if (run.foldedPrefix != folded || run.count == 0)
            continue;
        bool any = false;
        for (qsizetype i = 0; i < run.count && !any; ++i)
            any = drop(run.first + i);
        if (any) {
            expandSeries(*s, r);
            r = -1; // the runs were numbered anew
        }
    }
    qsizetype removed = 0;
    QList<Line> kept;
    kept.reserve(s->lines.size());
    for (Line &line : s->lines) {
        QStringView namePrefix;
        qsizetype n = 0;
        if (line.series < 0 && line.hasValue && splitNumberedName(line.name, &namePrefix, &n)
            && namePrefix.compare(prefix, Qt::CaseInsensitive) == 0 && drop(n)) {
            ++removed;
            continue;
        }
        kept.append(std::move(line));
    }
    if (removed == 0) {
        // The lines were moved into kept, so they have to go back even when none was removed.
        // Their order is unchanged and the look-ups still hold.
        s->lines = std::move(kept);
        return 0;
    }
    s->lines = std::move(kept);
    m_valueCount -= removed;
    // The remaining lines have moved up, so the index and the runs' line fields are wrong until
    // this has run.
    reindex(*s);
    return removed;
}

bool IniFile::removeSection(const QString &section)
{
    const auto it = m_sectionIndex.constFind(foldedName(section));
    if (it == m_sectionIndex.constEnd())
        return false;
    const qsizetype at = it.value();
    // A placeholder stands for as many values as its run holds, while a line without an equals
    // sign was not counted to begin with.
    for (const Line &line : m_sections.at(at).lines) {
        if (line.series >= 0)
            m_valueCount -= m_sections.at(at).series.at(line.series).count;
        else if (line.hasValue)
            --m_valueCount;
    }
    m_sections.removeAt(at);
    // The sections behind the removed one have moved up by one, so the stored positions are made
    // anew.
    m_sectionIndex.clear();
    for (qsizetype i = 0; i < m_sections.size(); ++i)
        m_sectionIndex.insert(foldedName(m_sections.at(i).name), i);
    return true;
}

qsizetype IniFile::valueCount() const
{
    return m_valueCount;
}

// Counts the values held in runs; valueCount minus this is the number of values held as lines.
qsizetype IniFile::numberedValueCount() const
{
    qsizetype count = 0;
    for (const Section &section : m_sections) {
        for (const Series &run : section.series)
            count += run.count;
    }
    return count;
}

// Bytes 0x80 to 0x9F go through the table; the others keep their number, so 0xE9 becomes U+00E9.
// Each byte gives one character and no input is refused, which is why decodeIniFileBytes can fall
// back on it.
QString decodeWindows1252(QByteArrayView bytes)
{
    static constexpr char16_t High[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 0x88
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 0x98
    };
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? High[b - 0x80] : char16_t(b));
    }
    return text;
}

QString decodeIniFileBytes(const QByteArray &bytes, bool *utf8WithMark)
{
    const TextEncoding encoding = detectEncoding(bytes);
    QString text;
    if (encoding != TextEncoding::Ansi) {
        text = decodeText(bytes);
    } else {
        // UTF-8 is tried first because it can be checked: Windows-1252 text with accented letters
        // is rarely valid UTF-8. Stateless makes a sequence cut off at the end count as an error
        // too.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        text = utf8.decode(bytes);
        if (utf8.hasError())
            text = decodeWindows1252(bytes);
    }
    if (utf8WithMark)
        *utf8WithMark = encoding == TextEncoding::Utf8;
    return text;
}

namespace {

// The digits and the decimal exponent of to_chars' scientific text "[-]d.ddde[+-]x", without the
// trailing zeros of the digits.
struct Decimal
{
    bool negative = false;
    char digits[24] = {};
    int count = 0;
    int exponent = 0;
};

// precision is the number of digits after the point, so 14 gives 15 significant digits; a negative
// one asks for the shortest text that reads back exactly. With 14, the value 1500 comes as
// "1.50000000000000e+03" and leaves the digits "15" with exponent 3.
Decimal toDecimal(double value, int precision)
{
    char sci[48];
    const auto result = precision < 0
        ? std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific)
        : std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, precision);
    const char *end = result.ptr;
    const char *p = sci;
    Decimal decimal;
    decimal.negative = *p == '-';
    if (decimal.negative)
        ++p;
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.' && decimal.count < int(sizeof decimal.digits))
            decimal.digits[decimal.count++] = *p;
    }
    // p stands on the "e". from_chars takes no plus before an integer, so one is skipped.
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, decimal.exponent);
    while (decimal.count > 1 && decimal.digits[decimal.count - 1] == '0')
        --decimal.count;
    return decimal;
}

// Whether the decimal reads back as a finite double.
bool readsBackFinite(const Decimal &decimal)
{
    char text[48];
    int n = 0;
    for (int i = 0; i < decimal.count; ++i)
        text[n++] = decimal.digits[i];
    text[n++] = 'e';
    // The digits are written without a point, so the exponent drops by the number of digits after
    // the first: "15" with exponent 3 becomes 15e2.
    const auto e = std::to_chars(text + n, text + sizeof text, decimal.exponent - (decimal.count - 1));
    double back = 0;
    const auto parsed = std::from_chars(text, e.ptr, back);
    return parsed.ec == std::errc() && std::isfinite(back);
}

// The largest double's 15-digit text (as written before the shortest exact form was used for
// it) divided by ten: see parseIniFloat.
constexpr double LargestWrittenTenth = 1.79769313486232e307;

} // namespace

namespace {

// formatIniFloat into out, which has room for 48 characters; gives the number written.
int formatIniFloatTo(double value, char16_t separator, char16_t *out)
{
    // Infinity, NaN and negative zero come out as "0" as well, so they do not survive writing and
    // reading.
    if (!std::isfinite(value) || value == 0) {
        out[0] = u'0';
        return 1;
    }

    // 15 significant digits, correctly rounded. Only next to the largest double can that round
    // past it; there the shortest text that reads back exactly is written instead.
    Decimal decimal = toDecimal(value, 14);
    if (decimal.exponent >= 308 && !readsBackFinite(decimal))
        decimal = toDecimal(value, -1);
    const char *digits = decimal.digits;
    const int count = decimal.count;
    const int exponent = decimal.exponent;

    int n = 0;
    auto put = [out, &n](char16_t c) { out[n++] = c; };
    if (decimal.negative)
        put(u'-');
    // Values from 0.00001 up to 15 digits before the separator are written plainly. Outside that
    // range an exponent is used, as in 1E15 or 1.5E-7. The exponent is the one after rounding, so
    // a value rounded up to 10^15 is written as 1E15.
    const bool fixed = exponent < 15 && std::fabs(value) >= 0.00001;
    if (fixed && exponent >= 0) {
        // 1500 has the digits "15" and exponent 3, so two zeros are filled in. 1234.5 has "12345"
        // and exponent 3, so the "5" goes behind the separator.
        const int intDigits = exponent + 1;
        for (int i = 0; i < intDigits; ++i)
            put(i < count ? char16_t(digits[i]) : u'0');
        if (count > intDigits) {
            put(separator);
            for (int i = intDigits; i < count; ++i)
                put(char16_t(digits[i]));
        }
    } else if (fixed) {
        put(u'0');
        put(separator);
        // 0.05 has exponent -2, which puts one zero between the separator and the "5".
        for (int i = 0; i < -exponent - 1; ++i)
            put(u'0');
        for (int i = 0; i < count; ++i)
            put(char16_t(digits[i]));
    } else {
        put(char16_t(digits[0]));
        if (count > 1) {
            put(separator);
            for (int i = 1; i < count; ++i)
                put(char16_t(digits[i]));
        }
        put(u'E');
        char exp[8];
        const auto e = std::to_chars(exp, exp + sizeof exp, exponent);
        for (const char *q = exp; q < e.ptr; ++q)
            put(char16_t(*q));
    }
    return n;
}

} // namespace

QString formatIniFloat(double value, QChar decimalSeparator)
{
    char16_t out[48];
    const int n = formatIniFloatTo(value, decimalSeparator.unicode(), out);
    return QString(reinterpret_cast<const QChar *>(out), n);
}

// Copies the text into the form from_chars takes, with a point for the separator. Blanks, grouping
// marks, "inf" and "nan" give false, as does "1e" without exponent digits. *value is set only on
// success.
bool parseIniFloat(const QString &text, QChar decimalSeparator, double *value)
{
    if (text.isEmpty() || text.size() > 64)
        return false;
    // Each character of the text adds at most one here, so the limit of 64 above keeps n within
    // the array.
    char ascii[72];
    int n = 0;
    int mantissaEnd = -1; // where "e" stands in ascii
    bool digitSeen = false;
    bool pointSeen = false;
    bool exponentSeen = false;
    bool exponentDigit = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= u'0' && c <= u'9') {
            (exponentSeen ? exponentDigit : digitSeen) = true;
            ascii[n++] = char(c.unicode());
        } else if (c == decimalSeparator && !pointSeen && !exponentSeen) {
            pointSeen = true;
            ascii[n++] = '.';
        } else if ((c == u'+' || c == u'-')
                   && (i == 0 || (exponentSeen && (text.at(i - 1) == u'e' || text.at(i - 1) == u'E')))) {
            // from_chars takes no leading plus.
            if (c == u'-' || exponentSeen)
                ascii[n++] = char(c.unicode());
        } else if ((c == u'e' || c == u'E') && digitSeen && !exponentSeen) {
            exponentSeen = true;
            mantissaEnd = n;
            ascii[n++] = 'e';
        } else {
            return false;
        }
    }
    if (!digitSeen || (exponentSeen && !exponentDigit))
        return false;
    double result = 0;
    const auto parsed = std::from_chars(ascii, ascii + n, result);
    if (parsed.ptr != ascii + n)
        return false;
    if (parsed.ec == std::errc::result_out_of_range) {
        // Past the largest double. Earlier versions wrote the largest double itself rounded to 15
        // digits, one unit of the last digit past it: a text no larger than that reads as the
        // largest double. The text a tenth as large tells which it is.
        int exponent = 0;
        if (mantissaEnd >= 0) {
            const char *first = ascii + mantissaEnd + 1;
            if (first < ascii + n && *first == '+')
                ++first; // from_chars takes no plus before an integer
            const auto e = std::from_chars(first, ascii + n, exponent);
            // The smallest int is refused because exponent - 1 below would overflow.
            if (e.ec != std::errc() || exponent == std::numeric_limits<int>::min())
                return false;
        } else {
            mantissaEnd = n;
        }
        // "1.79769313486232E308" scales to exactly LargestWrittenTenth and gives the largest
        // double, while "1.8E308" scales to 1.8e307 and is refused. A text out of range because it
        // is too small fails here as well.
        char tenth[80];
        std::copy(ascii, ascii + mantissaEnd, tenth);
        int m = mantissaEnd;
        tenth[m++] = 'e';
        const auto e = std::to_chars(tenth + m, tenth + sizeof tenth, exponent - 1);
        double scaled = 0;
        const auto again = std::from_chars(tenth, e.ptr, scaled);
        if (again.ec != std::errc() || std::fabs(scaled) < 1 || std::fabs(scaled) > LargestWrittenTenth)
            return false;
        result = std::copysign(std::numeric_limits<double>::max(), scaled);
    } else if (parsed.ec != std::errc() || !std::isfinite(result)) {
        return false;
    }
    *value = result;
    return true;
}

// Takes decimal digits with an optional sign, or 0x with hex digits. Hex covers the full 32 bits,
// so 0xFFFFFFFF gives -1. *value is untouched on failure.
bool parseIniInteger(const QString &text, int *value)
{
    if (text.size() > 2 && text.at(0) == u'0' && (text.at(1) == u'x' || text.at(1) == u'X')) {
        quint64 result = 0;
        for (qsizetype i = 2; i < text.size(); ++i) {
            const int digit = QStringView(text).mid(i, 1).toInt(nullptr, 16);
            const QChar c = text.at(i);
            // toInt gives 0 for a character that is no hex digit, so this test is what tells it
            // from a real "0".
            const bool isHex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
            if (!isHex)
                return false;
            result = result * 16 + quint64(digit);
            // Checked after each digit, so result stays far below 64 bits however long the text
            // is.
            if (result > 0xffffffffULL)
                return false;
        }
        *value = int(quint32(result));
        return true;
    }
    bool ok = false;
    const int result = text.toInt(&ok, 10);
    if (!ok)
        return false;
    // toInt accepts surrounding blanks; the stored text was trimmed already, so only digits count.
    for (const QChar c : text) {
        if (c.isSpace())
            return false;
    }
    *value = result;
    return true;
}

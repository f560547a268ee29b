#include "settings/IniFile.h"

#include <cmath>
#include <cstdlib>

namespace {

QString foldedName(const QString &name)
{
    return name.toCaseFolded();
}

} // namespace

TIniFile::Section *TIniFile::findSection(const QString &name)
{
    const auto it = m_sectionIndex.constFind(foldedName(name));
    return it == m_sectionIndex.constEnd() ? nullptr : &m_sections[it.value()];
}

const TIniFile::Section *TIniFile::findSection(const QString &name) const
{
    const auto it = m_sectionIndex.constFind(foldedName(name));
    return it == m_sectionIndex.constEnd() ? nullptr : &m_sections.at(it.value());
}

TIniFile::Section &TIniFile::addSection(const QString &name)
{
    if (Section *existing = findSection(name))
        return *existing;
    m_sectionIndex.insert(foldedName(name), m_sections.size());
    m_sections.append(Section{name, {}, {}});
    return m_sections.last();
}

void TIniFile::addLine(Section &section, Line line)
{
    if (line.hasValue) {
        const QString key = foldedName(line.name);
        if (!section.index.contains(key))
            section.index.insert(key, section.lines.size());
    }
    section.lines.append(std::move(line));
}

void TIniFile::setText(const QString &text)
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
        const QString line = text.mid(start, end - start).trimmed();
        if (end < n && text.at(end) == u'\r' && end + 1 < n && text.at(end + 1) == u'\n')
            ++end;
        start = end + 1;

        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']') && line.size() >= 2) {
            current = &addSection(line.mid(1, line.size() - 2).trimmed());
            continue;
        }
        if (!current)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) {
            addLine(*current, Line{line, QString(), false});
        } else {
            addLine(*current, Line{line.left(eq).trimmed(), line.mid(eq + 1).trimmed(), true});
            ++m_valueCount;
        }
    }
}

QString TIniFile::text() const
{
    QString out;
    qsizetype size = 0;
    for (const Section &section : m_sections) {
        size += section.name.size() + 6;
        for (const Line &line : section.lines)
            size += line.name.size() + line.value.size() + 3;
    }
    out.reserve(size);
    for (const Section &section : m_sections) {
        out += u'[';
        out += section.name;
        out += u"]\r\n";
        for (const Line &line : section.lines) {
            out += line.name;
            if (line.hasValue) {
                out += u'=';
                out += line.value;
            }
            out += u"\r\n";
        }
        out += u"\r\n";
    }
    return out;
}

QByteArray TIniFile::toFileBytes() const
{
    return QByteArrayLiteral("\xEF\xBB\xBF") + text().toUtf8();
}

bool TIniFile::readValue(const QString &section, const QString &name, QString *value) const
{
    const Section *s = findSection(section);
    if (!s)
        return false;
    const auto it = s->index.constFind(foldedName(name));
    if (it == s->index.constEnd())
        return false;
    *value = s->lines.at(it.value()).value;
    return true;
}

void TIniFile::writeValue(const QString &section, const QString &name, const QString &value)
{
    Section &s = addSection(section);
    const auto it = s.index.constFind(foldedName(name));
    if (it != s.index.constEnd()) {
        s.lines[it.value()].value = value;
        return;
    }
    addLine(s, Line{name, value, true});
    ++m_valueCount;
}

qsizetype TIniFile::valueCount() const
{
    return m_valueCount;
}

QString FormatIniFloat(double value, QChar decimalSeparator)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    if (value == 0)
        return QStringLiteral("0");

    // 15 significant digits, correctly rounded: d.dddddddddddddde±x
    const QString sci = QString::number(value, 'e', 14);
    const qsizetype ePos = sci.indexOf(u'e');
    const bool negative = sci.startsWith(u'-');
    QString digits = sci.mid(negative ? 1 : 0, ePos - (negative ? 1 : 0));
    digits.remove(u'.');
    const int exponent = sci.mid(ePos + 1).toInt();
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);

    QString out;
    if (negative)
        out += u'-';
    const bool fixed = exponent < 15 && std::fabs(value) >= 0.00001;
    if (fixed) {
        if (exponent >= 0) {
            const qsizetype intDigits = exponent + 1;
            if (digits.size() <= intDigits) {
                out += digits;
                out += QString(intDigits - digits.size(), u'0');
            } else {
                out += digits.left(intDigits);
                out += decimalSeparator;
                out += digits.mid(intDigits);
            }
        } else {
            out += u'0';
            out += decimalSeparator;
            out += QString(-exponent - 1, u'0');
            out += digits;
        }
    } else {
        out += digits.left(1);
        if (digits.size() > 1) {
            out += decimalSeparator;
            out += digits.mid(1);
        }
        out += u'E';
        out += QString::number(exponent);
    }
    return out;
}

bool ParseIniFloat(const QString &text, QChar decimalSeparator, double *value)
{
    if (text.isEmpty())
        return false;
    QByteArray ascii;
    ascii.reserve(text.size());
    bool digitSeen = false;
    bool pointSeen = false;
    bool exponentSeen = false;
    bool exponentDigit = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= u'0' && c <= u'9') {
            (exponentSeen ? exponentDigit : digitSeen) = true;
            ascii += char(c.unicode());
        } else if (c == decimalSeparator && !pointSeen && !exponentSeen) {
            pointSeen = true;
            ascii += '.';
        } else if ((c == u'+' || c == u'-')
                   && (i == 0 || (exponentSeen && (text.at(i - 1) == u'e' || text.at(i - 1) == u'E')))) {
            ascii += char(c.unicode());
        } else if ((c == u'e' || c == u'E') && digitSeen && !exponentSeen) {
            exponentSeen = true;
            ascii += 'e';
        } else {
            return false;
        }
    }
    if (!digitSeen || (exponentSeen && !exponentDigit))
        return false;
    char *end = nullptr;
    const double result = std::strtod(ascii.constData(), &end);
    if (end != ascii.constData() + ascii.size() || !std::isfinite(result))
        return false;
    *value = result;
    return true;
}

bool ParseIniInteger(const QString &text, int *value)
{
    if (text.size() > 2 && text.at(0) == u'0' && (text.at(1) == u'x' || text.at(1) == u'X')) {
        quint64 result = 0;
        for (qsizetype i = 2; i < text.size(); ++i) {
            const int digit = QStringView(text).mid(i, 1).toInt(nullptr, 16);
            const QChar c = text.at(i);
            const bool isHex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
            if (!isHex)
                return false;
            result = result * 16 + quint64(digit);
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

// Reading 400,000 lap values from Data.ini: in the program's own number form and in the forms
// other programs write ("1.58e-06", "0.000500"). The goal: the other forms within 1.3 times the
// program's own.

#include "bench/BenchTiming.h"
#include "settings/AppIniClass.h"
#include "settings/IniFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kLaps = 400000;

// A Data.ini of kLaps values, each written by form.
QString writeFile(const QTemporaryDir &dir, const QString &name, QString (*form)(double))
{
    QString text = QStringLiteral("[Main]\r\nLapsCount=%1\r\n").arg(kLaps);
    for (int i = 0; i < kLaps; ++i) {
        const double value = (1370.0 + (i % 977)) / 86400000.0;
        text += QStringLiteral("Lap%1=%2\r\n").arg(i).arg(form(value));
    }
    text += QStringLiteral("\r\n");
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("\xEF\xBB\xBF");
    file.write(text.toUtf8());
    return path;
}

QString ownForm(double v) { return formatIniFloat(v, u'.'); }
QString shortExponent(double v) { return QString::number(v, 'g', 3); }     // 1.59e-05
QString longExponent(double v) { return QString::number(v, 'E', 14); }     // 1.58564814814815E-05
QString fixedForm(double v) { return QString::number(v, 'f', 12); }        // 0.000015856481

// Median of five loads: the file opened by the store and every lap read.
double loadMs(const QString &path)
{
    std::vector<double> times;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        AppIni store;
        store.setDecimalSeparator(u'.');
        store.setIniFileName(path);
        const QList<DateTime> laps = store.readDateTimes(QStringLiteral("Lap"), kLaps, 0);
        times.push_back(elapsedMs(timer));
        if (laps.size() != kLaps || laps.last() <= 0)
            std::printf("  the laps were not read back\n");
    }
    return median(times);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const double own = loadMs(writeFile(dir, QStringLiteral("own.ini"), ownForm));
    std::printf("400,000 laps, the program's own form:   %7.1f ms\n", own);
    const struct { const char *name; QString (*form)(double); } others[] = {
        {"short exponent (1.59e-05)", shortExponent},
        {"long exponent (1.585...E-05)", longExponent},
        {"fixed (0.000015856481)", fixedForm},
    };
    for (const auto &other : others) {
        const double ms = loadMs(writeFile(dir, QString::fromLatin1(other.name).left(5) + QStringLiteral(".ini"), other.form));
        std::printf("400,000 laps, %-28s %7.1f ms (%.2f times; goal 1.3)\n", other.name, ms, ms / own);
    }
    return 0;
}

// Times the language files: listing the shipped ones (the start-up step), loading each over the
// English base, the start-up cost of German over English, and the list built from a folder of
// the largest files that are still read. Prints medians in milliseconds.
//   bench_lang [folder of language files; default: resources/Langs of the source tree]

#include "bench/BenchTiming.h"
#include "common/TextEncoding.h"
#include "i18n/OrvantaLanguages.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int Runs = 51;

double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    times.reserve(size_t(runs));
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(elapsedMs(timer));
    }
    return median(times);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    setAnsiEncoding(QStringConverter::Latin1);
    const QStringList arguments = QCoreApplication::arguments();
    const QString folder = arguments.size() > 1
        ? arguments.at(1)
        : QFileInfo(QStringLiteral(__FILE__)).absolutePath() + u"/../resources/Langs"_s;
    if (!QFileInfo(folder).isDir()) {
        std::fprintf(stderr, "no folder %s\n", qPrintable(folder));
        return 1;
    }

    LanguageCatalog languages(folder, QLocale(QLocale::English));
    std::printf("%lld language files in %s\n", static_cast<long long>(languages.languageList().size()),
                qPrintable(QDir(folder).canonicalPath()));

    const double listMs = medianMs(Runs, [&languages] { languages.buildLanguageList(); });
    std::printf("list of the language files:        %8.3f ms\n", listMs);

    for (const OrvantaLangListItem &item : languages.languageList()) {
        const QString code = item.code;
        const double ms = medianMs(Runs, [&languages, &code] { languages.loadLanguage(code, true); });
        std::printf("load %-6s (%3lld texts):           %8.3f ms\n", qPrintable(code),
                    static_cast<long long>(languages.items().size()), ms);
    }

    // At start-up English reads no file; any other language reads the English file and its own.
    const double englishMs = medianMs(Runs, [&languages] { languages.loadLanguage(u"en"_s, false); });
    const double germanMs = medianMs(Runs, [&languages] { languages.loadLanguage(u"de"_s, false); });
    std::printf("start-up in English:                %8.3f ms\n", englishMs);
    std::printf("start-up in German over English:    %8.3f ms (%.3f ms more; goal: under 10 ms more)\n", germanMs,
                germanMs - englishMs);

    // The worst a Langs folder can cost at start-up: the most files examined, each as large as is
    // still read, and none with a name or identifier, so that every one is read to its end.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    QByteArray line(79, 'x');
    line.append('\n');
    QByteArray junk;
    while (junk.size() + line.size() <= kMaxLanguageFileBytes)
        junk.append(line);
    for (int i = 0; i < kMaxLanguageFiles; ++i) {
        QFile file(dir.filePath(u"j%1.txt"_s.arg(i, 3, 10, QChar(u'0'))));
        if (!file.open(QIODevice::WriteOnly) || file.write(junk) != junk.size()) {
            std::fprintf(stderr, "cannot write the large files\n");
            return 1;
        }
    }
    const double worstMs = medianMs(5, [&dir] { (void)listLanguages(dir.path()); });
    std::printf("list of %d files of %lld bytes:   %8.3f ms\n", kMaxLanguageFiles,
                static_cast<long long>(junk.size()), worstMs);

    // The largest language file still read, all entry lines with every number from 0000 to 9999
    // over and over, loaded as a language.
    QByteArray entries("\xEF\xBB\xBF;;;; x\n");
    for (int number = 0; entries.size() < kMaxLanguageFileBytes - 32; number = (number + 1) % 10000)
        entries.append(QByteArray::number(number).rightJustified(4, '0') + "=Text number " +
                       QByteArray::number(number) + '\n');
    OrvantaLang large;
    const double largeMs = medianMs(5, [&] {
        large.clear();
        large.addLanguageFile(entries);
    });
    std::printf("load a file of %lld bytes (%lld texts): %8.3f ms\n", static_cast<long long>(entries.size()),
                static_cast<long long>(large.items().size()), largeMs);
    return 0;
}

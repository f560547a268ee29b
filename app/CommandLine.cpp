#include "app/CommandLine.h"

bool IsSwitch(const QString &parameter, const QString &name)
{
    if (parameter.size() != name.size() + 1)
        return false;
    const QChar first = parameter.at(0);
    if (first != u'-' && first != u'/')
        return false;
    return QStringView(parameter).mid(1).compare(name, Qt::CaseInsensitive) == 0;
}

TCommandLine ParseCommandLine(const QStringList &arguments)
{
    TCommandLine result;
    for (const QString &parameter : arguments) {
        result.close = result.close || IsSwitch(parameter, QStringLiteral("CLOSE"));
        result.start = result.start || IsSwitch(parameter, QStringLiteral("START"));
        result.stop = result.stop || IsSwitch(parameter, QStringLiteral("STOP"));
        result.reset = result.reset || IsSwitch(parameter, QStringLiteral("RESET"));
        result.uninstall = result.uninstall || IsSwitch(parameter, QStringLiteral("UNINSTALL"));
    }
    return result;
}

#include "app/PortalShortcuts.h"

// Windows has no session bus and no desktop portal: nothing is offered, nothing is bound.

class PortalSession
{
};

PortalShortcuts::PortalShortcuts(Command command, QObject *parent)
    : QObject(parent)
    , m_command(std::move(command))
{
}

PortalShortcuts::~PortalShortcuts() = default;

bool PortalShortcuts::isOffered()
{
    return false;
}

void PortalShortcuts::bind(const GlobalKeys &)
{
}

QString PortalShortcuts::triggerText(QKeyCombination)
{
    return QString();
}

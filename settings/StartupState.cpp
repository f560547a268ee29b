#include "settings/StartupState.h"

#include "common/OrvantaLib.h"
#include "settings/AppIniClass.h"
#include "settings/DataFileLocation.h"

#include <QStandardPaths>

QString userDocumentsFolder()
{
    return joinPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QString());
}

bool openProgramStore(AppIni &store)
{
    // Decided once, before anything is read: the same file for the whole run.
    return store.setDataFile(DataFileLocation::findForProgram());
}

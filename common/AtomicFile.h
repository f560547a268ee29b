#pragma once

#include <QByteArray>
#include <QString>

// Writes bytes to fileName atomically: written beside it, flushed, then renamed over it, so a
// crash, a kill or a full disk leaves either the old file or the whole new one. Every byte must
// reach the disk before the old file is replaced; on failure error names the file and the cause
// ("Cannot save "...": No space left on device").
bool writeFileAtomically(const QString &fileName, const QByteArray &bytes, QString *error);

// Removes what a save to fileName left behind when it was cut short between linking its complete
// temporary file and renaming it over fileName (a kill at that moment): regular files in the same
// folder named fileName, ".", six ASCII letters, last modified more than a minute ago, so that
// another program's save in progress is never touched. Returns how many it removed.
int removeStaleSaveFiles(const QString &fileName);

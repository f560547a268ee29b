#pragma once

#include <QByteArray>
#include <QString>

// Writes bytes to fileName atomically: written beside it, flushed, then renamed over it, so a
// crash, a kill or a full disk leaves either the old file or the whole new one.
bool WriteFileAtomically(const QString &fileName, const QByteArray &bytes, QString *error);

#pragma once

// The shared utilities that need windows, the clipboard or the desktop.

#include <QString>

#include <functional>

class QWidget;

// Asks the desktop to open a file, folder or web address with its default program.
void OpenDocument(const QString &target);
// Tests catch what would be opened instead of starting a program.
void SetOpenDocumentHandler(std::function<void(const QString &)> handler);

// Moves a window in normal state back inside the work area of its screen.
void KeepInWorkArea(QWidget *window);

// Shows a window in front of all others, restoring it when minimised.
void BringWindowToFront(QWidget *window);

// Shows an error message to the user. Tests install a handler of their own instead.
void ShowErrorReport(const QString &message);
void SetErrorReportHandler(std::function<void(const QString &)> handler);

// The nested busy cursor: the first Begin shows it, the last End takes it away.
void BeginBusyCursor();
void EndBusyCursor();
int BusyCursorCount();

// Puts text on the clipboard; false when that failed.
bool CopyTextToClipboard(const QString &text);

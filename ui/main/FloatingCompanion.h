#pragma once

#include <functional>
#include <memory>

class FloatingWindow;
class MessageBar;
class QWidget;
class AppIni;
class StopwatchDeck;
struct OrvantaTheme;

// The floating window beside the main window: it shows the stopwatch the deck shows full size
// (and follows the selection), carries a warning mark while the message bar shows a message, and
// a plain click on it brings the main window forward. digitsChanged runs when its digits take
// another size, closedByUser when the user closes it.
std::unique_ptr<FloatingWindow> makeFloatingWindow(StopwatchDeck *deck, MessageBar *bar, AppIni *store,
                                                   const OrvantaTheme *theme, QWidget *mainWindow,
                                                   std::function<void()> digitsChanged,
                                                   std::function<void()> closedByUser);

#pragma once

#include <QKeyCombination>
#include <QList>
#include <QString>

class LanguageCatalog;

class QAction;
class QIcon;
class QMenu;
class QObject;

// One command of the program as it is defined, once: the action's object name, its caption and
// hint in English with the number of its text in the language files, its image, its key and
// where it stands in the menus. The handler is given beside it in the table of the class that
// runs the command.
struct CommandSpec
{
    const char *name;          // object name, "actStart"
    const char16_t *caption;   // English caption
    const char16_t *hint;      // English hint, empty: the caption
    int text;                  // number of the caption in the language files, -1: none
    int image;                 // image number of :/icons/imgNN.svg, -1: none
    QKeyCombination key;       // the key, Qt::Key_unknown: none
    const char *menu;          // object name of the menu it stands in, nullptr: in no menu
    int group;                 // commands of one menu in different groups are parted by a line
};

// The action of a command, with the object name, captions, image and key of its definition.
QAction *makeCommandAction(const CommandSpec &spec, QObject *parent);

// The action's caption and hint from the language file, where the file has the command's text.
void translateCommand(const LanguageCatalog *languages, QAction *action, const CommandSpec &spec);

// Adds the commands standing in the menu (by its object name), in their order, with a line
// between two groups.
void placeCommands(QMenu *menu, const QList<QAction *> &actions, const CommandSpec *specs, qsizetype count);

// An image of the program, read from its file when first drawn.
QIcon commandImage(int index);

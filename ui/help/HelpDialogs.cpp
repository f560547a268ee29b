/*
 * Builds the two help dialogs and the rows for the shortcut list. A caller goes through showFor,
 * which hands its facts to showDialogOf; that brings forward a dialog already open on the window
 * or constructs a new one. Each constructor lays out its widgets once, from the data passed in and
 * from captions looked up in the language catalog through the dialog itself, so the parent has to
 * be in place first. shortcutRows and keysWithoutActions turn actions and fixed keys into the
 * plain rows that ShortcutsDialog shows.
 */
#include "ui/help/HelpDialogs.h"

#include "common/OrvantaLibGui.h"
#include "common/ProductInfo.h"
#include "i18n/OrvantaForms.h"
#include "i18n/OrvantaLanguages.h"
#include "ui/widgets/SvgIcon.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The text of number in the catalog of the window context lies in (see languagesOf).
QString textOf(const QObject *context, int number, const QString &defaultText)
{
    return catalogText(languagesOf(context), number, defaultText);
}

// A caption as plain text: "&&" is an ampersand, a single "&" marks the access key.
QString withoutAccessKey(const QString &caption)
{
    QString plain;
    plain.reserve(caption.size());
    // For "Save && &Exit" the first "&" of the pair is skipped and the second appended, then the
    // single one is dropped, which gives "Save & Exit". A lone "&" at the very end is dropped too.
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&') {
            if (i + 1 < caption.size() && caption.at(i + 1) == u'&')
                ++i;
            else
                continue;
        }
        plain.append(caption.at(i));
    }
    return plain;
}

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Without a fixed format QLabel guesses from the content, and a text that looks like markup
    // would be shown as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

// The caption of a row, named, with the row's field as its buddy.
QLabel *captionLabel(const QString &text, const char *name, QWidget *buddy, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // Takes back the text selection that plainLabel switches on, which is meant for values and not
    // for captions.
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setBuddy(buddy);
    return label;
}

QDialogButtonBox *closeButtons(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *close = buttons->addButton(textOf(dialog, 8, u"Close"_s), QDialogButtonBox::RejectRole);
    close->setObjectName(u"btnClose"_s);
    close->setDefault(true);
    close->setFocus(Qt::OtherFocusReason); // Enter or Escape closes, Tab reaches the rest
    // The button has the reject role, so a click arrives here as rejected, and reject() also
    // deletes a dialog that has WA_DeleteOnClose.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// The object name is the key of the search, so name must equal the one the Dialog constructor
// sets; otherwise each call would open another dialog. With a null window nothing is searched and
// a new dialog without a parent is made each time.
template <typename Dialog, typename Facts>
Dialog *showDialogOf(QWidget *window, const char *name, const Facts &facts)
{
    auto *dialog = window ? window->findChild<Dialog *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly) : nullptr;
    if (!dialog) {
        // facts are used only here: a dialog that is already open keeps showing the ones it was
        // built with.
        dialog = new Dialog(facts, window);
        // Closing frees the dialog, so the next call builds it afresh, and a returned pointer must
        // not be used after that.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

} // namespace

QList<ShortcutRow> shortcutRows(const QList<QAction *> &actions, const QList<ShortcutRow> &otherKeys)
{
    QList<ShortcutRow> rows;
    for (const QAction *action : actions) {
        // Null entries in the list are allowed and give no row.
        if (!action)
            continue;
        // An action with two shortcuts gives two rows with the same command; an empty sequence is
        // left out, since its key cell would be blank.
        for (const QKeySequence &keys : action->shortcuts()) {
            if (!keys.isEmpty())
                rows.append({keys.toString(QKeySequence::NativeText), withoutAccessKey(action->text())});
        }
    }
    rows.append(otherKeys);
    return rows;
}

// Gives rows in the form shortcutRows takes as otherKeys. The caption of the delete action is
// passed in, so that the list uses the same wording as the action, less its access-key mark.
QList<ShortcutRow> keysWithoutActions(const LanguageCatalog *languages, const QString &deleteCaption)
{
    auto keys = [](Qt::Key key) { return QKeySequence(key).toString(QKeySequence::NativeText); };
    return {{keys(Qt::Key_Delete), withoutAccessKey(deleteCaption)},
            {keys(Qt::Key_Escape), catalogText(languages, 229, u"Leave full screen"_s)},
            {keys(Qt::Key_Space), catalogText(languages, 230, u"Press the button that has the focus"_s)}};
}

AboutDialog::AboutDialog(const AboutFacts &facts, QWidget *parent)
    : QDialog(parent)
{
    // showFor searches for this name; change both together.
    setObjectName(u"dlgAbout"_s);
    const QString title = OrvantaLang::formatText(textOf(this, 221, u"About %1"_s), {productName()});
    setWindowTitle(title);

    auto *layout = new QVBoxLayout(this);
    auto *heading = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setObjectName(u"imgIcon"_s);
    icon->setPixmap(svgFileIcon(u":/icons/lapsmith.svg"_s).pixmap(64, 64));
    heading->addWidget(icon, 0, Qt::AlignTop);
    auto *nameAndVersion = new QVBoxLayout;
    QLabel *name = plainLabel(productName(), this);
    name->setObjectName(u"lblName"_s);
    QFont big = name->font();
    // Relative to the label's own font, so a 10 point font gives a 16 point heading.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    name->setFont(big);
    nameAndVersion->addWidget(name);
    QLabel *version = plainLabel(OrvantaLang::formatText(textOf(this, 223, u"Version %1"_s), {facts.version}), this);
    version->setObjectName(u"lblVersion"_s);
    nameAndVersion->addWidget(version);
    nameAndVersion->addStretch();
    heading->addLayout(nameAndVersion, 1);
    layout->addLayout(heading);

    auto *form = new QFormLayout;
    // The default growth policy depends on the style; this one lets the wrapped labels use the
    // full width of the row.
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    QLabel *licence = plainLabel(facts.licence, this);
    licence->setObjectName(u"lblLicence"_s);
    licence->setWordWrap(true);
    form->addRow(captionLabel(textOf(this, 224, u"Licence:"_s), "lblLicenceCaption", licence, this), licence);
    // An empty path shows as a dash, so the row never looks blank. The separators are changed for
    // display only.
    QLabel *dataFile = plainLabel(facts.dataFile.isEmpty() ? u"\u2014"_s : QDir::toNativeSeparators(facts.dataFile), this);
    dataFile->setObjectName(u"lblDataFile"_s);
    dataFile->setWordWrap(true);
    form->addRow(captionLabel(textOf(this, 225, u"Data file:"_s), "lblDataFileCaption", dataFile, this), dataFile);
    auto *web = new QLabel(this);
    web->setObjectName(u"lblWebSite"_s);
    web->setTextFormat(Qt::RichText);
    // The label is rich text, so the address is escaped before it goes into the markup; the one
    // arg() call fills both places of %1.
    web->setText(u"<a href=\"%1\">%1</a>"_s.arg(facts.webAddress.toHtmlEscaped()));
    web->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The click opens the captured address, not the escaped one from the markup. It is captured by
    // value because facts is only a reference, which may be gone by the time of the click.
    connect(web, &QLabel::linkActivated, this, [address = facts.webAddress] { openDocument(address); });
    form->addRow(captionLabel(textOf(this, 226, u"Web site:"_s), "lblWebSiteCaption", web, this), web);
    layout->addLayout(form);
    layout->addWidget(closeButtons(this));
    setMinimumWidth(420);
}

AboutDialog *AboutDialog::showFor(QWidget *window, const AboutFacts &facts)
{
    return showDialogOf<AboutDialog>(window, "dlgAbout", facts);
}

ShortcutsDialog::ShortcutsDialog(const QList<ShortcutRow> &rows, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"dlgShortcuts"_s);
    setWindowTitle(textOf(this, 222, u"Keyboard Shortcuts"_s));
    auto *layout = new QVBoxLayout(this);
    auto *table = new QTableWidget(int(rows.size()), 2, this);
    table->setObjectName(u"tblShortcuts"_s);
    table->setHorizontalHeaderLabels({textOf(this, 227, u"Key"_s), textOf(this, 228, u"Command"_s)});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    for (int row = 0; row < rows.size(); ++row) {
        table->setItem(row, 0, new QTableWidgetItem(rows.at(row).keys));
        table->setItem(row, 1, new QTableWidgetItem(rows.at(row).command));
    }
    // Has to follow the filling of the table, as the widths come from the cells; the command
    // column then takes up the remaining width.
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table);
    layout->addWidget(closeButtons(this));
    // Sums header, frame and rows so that a short list shows without scrolling. With a header of
    // 30, a frame of 1 and rows of 30, 5 rows need 182 pixels, while 20 rows would need 632 and
    // are held to 480, where the table scrolls.
    int height = table->horizontalHeader()->sizeHint().height() + 2 * table->frameWidth();
    for (int row = 0; row < rows.size(); ++row)
        height += table->rowHeight(row);
    table->setMinimumHeight(std::min(height, 480));
    // Read after the minimum height is set, so that the size hint already takes it into account.
    resize(std::max(380, sizeHint().width()), sizeHint().height());
}

ShortcutsDialog *ShortcutsDialog::showFor(QWidget *window, const QList<ShortcutRow> &rows)
{
    return showDialogOf<ShortcutsDialog>(window, "dlgShortcuts", rows);
}

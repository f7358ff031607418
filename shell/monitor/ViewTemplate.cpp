/*
 * Builds the monitor window's widgets in code and lays them out: the Information grid, four tab
 * pages built in a fixed order, and a row with About and Exit. Each widget's object name equals
 * its member name. All visible text is set in languageChange, which the constructor calls last and
 * changeEvent calls again on a language change. Pages are added with empty tab titles, which
 * languageChange fills by looking up each page's index. List columns are refitted after every
 * header change and on every font change.
 */
#include "shell/monitor/ViewTemplate.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Every text here is looked up in the one "ViewTemplate" translation context, whatever class calls
// it.
QString formText(const char* text)
{
    return QCoreApplication::translate("ViewTemplate", text);
}

// Creates the widget with no parent. It gains one when a layout puts it on a widget.
template <typename T>
T* made(const char* objectName)
{
    auto* widget = new T;
    widget->setObjectName(QString::fromLatin1(objectName));
    return widget;
}

// A field that only shows a value: it looks like text on the window, not
// like a field to type in, and Tab passes it by (a click still selects its
// text for copying).
QLineEdit* valueField(const char* objectName)
{
    auto* field = made<QLineEdit>(objectName);
    field->setReadOnly(true);
    field->setFrame(false);
    field->setFocusPolicy(Qt::ClickFocus);
    // The base colour takes the window colour, so the field blends with the background around it.
    QPalette palette = field->palette();
    palette.setBrush(QPalette::Base, palette.brush(QPalette::Window));
    field->setPalette(palette);
    return field;
}

// A flat list: no room is kept for tree branches, and the focus frame spans the whole row.
QTreeWidget* list(const char* objectName)
{
    auto* view = made<QTreeWidget>(objectName);
    view->setRootIsDecorated(false);
    view->setAllColumnsShowFocus(true);
    return view;
}

// Every column stays in view: the first takes the room the others leave,
// the others are as wide as their titles and texts, and the list is never
// narrower than all the titles.
void fitColumns(QTreeWidget* list)
{
    QHeaderView* header = list->header();
    // With the last section's stretch off, only column 0 takes the spare room.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    // Frame on both sides, plus room for a scroll bar, plus every column's hint. For example, a
    // frame of 1, a scroll bar of 16 and columns of 120, 40 and 60 give a minimum width of 2 + 16
    // + 220 = 238.
    int width = 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < header->count(); ++column)
        width += header->sectionSizeHint(column);
    list->setMinimumWidth(width);
}

// A checkable button, whose toggled signal carries the new state.
QPushButton* toggle(const char* objectName)
{
    auto* button = made<QPushButton>(objectName);
    button->setCheckable(true);
    return button;
}

QWidget* page(const char* objectName)
{
    return made<QWidget>(objectName);
}
} // namespace

// The initializer list makes the widgets that the constructor lays out itself; each page's widgets
// are made by its build method.
ViewTemplate::ViewTemplate(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , grp_Information(made<QGroupBox>("grp_Information"))
    , lblVersion(made<QLabel>("lblVersion"))
    , lblPort(made<QLabel>("lblPort"))
    , lblBuild(made<QLabel>("lblBuild"))
    , txtVersion(valueField("txtVersion"))
    , txtPort(valueField("txtPort"))
    , txtBuild(valueField("txtBuild"))
    , btnExit(made<QPushButton>("btnExit"))
    , btnAbout(made<QPushButton>("btnAbout"))
    , tab(made<QTabWidget>("tab"))
{
    setObjectName(QStringLiteral("ViewTemplate"));
    // A two-column grid: each label in column 0, and its value field in column 1.
    auto* information = new QGridLayout(grp_Information);
    information->addWidget(lblVersion, 0, 0);
    information->addWidget(txtVersion, 0, 1);
    information->addWidget(lblPort, 1, 0);
    information->addWidget(txtPort, 1, 1);
    information->addWidget(lblBuild, 2, 0);
    information->addWidget(txtBuild, 2, 1);

    // The tab order follows these calls: Shortcuts, Options, Connections, Terminals.
    buildShortcutsPage();
    buildOptionsPage();
    buildConnectionsPage();
    buildTerminalsPage();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnAbout);
    buttons->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grp_Information);
    layout->addWidget(tab);
    layout->addLayout(buttons);
    // Runs after every page exists, because it sets the pages' texts and then fits the list
    // columns to the new titles.
    languageChange();
}

// The list takes the spare width to the left of a column of buttons. The status label below stays
// hidden until something else shows it; it shows plain text that can be selected with the mouse.
void ViewTemplate::buildShortcutsPage()
{
    tab_shortcuts = page("tab_shortcuts");
    lvShortcuts = list("lvShortcuts");
    grpShortcuts = made<QGroupBox>("grpShortcuts");
    btnRemoveShortcut = made<QPushButton>("btnRemoveShortcut");
    btnAddShortcut = made<QPushButton>("btnAddShortcut");
    btnStart = made<QPushButton>("btnStart");
    btnDupShortcut = made<QPushButton>("btnDupShortcut");
    btnEditShortcut = made<QPushButton>("btnEditShortcut");
    auto* buttons = new QVBoxLayout(grpShortcuts);
    // Buttons from the top: Start, Add, Edit, Duplicate, Remove.
    for (QPushButton* button : {btnStart, btnAddShortcut, btnEditShortcut, btnDupShortcut, btnRemoveShortcut})
        buttons->addWidget(button);
    buttons->addStretch();
    lblShortcutStatus = made<QLabel>("lblShortcutStatus");
    lblShortcutStatus->setTextFormat(Qt::PlainText);
    lblShortcutStatus->setWordWrap(true);
    lblShortcutStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblShortcutStatus->hide();
    auto* row = new QHBoxLayout;
    row->addWidget(lvShortcuts, 1);
    row->addWidget(grpShortcuts);
    auto* layout = new QVBoxLayout(tab_shortcuts);
    layout->addLayout(row, 1);
    layout->addWidget(lblShortcutStatus);
    // The title is left empty here and set by languageChange.
    tab->addTab(tab_shortcuts, QString());
}

// Three groups stacked from the top: logging, files and directories, and font.
void ViewTemplate::buildOptionsPage()
{
    tab_options = page("tab_options");
    grpLog = made<QGroupBox>("grpLog");
    txtLogFile = made<QLineEdit>("txtLogFile");
    btnLoadLog = made<QPushButton>("btnLoadLog");
    btnLogStop = made<QPushButton>("btnLogStop");
    btnLogPause = toggle("btnLogPause");
    btnLogRecord = toggle("btnLogRecord");
    btnLogStart = made<QPushButton>("btnLogStart");
    pbLog = made<QProgressBar>("pbLog");
    lblLog = made<QLabel>("lblLog");
    btnSaveLog = made<QPushButton>("btnSaveLog");
    // The buttons take their icons from the current style.
    btnLogStop->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    btnLogPause->setIcon(style()->standardIcon(QStyle::SP_MediaPause));
    btnLogRecord->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
    btnLogStart->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    // Row 0 holds the label, the file field across columns 1 to 4, then Load and Save. Row 1 puts
    // Start, Pause, Stop and Record under the field, and the progress bar under Load and Save.
    auto* log = new QGridLayout(grpLog);
    log->addWidget(lblLog, 0, 0);
    log->addWidget(txtLogFile, 0, 1, 1, 4);
    log->addWidget(btnLoadLog, 0, 5);
    log->addWidget(btnSaveLog, 0, 6);
    log->addWidget(btnLogStart, 1, 1);
    log->addWidget(btnLogPause, 1, 2);
    log->addWidget(btnLogStop, 1, 3);
    log->addWidget(btnLogRecord, 1, 4);
    log->addWidget(pbLog, 1, 5, 1, 2);

    grpDirectories = made<QGroupBox>("grpDirectories");
    lblPathImages = made<QLabel>("lblPathImages");
    txtPathImages = made<QLineEdit>("txtPathImages");
    btnPathImageBrowse = made<QPushButton>("btnPathImageBrowse");
    lblPathIcon = made<QLabel>("lblPathIcon");
    txtPathIcon = made<QLineEdit>("txtPathIcon");
    btnPathIconBrowse = made<QPushButton>("btnPathIconBrowse");
    auto* directories = new QGridLayout(grpDirectories);
    directories->addWidget(lblPathImages, 0, 0);
    directories->addWidget(txtPathImages, 0, 1);
    directories->addWidget(btnPathImageBrowse, 0, 2);
    directories->addWidget(lblPathIcon, 1, 0);
    directories->addWidget(txtPathIcon, 1, 1);
    directories->addWidget(btnPathIconBrowse, 1, 2);

    grpFont = made<QGroupBox>("grpFont");
    lblFont = made<QLabel>("lblFont");
    txtFont = valueField("txtFont");
    btnFontChoice = made<QPushButton>("btnFontChoice");
    btnFontReset = made<QPushButton>("btnFontReset");
    auto* font = new QHBoxLayout(grpFont);
    font->addWidget(lblFont);
    font->addWidget(txtFont, 1);
    font->addWidget(btnFontChoice);
    font->addWidget(btnFontReset);

    auto* layout = new QVBoxLayout(tab_options);
    layout->addWidget(grpLog);
    layout->addWidget(grpDirectories);
    layout->addWidget(grpFont);
    // The stretch keeps the groups at the top of the page.
    layout->addStretch();
    tab->addTab(tab_options, QString());
}

// The list takes the spare width; to its right, the Debug and Connections groups stack at the top.
void ViewTemplate::buildConnectionsPage()
{
    tab_connections = page("tab_connections");
    lvConnections = list("lvConnections");
    gbDebug = made<QGroupBox>("gbDebug");
    btnConsole = made<QPushButton>("btnConsole");
    check_ignoreSettings = made<QCheckBox>("check_ignoreSettings");
    btnRemove = made<QPushButton>("btnRemove");
    auto* debug = new QVBoxLayout(gbDebug);
    debug->addWidget(btnConsole);
    debug->addWidget(check_ignoreSettings);
    debug->addWidget(btnRemove);
    grpConnection = made<QGroupBox>("grpConnection");
    btnTerminateConnec = made<QPushButton>("btnTerminateConnec");
    btnSwitchConnec = made<QPushButton>("btnSwitchConnec");
    auto* connection = new QVBoxLayout(grpConnection);
    connection->addWidget(btnTerminateConnec);
    connection->addWidget(btnSwitchConnec);
    auto* side = new QVBoxLayout;
    side->addWidget(gbDebug);
    side->addWidget(grpConnection);
    side->addStretch();
    auto* layout = new QHBoxLayout(tab_connections);
    layout->addWidget(lvConnections, 1);
    layout->addLayout(side);
    tab->addTab(tab_connections, QString());
}

// The terminal list stretches beside a group with the Show/Hide and Terminate buttons.
void ViewTemplate::buildTerminalsPage()
{
    tab_terminals = page("tab_terminals");
    grpTerminals = made<QGroupBox>("grpTerminals");
    btnShowHide = made<QPushButton>("btnShowHide");
    btnTerminateTerminal = made<QPushButton>("btnTerminateTerminal");
    lvTerminals = list("lvTerminals");
    auto* buttons = new QVBoxLayout(grpTerminals);
    buttons->addWidget(btnShowHide);
    buttons->addWidget(btnTerminateTerminal);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(tab_terminals);
    layout->addWidget(lvTerminals, 1);
    layout->addWidget(grpTerminals);
    tab->addTab(tab_terminals, QString());
}

// Tab titles are set through each page's index, so they land on the right tab whatever order the
// tabs are in.
void ViewTemplate::languageChange()
{
    setWindowTitle(formText("Tarvel Corvane Desktop Client"));
    grp_Information->setTitle(formText("Information"));
    lblVersion->setText(formText("Version:"));
    lblPort->setText(formText("Port:"));
    lblBuild->setText(formText("Build:"));
    btnExit->setText(formText("E&xit"));
    btnAbout->setText(formText("&About"));

    tab->setTabText(tab->indexOf(tab_shortcuts), formText("Shortcuts"));
    lvShortcuts->setHeaderLabels({formText("Name"), formText("Type")});
    grpShortcuts->setTitle(formText("Shortcuts"));
    btnRemoveShortcut->setText(formText("&Remove"));
    btnAddShortcut->setText(formText("&Add New"));
    btnStart->setText(formText("&Start It !"));
    btnDupShortcut->setText(formText("&Duplicate"));
    btnEditShortcut->setText(formText("&Edit"));

    tab->setTabText(tab->indexOf(tab_options), formText("Options"));
    grpLog->setTitle(formText("Logging"));
    btnLoadLog->setText(formText("&Load..."));
    lblLog->setText(formText("Log File:"));
    btnSaveLog->setText(formText("&Save..."));
    grpDirectories->setTitle(formText("Files and Directories"));
    lblPathImages->setText(formText("Images:"));
    btnPathImageBrowse->setText(formText("&Browse..."));
    lblPathIcon->setText(formText("Icon:"));
    btnPathIconBrowse->setText(formText("B&rowse..."));
    grpFont->setTitle(formText("Font"));
    lblFont->setText(formText("Font:"));
    btnFontChoice->setText(formText("&Choose"));
    btnFontReset->setText(formText("&Reset"));

    tab->setTabText(tab->indexOf(tab_connections), formText("Connections"));
    lvConnections->setHeaderLabels({formText("Name"), formText("Id"), formText("Type"), formText("Date")});
    gbDebug->setTitle(formText("Debug"));
    btnConsole->setText(formText("&Console"));
    check_ignoreSettings->setText(formText("ignore Settings"));
    check_ignoreSettings->setToolTip(formText("if checked,saved table and window settings are ignored"));
    btnRemove->setText(formText("Remove Settings"));
    grpConnection->setTitle(formText("Connections"));
    btnTerminateConnec->setText(formText("&Terminate"));
    btnSwitchConnec->setText(formText("&Switch To"));

    tab->setTabText(tab->indexOf(tab_terminals), formText("Terminals"));
    grpTerminals->setTitle(formText("Terminals"));
    btnShowHide->setText(formText("&Show / Hide"));
    btnTerminateTerminal->setText(formText("&Terminate"));
    lvTerminals->setHeaderLabels({formText("Name"), formText("Id"), formText("Date")});
    // Setting header labels changes the column count and the titles' widths, so fitting comes
    // after it.
    for (QTreeWidget* list : {lvShortcuts, lvConnections, lvTerminals})
        fitColumns(list);
}

// A font change resizes titles and texts, so the columns are fitted again; the base class still
// receives every event.
void ViewTemplate::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        languageChange();
    else if (event->type() == QEvent::FontChange)
        for (QTreeWidget* list : {lvShortcuts, lvConnections, lvTerminals})
            fitColumns(list);
    QWidget::changeEvent(event);
}

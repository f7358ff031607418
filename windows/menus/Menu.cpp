/*
 * Builds and runs a ZRE menu in one of four forms chosen by style(). A "dialog" menu becomes a
 * modal FMainWindow whose button row is the node's widget, so its actions' buttons land there. A
 * "popup" menu becomes a QMenu opened at the cursor. A "winmsg" menu becomes an FMessageWindow
 * built a turn later from its first visible actions. Any other style claims the window's ring-menu
 * frame. MenuAction::createButton files each action under its mnemonic through placeChild, and
 * forgetAction removes it again. The event filter watches the menu window, the pop-up and a parent
 * still to be shown: it routes keys to the event queue and turns a title-bar close into the
 * "close" action.
 */
#include "windows/menus/Menu.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "core/images/ImageLoader.h"
#include "core/look/ColorSpec.h"
#include "core/look/NodeLook.h"
#include "core/look/SizeKeywords.h"
#include "core/protocol/Names.h"
#include "core/tree/ActionNode.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "windows/actions/ActionFrame.h"
#include "windows/layouts/FGridLayout.h"
#include "windows/main/FMainWindow.h"
#include "windows/menus/FMessageWindow.h"
#include "windows/menus/MenuAction.h"

namespace {
// Pixel sizes of the menu window: the column margin, the head grid's margin and spacing, the fixed
// gap above the buttons, and the spacing between buttons.
constexpr int menuWindowMargin = 8;
constexpr int headMargin = 2;
constexpr int headSpacing = 20;
constexpr int gapHeight = 14;
constexpr int buttonSpacing = 8;
// A box offers three buttons at most.
constexpr int maxBoxButtons = 3;

// Pairs an answer word, compared with an action's upper-cased "name", with the standard button it
// becomes.
struct BoxButton
{
    QString name;
    QMessageBox::StandardButton button;
};
// The box's answers by code (1 to 7), as the ZRE names them.
const BoxButton boxButtons[] = {
    {QStringLiteral("OK"), QMessageBox::Ok},         {QStringLiteral("CANCEL"), QMessageBox::Cancel},
    {QStringLiteral("YES"), QMessageBox::Yes},       {QStringLiteral("NO"), QMessageBox::No},
    {QStringLiteral("ABORT"), QMessageBox::Abort},   {QStringLiteral("RETRY"), QMessageBox::Retry},
    {QStringLiteral("IGNORE"), QMessageBox::Ignore},
};

// The match is exact and case-sensitive, so callers upper-case first. An unknown name gives
// NoButton, which winMessage skips.
QMessageBox::StandardButton standardButtonOf(const QString& name)
{
    for (const BoxButton& entry : boxButtons)
        if (entry.name == name)
            return entry.button;
    return QMessageBox::NoButton;
}

// Maps a finished box's result back to the word that a child action's name must equal. Cancel is
// left to the final return, which gives the same word. Any other result missing from the table
// also comes out as "CANCEL". A title-bar close (-2) gives "CLOSE".
QString answerName(int result)
{
    if (result == FMessageWindow::closedResult)
        return QStringLiteral("CLOSE");
    for (const BoxButton& entry : boxButtons)
        if (result == entry.button && entry.button != QMessageBox::Cancel)
            return entry.name;
    return QStringLiteral("CANCEL");
}

// The comparison ignores case, so "warning" and "Exclamation" both give Warning. Any other word,
// such as a file name, gives NoIcon, and winMessage then tries it as a picture.
QMessageBox::Icon boxIconOf(const QString& image)
{
    const QString word = image.toUpper();
    if (word == QLatin1String("INFORMATION"))
        return QMessageBox::Information;
    if (word == QLatin1String("WARNING") || word == QLatin1String("EXCLAMATION"))
        return QMessageBox::Warning;
    if (word == QLatin1String("CRITICAL"))
        return QMessageBox::Critical;
    return QMessageBox::NoIcon;
}

// The window whose style words size the ring buttons: a container's MDI children take the root's.
const Node* styleSourceOf(const Node* window)
{
    View* view = window->view();
    // Without a root node, even a container's window uses its own style.
    return view->uiType() == UiType::Container && view->rootNode() ? view->rootNode() : window;
}
} // namespace

// Only the first "&" counts. For example, "Sa&ve" gives "v", "Save" gives "S" and "A&&B" gives
// "&". "Save&" gives an empty string, because mid() past the end is empty.
QString menuMnemonic(const QString& text)
{
    const qsizetype mark = text.indexOf(QLatin1Char('&'));
    if (mark < 0)
        return text.left(1);
    return text.mid(mark + 1, 1);
}

Menu::Menu(Node* parent, const AttributeMap& attributes, View* view)
    : QObject(nullptr)
    , Node(parent, attributes, view)
{
    // style() reads the first word of "style"; this gives it the default word to fall back on.
    setAttribute(attrs::style, values::defaultStyle, false);
}

// Each handle is a QPointer, so a widget already destroyed elsewhere is skipped. Signals are
// disconnected and filters removed before any hide(). Hiding the pop-up would otherwise emit
// aboutToHide and queue a "close" from this half-destroyed Menu.
Menu::~Menu()
{
    if (m_MessageBox) {
        // The box ends without an answer: nothing is triggered.
        m_MessageBox->disconnect(this);
        m_MessageBox->hide();
        m_MessageBox->deleteLater();
    }
    if (m_Popup) {
        m_Popup->disconnect(this);
        m_Popup->removeEventFilter(this);
        // The pop-up was made this node's widget in buildPopup, so it is only hidden here.
        m_Popup->hide();
    }
    if (m_WaitingFor)
        m_WaitingFor->removeEventFilter(this);
    if (m_MenuWindow) {
        m_MenuWindow->removeEventFilter(this);
        // The node base deletes its widget: the whole menu window goes.
        setWidget(m_MenuWindow);
    }
    // The frame can outlive this Menu, so it is told that this owner is gone.
    if (m_Frame)
        m_Frame->releaseOwner(this);
    // When the tree is emptied there is no current window left to activate.
    if (view()->isTreeEmpty())
        return;
    // Activation waits a turn until the removal is over. The View is both the timer's context and
    // held in a QPointer, so a View destroyed meanwhile gets no call.
    QTimer::singleShot(0, view(), [view = QPointer<View>(view())] {
        if (view)
            view->activateCurrentWindow();
    });
}

int Menu::kind() const
{
    return NodeKind::Menu;
}

QString Menu::style() const
{
    // A "type" attribute wins whenever it is present. Otherwise "popup bold" and " popup" both
    // give "popup", since empty sections are skipped.
    if (hasAttribute(attrs::type))
        return attribute(attrs::type);
    return attribute(attrs::style).section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
}

bool Menu::isRingMenu() const
{
    const QString shown = style();
    // Any word other than the three named styles counts as a ring menu, including an empty or
    // unknown one.
    return shown != values::dialog && shown != values::popup && shown != values::winmsg;
}

// Building

void Menu::createWidget()
{
    // Only the dialog and pop-up forms own a widget. The message box is deferred a turn, and only
    // when "active" is "1". A ring menu with a frame routes "active" through attributeChanged so
    // that it can claim the frame. The final text call sets the window or frame title.
    const QString shown = style();
    if (shown == values::dialog) {
        buildMenuWindow();
    } else if (shown == values::popup) {
        buildPopup();
    } else {
        markNoWidget();
        if (shown == values::winmsg) {
            if (attribute(attrs::active) == values::one)
                QTimer::singleShot(0, this, &Menu::winMessage);
        } else if (ringMenuOf(this)) {
            applyAttribute(attrs::active);
        }
    }
    applyAttribute(attrs::text);
}

// Layout: a vertical column holds a head (image label, comment and a stretching spacer in a 1x3
// grid), a fixed gap, and a bottom holder for a fixed-size button row. The row becomes the node's
// widget. MenuAction::createButton adds dialog buttons to the layout of owner->widget(), which is
// this row.
void Menu::buildMenuWindow()
{
    const QString name = widgetName();
    QWidget* parentWidget = parent() ? parent()->widget() : nullptr;
    m_MenuWindow =
        new FMainWindow(parentWidget, name + QStringLiteral("_MenuWindow"), this, view(),
                        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    // An application-modal window blocks input to every other window until it is hidden.
    m_MenuWindow->setWindowModality(Qt::ApplicationModal);
    // The parent's title is only a start: the later "text" call replaces it.
    if (parentWidget)
        m_MenuWindow->setWindowTitle(parentWidget->windowTitle());
    // The filter handles keys, recentres on show and resize, and turns close requests into the
    // "close" action.
    m_MenuWindow->installEventFilter(this);

    auto* column = new QWidget(m_MenuWindow);
    column->setObjectName(name + QStringLiteral("_MenuWindowVBox"));
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(menuWindowMargin, menuWindowMargin, menuWindowMargin, menuWindowMargin);
    columnLayout->setAlignment(Qt::AlignCenter);

    auto* head = new QWidget(column);
    head->setObjectName(name + QStringLiteral("_MenuWindowWidgetLayout"));
    auto* headGrid =
        new FGridLayout(head, name + QStringLiteral("_MenuWindowGrid"), this, 1, 3, headMargin, headSpacing);
    m_ImageLabel = new QLabel(head);
    m_ImageLabel->setObjectName(name + QStringLiteral("_MenuWindowImageLabel"));
    headGrid->addWidget(m_ImageLabel, 0, 0, Qt::AlignHCenter);
    auto* comment = new QLabel(attribute(attrs::comment), head);
    comment->setObjectName(name + QStringLiteral("_MenuWindowCommentLabel"));
    comment->setTextFormat(Qt::PlainText);
    headGrid->addWidget(comment, 0, 1);
    // The expanding spacer keeps the image and comment at the left of the head.
    headGrid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    columnLayout->addWidget(head);

    auto* gap = new QWidget(column);
    gap->setObjectName(name + QStringLiteral("_MenuWindowButtonLayoutWidget"));
    gap->setFixedHeight(gapHeight);
    columnLayout->addWidget(gap);

    auto* bottom = new QWidget(column);
    bottom->setObjectName(name + QStringLiteral("_MenuWindowbottomHBox"));
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QWidget(bottom);
    row->setObjectName(name + QStringLiteral("_MenuWindowButtonLayoutHBox"));
    row->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(buttonSpacing);
    bottomLayout->addWidget(row);
    columnLayout->addWidget(bottom);
    m_MenuWindow->setCentralWidget(column);
    // From here on the node's widget is the row, not the window; the destructor swaps in the
    // window before deletion.
    setWidget(row);
    if (hasAttribute(attrs::image))
        view()->loadImage(this, attribute(attrs::image), true, true, false, false);
    // Unless "active" is "0", this schedules the window to be shown through attributeChanged.
    applyAttribute(attrs::active);
}

// The QMenu's parent is the root's widget, not the Menu's parent. It opens a turn later when there
// is nothing to wait for: no parent widget, a visible parent, or a parent that is not a window and
// whose window has no form. Otherwise the parent's first Show event, caught in eventFilter, opens
// it.
void Menu::buildPopup()
{
    Node* root = view()->rootNode();
    m_Popup = new QMenu(root ? root->widget() : nullptr);
    m_Popup->setObjectName(widgetName());
    setWidget(m_Popup);
    m_Popup->installEventFilter(this);
    // Every hide of the pop-up leads to a "close" unless an entry was chosen first.
    connect(m_Popup, &QMenu::aboutToHide, this, &Menu::aboutToHide);
    QWidget* parentWidget = parent() ? parent()->widget() : nullptr;
    const Node* window = windowNode();
    const bool hasForm = window && ActionNode::formOfWindow(window);
    if (!parentWidget || parentWidget->isVisible() || (!hasForm && !parentWidget->isWindow())) {
        QTimer::singleShot(0, this, &Menu::execMenu);
    } else {
        m_WaitingFor = parentWidget;
        parentWidget->installEventFilter(this);
    }
}

// Attributes and look

void Menu::attributeChanged(const QString& name, const QString& value)
{
    const QString shown = style();
    // Message boxes and pop-ups take no attribute changes once built.
    if (shown == values::winmsg || shown == values::popup)
        return;
    if (shown != values::dialog) {
        ringAttributeChanged(name, value);
        return;
    }
    if (!m_MenuWindow)
        return;
    if (name == attrs::text) {
        m_MenuWindow->setWindowTitle(value);
    } else if (name == attrs::active && value == values::zero) {
        view()->cancelShowWindow(m_MenuWindow);
        m_MenuWindow->hide();
        QTimer::singleShot(0, view(), [view = QPointer<View>(view())] {
            if (view)
                view->activateCurrentWindow();
        });
    } else if (name == attrs::active) {
        view()->scheduleShowWindow(m_MenuWindow);
    }
}

// Text changes the frame title only while this Menu is active and owns the frame. Setting "active"
// to "1" claims the frame and sizes its buttons from the style source's keywords, so the MDI
// children of a container share the root's sizes.
void Menu::ringAttributeChanged(const QString& name, const QString& value)
{
    ActionFrame* frame = ringMenuOf(this);
    if (!frame)
        return;
    if (name == attrs::text && attribute(attrs::active) == values::one && frame->owner() == this) {
        frame->setTitle(value);
    } else if (name == attrs::active && value == values::one) {
        const Node* source = styleSourceOf(windowNode());
        frame->setOwner(this, attribute(attrs::text));
        m_Frame = frame;
        frame->setButtonSpace(buttonSpaceFromKeyword(source->styleAttribute(styleAttrs::ringMenuButtonSpace)));
        frame->setMinimumButtonWidth(buttonSizeFromKeyword(source->styleAttribute(styleAttrs::ringMenuButtonSize)));
        // Coming back to life: the actions show their attributes in their views again.
        if (attribute(attrs::active) == values::zero)
            for (Node* child : children())
                child->endUpdate();
    }
}

// Without a menu window, the node base handles the image. A background goes to both the window and
// the button row. A foreground image fills the head label, which is fixed to the pixmap's size.
void Menu::setImage(const QPixmap& pixmap, const QString& name, bool background)
{
    if (!m_MenuWindow) {
        Node::setImage(pixmap, name, background);
        return;
    }
    if (background) {
        applyBackgroundPixmapTo(m_MenuWindow, pixmap, false);
        if (QWidget* row = widget())
            applyBackgroundPixmapTo(row, pixmap, false);
    } else if (m_ImageLabel) {
        m_ImageLabel->setPixmap(pixmap);
        m_ImageLabel->setFixedSize(pixmap.size());
    }
}

void Menu::setColors(const ColorSpec& text, const ColorSpec& background)
{
    // The palette is set on the whole window, so the head labels and the gap follow it; only valid
    // colours replace the current ones.
    if (m_MenuWindow) {
        QPalette palette = m_MenuWindow->palette();
        if (background.isValid())
            palette.setColor(QPalette::Window, background.color());
        if (text.isValid())
            palette.setColor(QPalette::WindowText, text.color());
        m_MenuWindow->setPalette(palette);
    }
    Node::setColors(text, background);
}

void Menu::applyFontAndBackground()
{
    if (m_MenuWindow)
        applyFontAndBackgroundTo(m_MenuWindow);
    else
        Node::applyFontAndBackground();
}

// Runs once the children's buttons are in the row, so the window fits them. The resize that
// follows recentres the window through the event filter.
void Menu::widgetsCreated()
{
    if (m_MenuWindow)
        m_MenuWindow->adjustSize();
}

// Mnemonics and keys

void Menu::placeChild(Node* child)
{
    if (child->kind() != NodeKind::MenuAction)
        return;
    const QString text =
        child->hasAttribute(attrs::text) ? child->attribute(attrs::text) : child->attribute(attrs::name);
    const QString key = menuMnemonic(text).toUpper();
    if (key.isEmpty() || key == QLatin1String(" "))
        return;
    auto* action = static_cast<ActionNode*>(child);
    QList<ActionNode*>& filed = m_Mnemonics[key];
    if (!filed.contains(action))
        filed.append(action);
}

void Menu::forgetAction(ActionNode* action)
{
    for (auto it = m_Mnemonics.begin(); it != m_Mnemonics.end();) {
        it->removeAll(action);
        // Empty lists are erased, so a key whose actions have all gone yields an empty list in
        // handleMnemonic.
        it = it->isEmpty() ? m_Mnemonics.erase(it) : std::next(it);
    }
}

// A key held by one action triggers it at once. A key held by several moves the focus to the next
// one with a widget after the focused one, wrapping round. With three filed and the second
// focused, the third gets the focus. With none focused, focused stays -1 and the first gets it. An
// unknown key gives an empty list and nothing happens.
void Menu::handleMnemonic(const QString& text)
{
    if (text.isEmpty())
        return;
    const QList<ActionNode*> filed = m_Mnemonics.value(text.toUpper());
    if (filed.size() == 1) {
        view()->actionRegistry().triggerAction(QString(), filed.first());
        return;
    }
    qsizetype focused = -1;
    for (qsizetype index = 0; index < filed.size(); ++index)
        if (filed.at(index)->hasWidget() && filed.at(index)->widget()->hasFocus())
            focused = index;
    // Each of them is looked at once at most.
    for (qsizetype step = 1; step <= filed.size(); ++step) {
        ActionNode* next = filed.at((focused + step) % filed.size());
        if (next->hasWidget()) {
            next->setFocus();
            return;
        }
    }
}

// A ring menu lets its frame move the focus and return whether the key was used. Without a frame,
// and in a dialog, the key always counts as used.
bool Menu::focusPreviousAction(MenuAction* from)
{
    if (style() != values::dialog) {
        ActionFrame* frame = ringMenuOf(this);
        return frame ? frame->focusPrevious(from) : true;
    }
    focusSibling(from, -1);
    return true;
}

bool Menu::focusNextAction(MenuAction* from)
{
    if (style() != values::dialog) {
        ActionFrame* frame = ringMenuOf(this);
        return frame ? frame->focusNext(from) : true;
    }
    focusSibling(from, 1);
    return true;
}

// The wrap keeps negative steps in range. With 4 children, from at index 0 and step -1, ((0 - 1) %
// 4 + 4) % 4 = 3, the last child. Hidden children and children without a widget are passed over.
// With no children the loop does not run.
void Menu::focusSibling(const Node* from, int step)
{
    const QList<Node*>& all = children();
    const qsizetype count = all.size();
    const qsizetype start = all.indexOf(from);
    // Each child is looked at once at most, wrapping around.
    for (qsizetype steps = 1; steps <= count; ++steps) {
        Node* candidate = all.at(((start + step * steps) % count + count) % count);
        if (candidate->attribute(attrs::hidden) != values::one && candidate->hasWidget()) {
            candidate->widget()->setFocus(step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return;
        }
    }
}

// Pop-up menu

void Menu::execMenu()
{
    // The pop-up opens at the cursor without a loop of its own; aboutToHide reports how it ended.
    if (m_Popup)
        m_Popup->popup(QCursor::pos());
}

void Menu::aboutToHide()
{
    // The chosen item's own slot runs after the pop-up started hiding: it goes first.
    QTimer::singleShot(0, this, &Menu::sendInterruptKey);
}

// Sends at most one "close" per Menu. MenuAction::perform calls setChoiceMade when an entry is
// picked, so only a pop-up dismissed without a choice sends one.
void Menu::sendInterruptKey()
{
    if (m_ChoiceMade)
        return;
    m_ChoiceMade = true;
    view()->eventQueue().triggerAction(keyWords::close);
}

// Message box

void Menu::winMessage()
{
    if (children().isEmpty() || m_MessageBox)
        return;
    QWidget* parentWidget = parent() ? parent()->widget() : nullptr;
    auto* box = new FMessageWindow(view(), parentWidget);
    box->setObjectName(widgetName() + QStringLiteral("_MessageWindow"));
    // Only an unset (null) text falls back to the parent's title; an empty text gives an empty
    // title.
    box->setWindowTitle(attribute(attrs::text).isNull() && parentWidget ? parentWidget->windowTitle()
                                                                        : attribute(attrs::text));
    box->setText(attribute(attrs::comment));
    const QMessageBox::Icon icon = boxIconOf(attribute(attrs::image));
    if (icon != QMessageBox::NoIcon) {
        box->setIcon(icon);
    } else if (const QPixmap picture = ImageLoader::localPicture(attribute(attrs::image)); !picture.isNull()) {
        box->setIconPixmap(picture);
    }
    int places = 0;
    Node* focus = view()->focusNode();
    for (Node* child : children()) {
        if (places == maxBoxButtons)
            break;
        if (child->kind() != NodeKind::MenuAction || child->attribute(attrs::hidden) == values::one)
            continue;
        ++places;
        const QMessageBox::StandardButton standard = standardButtonOf(child->attribute(attrs::name).toUpper());
        if (standard == QMessageBox::NoButton || box->button(standard))
            continue;
        QAbstractButton* added = box->addButton(standard);
        if (child == focus)
            box->setDefaultButton(static_cast<QPushButton*>(added));
    }
    m_MessageBox = box;
    connect(box, &QDialog::finished, this, &Menu::messageAnswered);
    // Opened without a loop of its own: the ZRE may remove the Menu while it is up.
    box->open();
}

// The box is disconnected and let go before anything is triggered, so a second finished signal
// cannot answer twice. The child whose upper-cased name equals the answer is triggered; "Yes"
// triggers a child named "yes". When no child matches, nothing happens.
void Menu::messageAnswered(int result)
{
    if (m_MessageBox) {
        m_MessageBox->disconnect(this);
        m_MessageBox->deleteLater();
        m_MessageBox = nullptr;
    }
    const QString name = answerName(result);
    for (Node* child : children()) {
        if (child->attribute(attrs::name).toUpper() == name) {
            view()->actionRegistry().triggerAction(QString(), child);
            return;
        }
    }
}

// Events

bool Menu::eventFilter(QObject* watched, QEvent* event)
{
    // The wait is one-shot: the filter is removed at the first show, and the pop-up opens a turn
    // later.
    if (watched == m_WaitingFor && event->type() == QEvent::Show) {
        m_WaitingFor->removeEventFilter(this);
        m_WaitingFor = nullptr;
        QTimer::singleShot(0, this, &Menu::execMenu);
        return false;
    }
    if (watched == m_Popup && event->type() == QEvent::KeyPress)
        return view()->eventQueue().handleKeyPress(static_cast<QKeyEvent*>(event));
    if (watched != m_MenuWindow)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // A lone Alt is swallowed even when the queue does not use it.
        return view()->eventQueue().handleKeyPress(key) || key->key() == Qt::Key_Alt;
    }
    case QEvent::Resize:
    case QEvent::Show:
        // Every resize while visible recentres, so the window stays centred as buttons are added.
        if (m_MenuWindow->isVisible())
            centreMenuWindow();
        return false;
    case QEvent::Close:
        // The ZRE decides whether the menu goes.
        event->ignore();
        view()->actionRegistry().triggerAction(keyWords::close, nullptr);
        return true;
    default:
        return false;
    }
}

// Takes the parent's icon and image name when it has an icon. It then centres on the available
// area of the current window's screen, or of the primary screen. With an area of 0,0,1920x1040 and
// a 400x200 window, the window moves to (760, 420).
void Menu::centreMenuWindow()
{
    QWidget* parentWidget = parent() ? parent()->widget() : nullptr;
    if (parentWidget && !parentWidget->windowIcon().isNull()) {
        m_MenuWindow->setWindowIcon(parentWidget->windowIcon());
        if (auto* parentWindow = qobject_cast<FMainWindow*>(parentWidget))
            m_MenuWindow->setImageName(parentWindow->imageName());
    }
    const Node* current = view()->currentWindow();
    const QWidget* reference = current && current->hasWidget() ? current->widget() : nullptr;
    QScreen* screen = reference ? reference->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    m_MenuWindow->move(area.left() + (area.width() - m_MenuWindow->width()) / 2,
                       area.top() + (area.height() - m_MenuWindow->height()) / 2);
}

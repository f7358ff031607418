/*
 * Builds a window's status bar from its "statusBarType" style and shows messages on its panels.
 * The type picks one row of a layout table: which panels exist, whether they stand stacked in one
 * holder widget, which panel takes errors and comments, and their order in the bar; unknown types
 * get the default row. An "OVR" panel is always added last as a permanent widget at the right end.
 * setMessage, setError and setComment then write to the panels the layout chose.
 */
#include "windows/main/StatusBar.h"

#include <QStatusBar>
#include <QVBoxLayout>

#include "core/look/ColorSpec.h"
#include "core/look/PlainToolTip.h"
#include "core/protocol/Names.h"
#include "core/tree/Node.h"
#include "core/tree/View.h"
#include "windows/main/FMainWindow.h"

namespace {
// Message panels share the room; "OVR" keeps its own width at the right end.
constexpr int panelStretch = 10;

// These values are also the keys of the panel hash in buildPanels, where -1 finds no panel.
enum Panel { Info, Error, Comment };

struct Layout
{
    QString type;
    // Panels in creation order; stacked ones stand one above the other.
    QList<Panel> created;
    bool stacked;
    // Where errors and comments go (Info when they share the info panel, -1 for no comment panel).
    int errorPanel;
    int commentPanel;
    // Panels in the order of adding, when not stacked.
    QList<Panel> added;
};

const QList<Layout>& layouts()
{
    // Trace: lines3 stacks Error, Info and Comment top to bottom and sends errors and comments to
    // their own panels; panels2 creates Info then Comment but adds Comment first, so the comment
    // stands left of the info; lines6 has no comment panel, so setComment does nothing.
    static const QList<Layout> table = {
        {values::lines1, {Comment, Info}, true, Info, Comment, {}},
        {values::lines2, {Info, Comment}, true, Info, Comment, {}},
        {values::lines3, {Error, Info, Comment}, true, Error, Comment, {}},
        {values::lines4, {Error, Info}, true, Error, -1, {}},
        {values::lines5, {Info, Error}, true, Error, -1, {}},
        {values::lines6, {Info}, false, Info, -1, {Info}},
        {values::panels1, {Info}, false, Info, Info, {Info}},
        {values::panels2, {Info, Comment}, false, Info, Comment, {Comment, Info}},
        {values::panels3, {Info, Comment}, false, Info, Comment, {Info, Comment}},
        {values::panels4, {Info, Error}, false, Error, -1, {Info, Error}},
        {values::panels5, {Error, Info}, false, Error, -1, {Error, Info}},
        {values::none, {Info, Comment}, false, Info, Comment, {Info, Comment}},
    };
    return table;
}

// Every other value, or none styled.
const Layout defaultLayout{QString(), {Info, Comment}, false, Info, Comment, {Comment, Info}};

const Layout& layoutOf(const QString& type)
{
    for (const Layout& layout : layouts()) {
        if (layout.type == type)
            return layout;
    }
    return defaultLayout;
}

QString suffixOf(Panel panel)
{
    switch (panel) {
    case Error:
        return objectNames::STATUSBAR_ERROR;
    case Comment:
        return objectNames::STATUSBAR_COMMENT;
    case Info:
        break;
    }
    // Info, and any value outside the enum, gets the info suffix.
    return objectNames::STATUSBAR_INFO;
}
} // namespace

StatusBarPanel::StatusBarPanel(QWidget* parent, const QString& name, const ColorSpec& textColor)
    : QLabel(parent)
{
    setObjectName(name);
    // Messages come from the peer: markup in them is shown, not followed.
    setTextFormat(Qt::PlainText);
    // An invalid color leaves the label's default text color.
    if (textColor.isValid()) {
        QPalette colors = palette();
        colors.setColor(foregroundRole(), textColor.color());
        setPalette(colors);
    }
}

StatusBar::StatusBar(View*, Node* windowNode, bool sizeGrip)
    : m_Bar(nullptr)
{
    auto* window = static_cast<FMainWindow*>(windowNode->widget());
    const QString type = windowNode->styleAttribute(styleAttrs::statusBarType);
    const ColorSpec textColor(windowNode->styleAttribute(styleAttrs::textColor));
    const QString prefix = window->objectName() + QLatin1Char('_');
    m_Bar = window->statusBar();
    m_Bar->setObjectName(prefix + objectNames::STATUSBAR);
    m_Bar->setSizeGripEnabled(sizeGrip);
    buildPanels(type, prefix, textColor);
    m_InsertPanel = new StatusBarPanel(m_Bar, prefix + objectNames::STATUSBAR_INSERT, textColor);
    m_InsertPanel->setText(QStringLiteral("OVR"));
    m_Bar->addPermanentWidget(m_InsertPanel, 0);
    // With type "none" the panels are still built and written to while the bar is hidden.
    if (type == values::none)
        m_Bar->hide();
    applyBackground();
}

StatusBar::~StatusBar() = default;

void StatusBar::buildPanels(const QString& type, const QString& prefix, const ColorSpec& textColor)
{
    const Layout& layout = layoutOf(type);
    QWidget* holder = m_Bar;
    QVBoxLayout* stack = nullptr;
    if (layout.stacked) {
        holder = new QWidget(m_Bar);
        stack = new QVBoxLayout(holder);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
    }
    QHash<int, StatusBarPanel*> panels;
    for (Panel panel : layout.created) {
        auto* label = new StatusBarPanel(holder, prefix + suffixOf(panel), textColor);
        panels.insert(panel, label);
        if (stack)
            stack->addWidget(label);
    }
    // A stacked layout goes into the bar as one holder; its "added" list is empty, so the loop
    // below adds nothing more.
    if (stack)
        m_Bar->addWidget(holder, panelStretch);
    for (Panel panel : layout.added)
        m_Bar->addWidget(panels.value(panel), panelStretch);
    m_InfoPanel = panels.value(Info);
    // Every layout creates Info and, when it sends errors to Error, creates Error too, so of these
    // three only the comment panel can be null.
    m_ErrorPanel = panels.value(layout.errorPanel);
    m_CommentPanel = panels.value(layout.commentPanel);
}

void StatusBar::setMessage(Node* message)
{
    showMessageOn(m_InfoPanel, message);
}

void StatusBar::setError(Node* message)
{
    showMessageOn(m_ErrorPanel, message);
}

void StatusBar::showMessageOn(StatusBarPanel* panel, Node* message)
{
    // Each message starts from the default palette, so no color of the earlier message stays on
    // the panel.
    panel->setPalette(QPalette());
    if (!message) {
        panel->setText(QString());
        panel->setToolTip(QString());
        return;
    }
    const QString text = message->attribute(attrs::text);
    panel->setText(text);
    panel->setToolTip(plainToolTip(text));
    QFont font = panel->font();
    font.setWeight(message->attribute(attrs::bold) == values::one ? QFont::Bold : QFont::Normal);
    font.setUnderline(message->attribute(attrs::underline) == values::one);
    panel->setFont(font);
    QPalette colors = panel->palette();
    const QString color = message->attribute(attrs::color);
    // Reverse fills the panel with the color and writes black on it; a label paints its Window
    // brush only with autoFillBackground on.
    if (message->attribute(attrs::reverse) == values::one) {
        colors.setColor(QPalette::Window, backgroundColorFor(color));
        colors.setColor(panel->foregroundRole(), Qt::black);
        panel->setAutoFillBackground(true);
    } else {
        panel->setAutoFillBackground(false);
        if (message->hasAttribute(attrs::color))
            colors.setColor(panel->foregroundRole(), foregroundColorFor(color));
    }
    panel->setPalette(colors);
}

void StatusBar::setComment(const QString& text)
{
    if (!m_CommentPanel)
        return;
    m_CommentPanel->setPalette(QPalette());
    m_CommentPanel->setText(text);
    // Every command shows the focus node's comment again; Qt tells every tool tip set, changed or not.
    if (const QString tip = plainToolTip(text); tip != m_CommentPanel->toolTip())
        m_CommentPanel->setToolTip(tip);
}

void StatusBar::setOverwriteMode(bool insertMode)
{
    // The OVR panel looks active only when the argument is false.
    m_InsertPanel->setEnabled(!insertMode);
}

void StatusBar::applyBackground()
{
    // The status bar's picture continues behind every panel.
    const QBrush brush = m_Bar->palette().brush(QPalette::Window);
    // Only a textured brush, that is a picture, is copied; a plain color returns here.
    if (brush.texture().isNull())
        return;
    // findChildren searches recursively, so the stacked holder, its labels and the OVR panel all
    // get the brush.
    for (QWidget* widget : m_Bar->findChildren<QWidget*>()) {
        QPalette colors = widget->palette();
        colors.setBrush(QPalette::Window, brush);
        widget->setPalette(colors);
    }
}

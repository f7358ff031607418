/*
 * Implements a QBoxLayout that logs a stretch it cannot set and lays out at once on insertion. It
 * can also cover each item with a green frame for debugging. doDebugOn builds one frame per item
 * at that item's current geometry, toggleZ moves the frames above or below the children, and
 * doDebugOff deletes them; the destructor removes any frames that remain.
 */
#include "windows/layouts/FBoxLayout.h"

#include <QDebug>
#include <QFrame>
#include <QWidget>

FBoxLayout::FBoxLayout(QWidget* parent, QBoxLayout::Direction direction, int margin, int spacing)
    : QBoxLayout(direction, parent)
{
    setContentsMargins(margin, margin, margin, margin);
    // A negative spacing keeps the style's spacing.
    if (spacing >= 0)
        setSpacing(spacing);
}

FBoxLayout::~FBoxLayout()
{
    doDebugOff();
}

void FBoxLayout::add(QWidget* widget)
{
    addItem(new QWidgetItem(widget));
}

void FBoxLayout::addItem(QLayoutItem* item)
{
    QBoxLayout::addItem(item);
}

void FBoxLayout::insertItem(int index, QLayoutItem* item)
{
    QBoxLayout::insertItem(index, item);
    activate();
}

bool FBoxLayout::setStretchFactor(QWidget* widget, int stretch)
{
    if (QBoxLayout::setStretchFactor(widget, stretch))
        return true;
    qDebug("could not set stretch factor for %s %s", widget->metaObject()->className(),
           qPrintable(widget->objectName()));
    return false;
}

QString FBoxLayout::getStretchWidgets() const
{
    QString text;
    for (int i = 0; i < count(); ++i) {
        QLayoutItem* entry = itemAt(i);
        // Each widget is listed by class and object name with the stretch written as 0. Spacers
        // appear only as the word spacer, and other items are left out.
        if (QWidget* widget = entry->widget())
            text += QStringLiteral("(%1 %2)=%3 ")
                        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(),
                             QStringLiteral("0"));
        else if (entry->spacerItem())
            text += QStringLiteral("spacer ");
    }
    return text;
}

void FBoxLayout::doDebugOn()
{
    // Switching on again first drops the old frames, so frames do not pile up.
    if (m_Debug)
        doDebugOff();
    QWidget* owner = parentWidget();
    if (!owner)
        return;
    // The owner is hidden while the frames are made, and shown again only if it was visible
    // before.
    const bool wasVisible = owner->isVisible();
    if (wasVisible)
        owner->hide();
    for (int i = 0; i < count(); ++i) {
        auto* frame = new QFrame(owner);
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        QPalette palette = frame->palette();
        palette.setColor(QPalette::Window, Qt::green);
        frame->setPalette(palette);
        frame->setAutoFillBackground(true);
        // Each frame copies the item's geometry at this moment and does not follow later layout
        // changes.
        frame->setGeometry(itemAt(i)->geometry());
        frame->raise();
        frame->show();
        m_DebugFrames.append(frame);
    }
    // Starts as raised, matching the raise above, so the first toggleZ lowers the frames.
    m_Raised = true;
    m_Debug = true;
    if (wasVisible)
        owner->show();
}

void FBoxLayout::doDebugOff()
{
    // Frames that were already deleted elsewhere appear as null pointers here, and deleting null
    // does nothing.
    for (const QPointer<QFrame>& frame : std::as_const(m_DebugFrames))
        delete frame.data();
    m_DebugFrames.clear();
    m_Debug = false;
}

void FBoxLayout::toggleZ()
{
    if (!m_Debug)
        return;
    m_Raised = !m_Raised;
    for (const QPointer<QFrame>& frame : std::as_const(m_DebugFrames)) {
        if (!frame)
            continue;
        if (m_Raised)
            frame->raise();
        else
            frame->lower();
    }
}

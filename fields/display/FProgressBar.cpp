#include "fields/display/FProgressBar.h"

#include <QEvent>
#include <QStyle>

#include "core/protocol/Names.h"
#include "fields/base/Decoration.h"
#include "fields/base/FormElement.h"

namespace {
// A missing value or one that is not a number counts as 0.
int number(const Node* node, const QString& name)
{
    return node ? node->attribute(name).toInt() : 0;
}
} // namespace

FProgressBarImp::FProgressBarImp(QWidget* parent, const QString& name, FProgressBar* owner)
    : QProgressBar(parent)
    , m_Owner(owner)
{
    setObjectName(name);
}

QSize FProgressBarImp::sizeHint() const
{
    return {m_Owner->widthHint(), QProgressBar::sizeHint().height()};
}

QSize FProgressBarImp::minimumSizeHint() const
{
    return sizeHint();
}

FProgressBar::FProgressBar(View* view, FormElement* element, Decoration* decoration, QWidget* parent)
    : FWidget(view, element, decoration)
{
    m_Bar = new FProgressBarImp(parent, element ? element->widgetName() : QString(), this);
    m_Bar->setTextVisible(false);
    m_Bar->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_Bar->installEventFilter(this);
    setWidgets(m_Bar, nullptr);
    // Until the first range arrives the bar is empty, not Qt's busy animation.
    m_Bar->setRange(0, 1);
    m_Bar->setValue(0);
}

FProgressBar::~FProgressBar() = default;

void FProgressBar::attributeChanged(const QString& name, const QString& value)
{
    if (name == attrs::valueMin || name == attrs::valueMax || name == attrs::value)
        m_RangeDirty = true;
    else
        FWidget::attributeChanged(name, value);
}

int FProgressBar::extraWidth() const
{
    const int frame = m_Bar->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_Bar);
    return 2 * frame + 1;
}

void FProgressBar::applyPendingChanges()
{
    FWidget::applyPendingChanges();
    applyRange();
}

bool FProgressBar::eventFilter(QObject* watched, QEvent* event)
{
    // The attributes a new bar is built with show when it first appears.
    if (watched == m_Bar && event->type() == QEvent::Show)
        applyRange();
    return FWidget::eventFilter(watched, event);
}

void FProgressBar::applyRange()
{
    if (!m_RangeDirty)
        return;
    m_RangeDirty = false;
    const int minimum = number(decoration(), attrs::valueMin);
    const int total = number(decoration(), attrs::valueMax) - minimum;
    // Qt shows a range of 0 to 0 as a busy animation: an empty range shows an empty bar instead.
    if (total <= 0) {
        m_Bar->setRange(0, 1);
        m_Bar->setValue(0);
        return;
    }
    m_Bar->setRange(0, total);
    m_Bar->setValue(qBound(0, number(element(), attrs::value) - minimum, total));
}

#include "shell/viewers/Blink.h"

#include <QWidget>
#include <algorithm>

#include "fields/display/FLabel.h"

namespace {
// The roles a widget paints its background with.
constexpr QPalette::ColorRole tintedRoles[] = {QPalette::Window, QPalette::Base, QPalette::Button};

bool isTinted(const QPalette& palette)
{
    return std::all_of(std::begin(tintedRoles), std::end(tintedRoles),
                       [&palette](QPalette::ColorRole role) { return palette.color(role) == QColor(Qt::red); });
}
} // namespace

BlinkMark::~BlinkMark() = default;

bool BlinkMark::concerns(const Node*) const
{
    return false;
}

WidgetMark::WidgetMark(QWidget* tinted, QWidget* enabled)
    : m_Tinted(tinted)
    , m_Enabled(enabled)
{}

void WidgetMark::mark()
{
    if (m_Marked)
        return;
    m_Marked = true;
    if (m_Tinted)
        tint(m_Tinted);
    // A widget that is disabled itself is enabled while marked; one disabled by its parent stays so.
    m_ForcedEnabled = m_Enabled && m_Enabled->testAttribute(Qt::WA_ForceDisabled);
    if (m_ForcedEnabled)
        m_Enabled->setEnabled(true);
}

void WidgetMark::unmark()
{
    if (!m_Marked)
        return;
    m_Marked = false;
    if (m_Tinted)
        untint(m_Tinted);
    // A widget that the program disabled meanwhile is disabled already.
    if (m_ForcedEnabled && m_Enabled && !m_Enabled->testAttribute(Qt::WA_ForceDisabled))
        m_Enabled->setEnabled(false);
    m_ForcedEnabled = false;
}

void WidgetMark::tint(QWidget* widget)
{
    // Labels keep their own tints and the colour set on them meanwhile.
    if (auto* label = qobject_cast<FLabelImp*>(widget)) {
        label->setBlink(true);
        return;
    }
    m_OwnPalette = widget->testAttribute(Qt::WA_SetPalette);
    m_SavedPalette = widget->palette();
    m_AutoFill = widget->autoFillBackground();
    QPalette red = m_SavedPalette;
    for (const QPalette::ColorRole role : tintedRoles)
        red.setColor(role, Qt::red);
    widget->setPalette(red);
    widget->setAutoFillBackground(true);
}

void WidgetMark::untint(QWidget* widget)
{
    if (auto* label = qobject_cast<FLabelImp*>(widget)) {
        label->setBlink(false);
        return;
    }
    // Colours that the program gave the widget while it was red are its colours now.
    if (!isTinted(widget->palette()))
        return;
    widget->setPalette(m_OwnPalette ? m_SavedPalette : QPalette());
    widget->setAutoFillBackground(m_AutoFill);
}

Blink::~Blink()
{
    end();
}

void Blink::begin(std::vector<std::unique_ptr<BlinkMark>> marks)
{
    end();
    m_Marks = std::move(marks);
    m_Step = 0;
}

bool Blink::nextStep()
{
    if (m_Marks.empty())
        return false;
    m_Marked = m_Step % 2 == 1;
    for (const std::unique_ptr<BlinkMark>& mark : m_Marks) {
        if (m_Marked)
            mark->mark();
        else
            mark->unmark();
    }
    if (++m_Step <= lastStep)
        return true;
    end();
    return false;
}

void Blink::end()
{
    for (const std::unique_ptr<BlinkMark>& mark : m_Marks)
        mark->unmark();
    m_Marks.clear();
    m_Marked = false;
    m_Step = 0;
}

void Blink::forget(const Node* node)
{
    std::erase_if(m_Marks, [node](const std::unique_ptr<BlinkMark>& mark) { return mark->concerns(node); });
}

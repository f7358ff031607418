/*
 * Builds one set of hidden widgets on the first call to instance and keeps them for the rest of
 * the process; the free functions below only read their size hints and font metrics. The widgets
 * are never parented or shown, and building them needs the application object to exist first.
 */
#include "core/look/PrototypeWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace {
QLineEdit* makeFramelessLineEdit()
{
    auto* edit = new QLineEdit;
    edit->setFrame(false);
    return edit;
}

// The fully transparent pixmap gives the button an icon that draws nothing, so its size hint
// includes room for a 16 by 16 picture.
QPushButton* makePixmapButton()
{
    auto* button = new QPushButton;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    button->setIcon(pixmap);
    return button;
}
} // namespace

const PrototypeWidgets& PrototypeWidgets::instance()
{
    // Never deleted: they serve as long as any widget lives, and a static
    // destructor would run after the application object is gone.
    static const PrototypeWidgets* const widgets = new PrototypeWidgets;
    return *widgets;
}

PrototypeWidgets::PrototypeWidgets()
    : m_ComboBox(new QComboBox)
    , m_CheckBox(new QCheckBox(QStringLiteral("foo")))
    , m_LineEdit(makeFramelessLineEdit())
    , m_ProgressBar(new QProgressBar)
    , m_PushButton(new QPushButton)
    , m_LongTextButton(new QPushButton(QStringLiteral("Monitor").repeated(4)))
    , m_PixmapButton(makePixmapButton())
    , m_RadioButton(new QRadioButton(QStringLiteral("Monitor")))
{}

int pushButtonHeight()
{
    return PrototypeWidgets::instance().pixmapButton()->sizeHint().height();
}

// The width the style adds beyond the text itself. Example: a hinted width of 310 with a text
// advance of 280 gives 30. The text is long so that the hint comes from the text, not from a
// minimum width the style may set.
int pushButtonTextMargin()
{
    const QPushButton* button = PrototypeWidgets::instance().longTextButton();
    return button->sizeHint().width() - button->fontMetrics().horizontalAdvance(button->text());
}

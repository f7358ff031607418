/*
 * Shows a picture field either as its own widget or, in a table cell, through the table. FImage
 * asks the view to load the picture named by the value or image attribute and receives it in
 * setImage. Outside a table it passes it to an FImageLabel, which sizes itself from the decoration
 * and the stretch setting and, after a 100 ms debounce on every picture or size change, either
 * scales the picture into a framed label or shows it unscaled in a scroll view. In a table cell
 * the picture goes to an FTableItem, scaled to the first row's height when needed.
 */
#include "fields/display/FImage.h"

#include <QApplication>
#include <QBitmap>
#include <QLabel>
#include <QStyle>
#include <QTableView>

#include "core/look/FieldSizes.h"
#include "core/protocol/Names.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "fields/base/Decoration.h"
#include "fields/base/FormElement.h"
#include "fields/base/Value.h"
#include "fields/records/FTableItem.h"

namespace {
constexpr int resizeDebounceMs = 100;
// Maximum width or height given to a side that is allowed to stretch.
constexpr int unlimited = 30000;
// Small pictures without transparency of their own get a mask cut from their background.
constexpr int smallPicture = 32;
// A picture in a table cell keeps this much of the row's height free.
constexpr int cellPictureMargin = 2;
} // namespace

FImageLabel::FImageLabel(QWidget* parent, const QString& name, FImage* owner)
    : QFrame(parent)
    , m_FrameWidth(style()->pixelMetric(QStyle::PM_DefaultFrameWidth))
    , m_Owner(owner)
{
    const Decoration* decoration = owner->decoration();
    setObjectName(name);
    setFocusPolicy(Qt::NoFocus);
    QPalette shown = palette();
    // The background shows the application palette's inactive window colour.
    shown.setColor(QPalette::Window, QApplication::palette().color(QPalette::Inactive, QPalette::Window));
    setPalette(shown);
    // With autoScale the label sits directly in the sunken frame; otherwise the frame is bare and
    // a sunken scroll view holds the label.
    if (autoScale()) {
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        setLineWidth(m_FrameWidth);
        m_Label = new QLabel(this);
    } else {
        setFrameStyle(QFrame::NoFrame);
        setLineWidth(0);
        m_ScrollView = new ImageScrollView(this);
        m_ScrollView->setObjectName(name + QStringLiteral("_ScrollView"));
        m_ScrollView->viewport()->setObjectName(name + QStringLiteral("_ScrollView_Viewport"));
        m_ScrollView->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        m_ScrollView->setLineWidth(m_FrameWidth);
        m_Label = new QLabel;
        m_ScrollView->setWidget(m_Label);
    }
    m_ResizeTimer.setSingleShot(true);
    m_ResizeTimer.setInterval(resizeDebounceMs);
    connect(&m_ResizeTimer, &QTimer::timeout, this, &FImageLabel::handleResize);
    if (decoration) {
        // Pixel attributes win over the decoration's width in characters and height in lines.
        m_HintWidth = decoration->hasAttribute(attrs::pixelWidth) ? decoration->attribute(attrs::pixelWidth).toInt()
                                                                  : charsToPixels(decoration->width(), 0, decoration);
        m_HintHeight = decoration->hasAttribute(attrs::pixelHeight) ? decoration->attribute(attrs::pixelHeight).toInt()
                                                                    : linesToPixels(decoration->height());
    }
    // Negative hints become 0, then the frame on both sides is added: a 100 by 50 hint with a
    // 2-pixel frame gives 104 by 54.
    m_HintWidth = qMax(0, m_HintWidth) + 2 * m_FrameWidth;
    m_HintHeight = qMax(0, m_HintHeight) + 2 * m_FrameWidth;
}

// The decoration is read through the field widget, which forgets one removed on its own.
QString FImageLabel::imageAttribute(const QString& name) const
{
    const Decoration* decoration = m_Owner->decoration();
    return decoration ? decoration->attribute(name) : QString();
}

bool FImageLabel::autoScale() const
{
    return imageAttribute(attrs::autoScale) == values::one;
}

void FImageLabel::setPicture(const QPixmap& pixmap)
{
    m_Pixmap = pixmap;
    const QString stretch = imageAttribute(attrs::stretch);
    // A dynamic size policy sizes the field to the picture itself plus the frame.
    if (imageAttribute(attrs::sizePolicy) == attrs::dynamic) {
        m_HintWidth = pixmap.width() + 2 * m_FrameWidth;
        m_HintHeight = pixmap.height() + 2 * m_FrameWidth;
    }
    // stretch y or none fixes the width, x or none fixes the height; both, or any other value,
    // leaves both sides free up to unlimited.
    if (stretch == values::y || stretch == values::none)
        setFixedWidth(m_HintWidth);
    else
        setMaximumWidth(unlimited);
    if (stretch == values::x || stretch == values::none)
        setFixedHeight(m_HintHeight);
    else
        setMaximumHeight(unlimited);
    updateGeometry();
    // The picture is drawn only when the debounce timer fires, as after every resize.
    m_ResizeTimer.start();
}

void FImageLabel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    m_ResizeTimer.start();
}

void FImageLabel::handleResize()
{
    // The mask is cleared first so the shape of a former picture does not clip the new one.
    m_Label->clearMask();
    if (!autoScale()) {
        m_ScrollView->setGeometry(rect());
        m_Label->setPixmap(m_Pixmap);
        m_Label->adjustSize();
        m_Label->update();
        return;
    }
    // Example: a 104 by 54 widget with a 2-pixel frame gives a 100 by 50 area, into which a 200 by
    // 50 picture scales to 100 by 25.
    const QSize area(width() - 2 * m_FrameWidth, height() - 2 * m_FrameWidth);
    if (m_Pixmap.isNull() || area.isEmpty()) {
        m_Label->setPixmap(QPixmap());
        m_Label->resize(0, 0);
    } else {
        const QPixmap scaled = m_Pixmap.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_Label->setPixmap(scaled);
        // A picture's own mask is kept; only a small picture, hint at most 32 both ways, without
        // alpha gets a heuristic mask.
        if (!scaled.mask().isNull())
            m_Label->setMask(scaled.mask());
        else if (m_HintWidth <= smallPicture && m_HintHeight <= smallPicture && !scaled.hasAlphaChannel())
            m_Label->setMask(QBitmap::fromImage(scaled.toImage().createHeuristicMask()));
        m_Label->resize(scaled.size());
    }
    // The label sits just inside the frame at the top left.
    m_Label->move(m_FrameWidth, m_FrameWidth);
    m_Label->update();
}

FImage::FImage(View* view, FormElement* element, Decoration* decoration, QWidget* parent)
    : FWidget(view, element, decoration)
{
    // A row of a table column: the table draws the picture in the cell, there is no widget.
    auto* table = parent ? qobject_cast<QTableView*>(parent->parentWidget()) : nullptr;
    if (table && element && element->isTableCell()) {
        m_Table = table;
        m_TableItem = std::make_unique<FTableItem>(this);
        return;
    }
    // The widget name comes from the element, else the decoration, else it stays empty.
    const QString name = element ? element->widgetName() : (decoration ? decoration->widgetName() : QString());
    m_ImageLabel = new FImageLabel(parent, name, this);
    setWidgets(m_ImageLabel, nullptr);
    m_ImageLabel->installEventFilter(this);
    if (m_ImageLabel->scrollView())
        m_ImageLabel->scrollView()->installEventFilter(this);
    // The decoration's own value gives the first picture.
    if (decoration)
        attributeChanged(attrs::value, decoration->attribute(attrs::value));
}

FImage::~FImage() = default;

void FImage::attributeChanged(const QString& name, const QString& value)
{
    if (m_TableItem) {
        // A cell takes only its picture.
        if (name == attrs::value || name == attrs::image)
            requestImage(value);
        return;
    }
    if (name == attrs::value || name == attrs::image) {
        const QString idRef = decoration() ? decoration()->attribute(attrs::idRef) : QString();
        // The title is the decoration's idRef, a space and the picture name.
        m_ImageLabel->setImageTitle(idRef + QLatin1Char(' ') + value);
        requestImage(value);
    } else if (name == attrs::stretch) {
        applyStretch(value);
    } else {
        FWidget::attributeChanged(name, value);
    }
}

void FImage::applyStretch(const QString& value)
{
    // x or both expands across and y or both expands down; any other side stays Maximum, which may
    // shrink below the hint but never grow past it.
    const bool columns = value == values::x || value == values::both;
    const bool rows = value == values::y || value == values::both;
    m_ImageLabel->setSizePolicy(columns ? QSizePolicy::Expanding : QSizePolicy::Maximum,
                                rows ? QSizePolicy::Expanding : QSizePolicy::Maximum);
    if (Node* node = lookNode())
        node->reserveSpaceInParent(columns, rows, true);
}

void FImage::requestImage(const QString& name)
{
    // The picture arrives later through setImage; an empty name shows none. It is asked as a plain
    // picture: an icon set would come as a 16-pixel icon, which a picture field does not show.
    if (name.isEmpty())
        setImage(QPixmap(), name, false);
    else if (Node* node = lookNode())
        view()->loadImage(node, name, true, true, false, false);
}

void FImage::setImage(const QPixmap& pixmap, const QString& name, bool)
{
    // A cell hands the picture to its table item, a widget to its label.
    if (m_TableItem)
        setCellPicture(pixmap, name);
    else
        m_ImageLabel->setPicture(pixmap);
}

void FImage::setCellPicture(const QPixmap& pixmap, const QString& name)
{
    // A picture taller than the rows (or any, when scaled) takes the first row's height.
    const int height =
        m_Table && m_Table->model() && m_Table->model()->rowCount() > 0 ? m_Table->rowHeight(0) - cellPictureMargin : 0;
    const bool scale = decoration() && decoration()->attribute(attrs::autoScale) == values::one;
    QPixmap shown = pixmap;
    // Example: a first row 22 pixels high leaves 20; a 40-pixel picture scales to 20, while a
    // 16-pixel one stays as is unless autoScale is set.
    if (!pixmap.isNull() && height > 0 && (scale || pixmap.height() > height))
        shown = pixmap.scaledToHeight(height, Qt::SmoothTransformation);
    m_TableItem->setPixmapWithIdent(shown, name);
    // Only a Value element can repaint its cell.
    if (auto* value = dynamic_cast<Value*>(element()))
        value->repaintCell();
}

void FImage::takeFocus()
{
    if (m_TableItem) {
        // In a table focus goes to the table itself.
        if (m_Table)
            m_Table->setFocus();
        return;
    }
    // A picture never holds the focus itself: the window does.
    Node* node = lookNode();
    if (Node* window = node ? node->windowNode() : nullptr)
        window->setFocus();
    else if (Node* root = view()->rootNode())
        root->setFocus();
}

void FImage::updateColors(const ColorSpec& text, const ColorSpec& background)
{
    if (m_TableItem) {
        m_TableItem->setStyleColors(text, background);
        return;
    }
    FWidget::updateColors(text, background);
    QPalette palette = m_ImageLabel->palette();
    // Base is set to the active Window colour in all three groups, so areas painted with Base look
    // the same focused, unfocused or disabled.
    const QColor shown = palette.color(QPalette::Active, QPalette::Window);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, shown);
    m_ImageLabel->setPalette(palette);
    if (ImageScrollView* scroll = m_ImageLabel->scrollView()) {
        scroll->setPalette(palette);
        scroll->viewport()->setPalette(palette);
    }
}

bool FImage::eventFilter(QObject* watched, QEvent* event)
{
    Node* owner = decoration() ? decoration()->parent() : nullptr;
    // Wheel events over a picture inside a Matrix go to the matrix object's own filter, so
    // scrolling there reaches the matrix.
    if (event->type() == QEvent::Wheel && owner && owner->kind() == NodeKind::Matrix && owner->object())
        return owner->object()->eventFilter(watched, event);
    return FWidget::eventFilter(watched, event);
}

/*
 * Builds the Doz edit field from FEditWithButton's frame and an image tool button, placed by
 * layOut. "config" decides both the picture and the key: the picture is loaded through the view
 * only when there are two or more words, and pressButton queues the key on a click. setHighlighted
 * lets fireWaitingPress run whenever the field becomes highlighted.
 */
#include "fields/doz/FRipFIELD_BMP.h"

#include <QSignalBlocker>

#include "core/protocol/Names.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/View.h"
#include "fields/base/FormElement.h"
#include "fields/doz/DozConfig.h"
#include "fields/doz/DozSupport.h"
#include "fields/edit/FLineEdit.h"
#include "fields/edit/FToolButton.h"

FRipFIELD_BMP::FRipFIELD_BMP(View* view, FormElement* element, Decoration* decoration, QWidget* parent)
    : FEditWithButton(view, element, decoration)
{
    auto* frame = new FEditWithButtonFrame(parent, this);
    auto* button =
        new FButtonEditToolButton(frame, frame->objectName() + QLatin1Char('_') + objectNames::BUTTON, element);
    layOut(frame, button);
}

FRipFIELD_BMP::~FRipFIELD_BMP() = default;

FButtonEditToolButton* FRipFIELD_BMP::button() const
{
    return static_cast<FButtonEditToolButton*>(toolButton());
}

QString FRipFIELD_BMP::keyName() const
{
    const QStringList words = dozConfig::words(doz::config(*this));
    // An empty config gives an empty name, so pressButton sends nothing. "img F5" and "F5" both
    // give F5.
    return words.value(words.size() > 1 ? 1 : 0);
}

void FRipFIELD_BMP::attributeChanged(const QString& name, const QString& value)
{
    const QSignalBlocker blocker(lineEdit());
    if (name == attrs::active) {
        button()->setEnabled(value == values::one);
    } else if (name == attrs::value) {
        // The texts are compared through shownText, so a value that already shows as it is does
        // not set the text again.
        if (lineEdit()->text() != lineEdit()->shownText(value))
            lineEdit()->setText(value);
    } else if (name == attrs::config) {
        // One word is the key alone: the button then shows no picture.
        const QStringList words = dozConfig::words(value);
        // With two or more words the first word names the picture; the key comes from keyName.
        if (words.size() > 1 && element())
            view()->loadImage(element(), words.first());
    } else {
        FWidget::attributeChanged(name, value);
    }
}

void FRipFIELD_BMP::setIconSet(const QIcon& icons, const QPixmap&, const QString& name)
{
    button()->showImage(icons, name);
}

void FRipFIELD_BMP::setHighlighted(bool on)
{
    FWidget::setHighlighted(on);
    // Nothing is fired when the highlight is turned off.
    if (on)
        fireWaitingPress();
}

void FRipFIELD_BMP::pressButton()
{
    const QString key = keyName();
    if (!key.isEmpty())
        view()->eventQueue().queueKeyEvent(key);
}

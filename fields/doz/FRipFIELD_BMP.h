#pragma once
// The Doz edit field: an edit line with a small image button at its right
// end. "config" names the button's picture and the key a click sends: two
// words are an image and a key name, one word is the key name alone.

#include "fields/edit/FEditWithButton.h"

class FButtonEditToolButton;

class FRipFIELD_BMP : public FEditWithButton
{
    Q_OBJECT
public:
    FRipFIELD_BMP(View* view, FormElement* element, Decoration* decoration, QWidget* parent);
    ~FRipFIELD_BMP() override;

    void attributeChanged(const QString& name, const QString& value) override;
    void setIconSet(const QIcon& icons, const QPixmap& pixmap, const QString& name) override;
    void setHighlighted(bool on) override;

    FButtonEditToolButton* button() const;
    // The key a click sends: the second word of "config", or the first when there is no second.
    QString keyName() const;

protected:
    // Sends the key of "config"; a field without one sends nothing.
    void pressButton() override;
};

#pragma once
// The Doz buttons: a push button that shows the field's "value" as its text
// and performs the action "config" names, and a flat push button that shows
// a picture and performs the action of the second word of "config". Both act
// only in the application's current window.

#include "fields/base/FWidget.h"

class FPushButton;

class FRipBUTTON : public FWidget
{
    Q_OBJECT
public:
    FRipBUTTON(View* view, FormElement* element, Decoration* decoration, QWidget* parent);
    ~FRipBUTTON() override;

    void attributeChanged(const QString& name, const QString& value) override;
    // The button's own picture; one inherited from the container is not shown.
    void setBackgroundPixmap(const QPixmap& pixmap, bool inherited) override;

    FPushButton* button() const { return m_Button; }

public Q_SLOTS:
    void clicked();

private:
    FPushButton* m_Button = nullptr;
};

class FRipBMP : public FWidget
{
    Q_OBJECT
public:
    FRipBMP(View* view, FormElement* element, Decoration* decoration, QWidget* parent);
    ~FRipBMP() override;

    void attributeChanged(const QString& name, const QString& value) override;
    void setImage(const QPixmap& pixmap, const QString& name, bool background) override;

    FPushButton* button() const { return m_Button; }

public Q_SLOTS:
    void pressed();

private:
    void requestImage(const QString& name, bool useCache);

    FPushButton* m_Button = nullptr;
};

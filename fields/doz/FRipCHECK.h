#pragma once
// The Doz check box: "config" holds the value when checked, the value when
// unchecked and the label. With "className" "KEY" a change also performs the
// application action found for the new value.

#include "fields/base/FWidget.h"

class QCheckBox;
class QMouseEvent;

class FRipCHECK : public FWidget
{
    Q_OBJECT
public:
    FRipCHECK(View* view, FormElement* element, Decoration* decoration, QWidget* parent);
    ~FRipCHECK() override;

    void attributeChanged(const QString& name, const QString& value) override;
    void sendValue() override;

    QCheckBox* checkBox() const { return m_Box; }
    // The value the box stands for as it is: the first word of "config" checked, the second unchecked.
    QString shownValue() const;

public Q_SLOTS:
    void changeValue(int state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool mousePress(QMouseEvent* event);
    bool mouseRelease();
    // A row of a Table at or beyond the end of the data, where no value can be chosen.
    bool isBeyondTableData() const;

    QCheckBox* m_Box = nullptr;
    // The press was taken here: its release does nothing either.
    bool m_PressHandled = false;
};

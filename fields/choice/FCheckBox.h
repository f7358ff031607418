#pragma once
// The field widget of the CheckBox decoration: checked and unchecked stand for
// the decoration's "valueChecked" and "valueUnchecked"; a third state stands
// for no value. The box may be drawn left, right or centred in its cell.

#include <QCheckBox>

#include "fields/base/FWidget.h"

class FCheckBox;

class TvlQCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    enum class Alignment { None, Left, Right, Centre };

    TvlQCheckBox(const QString& text, QWidget* parent, const QString& name, Alignment alignment, FCheckBox* owner);

    QSize sizeHint() const override;
    void setBoxAlignment(Alignment alignment);
    Alignment boxAlignment() const { return m_Alignment; }

public Q_SLOTS:
    void slotSetFixedWidth();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void showEvent(QShowEvent* event) override;

private:
    // Where the box starts: the drawing and the hit test agree on it.
    int offset() const;

    Alignment m_Alignment;
    bool m_Fixed;
    FCheckBox* m_Owner;
};

class FCheckBox : public FWidget
{
    Q_OBJECT
public:
    FCheckBox(View* view, FormElement* element, Decoration* decoration, QWidget* parent);
    ~FCheckBox() override;

    void attributeChanged(const QString& name, const QString& value) override;
    void takeFocus() override;
    void takeFocusInPlace() override;
    void sendValue() override;
    void updateColors(const ColorSpec& text, const ColorSpec& background) override;

    TvlQCheckBox* checkBox() const { return m_Box; }

private Q_SLOTS:
    void stateChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Node* owner() const;
    void clickIfEntered();

    TvlQCheckBox* m_Box = nullptr;
};

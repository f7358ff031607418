#pragma once
// The field widget that shows a text: the Label decoration of a field, or a
// Label standing alone in a form. Its QLabel can be tinted by the debug
// viewers; colours set meanwhile show once the tints end.

#include <QLabel>

#include "fields/base/FWidget.h"

class FLabel;

class FLabelImp : public QLabel
{
    Q_OBJECT
public:
    static const QColor debugTint;
    static const QColor blinkTint;

    FLabelImp(QWidget* parent, const QString& name, FLabel* owner, View* view);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void setDebug(bool on);
    void setBlink(bool on);
    // The background the label shows when no tint is on; kept while a tint is on.
    void setBackgroundColor(const QColor& color);
    QColor shownBackground() const;

public Q_SLOTS:
    void updateColor();
    void setCorrectSize();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum Flag { Debug = 1, Blink = 2, SavedValid = 4, Updating = 8, Frozen = 16 };
    void rememberBackground(bool on);
    bool tinted() const { return m_Flags & (Debug | Blink); }
    void paintBackground(const QColor& color);
    QString sizePolicyName() const;
    // What QLabel's minimum size hint or size hint gives for this label's plain, unwrapped text.
    QSize textSize(bool minimum) const;
    QSize measuredText(const QFontMetrics& metrics, int flags) const;
    int blankLineHeight() const;
    int measureBlankLine() const;

    QColor m_SavedBackground;
    FLabel* m_Owner;
    View* m_View;
    int m_Flags = 0;
    QSize m_FrozenSize{-1, -1};
    // Known once measured for the current font; below 0 until then.
    mutable int m_BlankLineHeight = -1;
    // The text last measured, with the alignment flags and font it was measured in; the flags
    // are below 0 until a text is measured for the current font.
    mutable QString m_MeasuredText;
    mutable int m_MeasuredFlags = -1;
    mutable QSize m_MeasuredSize;
};

class FLabel : public FWidget
{
    Q_OBJECT
public:
    FLabel(View* view, FormElement* element, Decoration* decoration, QWidget* parent);
    ~FLabel() override;

    void attributeChanged(const QString& name, const QString& value) override;
    void setHighlighted(bool on) override;
    int preferredWidth() const override;
    void updateAlignment() override;
    void updateColors(const ColorSpec& text, const ColorSpec& background) override;
    void copyToClipboard() override;

    FLabelImp* label() const { return m_Label; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FLabelImp* m_Label = nullptr;
};

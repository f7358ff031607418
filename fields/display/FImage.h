#pragma once
// The field widget of the Image decoration: the picture that "value" or
// "image" names, scaled to the widget keeping its aspect ("autoScale"), or
// unscaled in a scroll area. Pictures arrive later through the View's image
// delivery. It never holds the focus.

#include <QFrame>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <memory>

#include "fields/base/FWidget.h"

class FImage;
class FTableItem;
class QLabel;
class QTableView;

// A scroll area that never asks its layout for room.
class ImageScrollView : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override { return {0, 0}; }
    QSize minimumSizeHint() const override { return {0, 0}; }
};

class FImageLabel : public QFrame
{
    Q_OBJECT
public:
    FImageLabel(QWidget* parent, const QString& name, FImage* owner);

    QSize sizeHint() const override { return {m_HintWidth, m_HintHeight}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    void setPicture(const QPixmap& pixmap);
    QLabel* label() const { return m_Label; }
    ImageScrollView* scrollView() const { return m_ScrollView; }
    void setImageTitle(const QString& title) { m_ImageTitle = title; }
    QString imageTitle() const { return m_ImageTitle; }

public Q_SLOTS:
    void handleResize();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool autoScale() const;
    QString imageAttribute(const QString& name) const;

    int m_HintWidth = 0;
    int m_HintHeight = 0;
    int m_FrameWidth = 0;
    ImageScrollView* m_ScrollView = nullptr;
    QLabel* m_Label = nullptr;
    QPixmap m_Pixmap;
    FImage* m_Owner;
    QTimer m_ResizeTimer;
    QString m_ImageTitle;
};

class FImage : public FWidget
{
    Q_OBJECT
public:
    FImage(View* view, FormElement* element, Decoration* decoration, QWidget* parent);
    ~FImage() override;

    void attributeChanged(const QString& name, const QString& value) override;
    void takeFocus() override;
    void setImage(const QPixmap& pixmap, const QString& name, bool background) override;
    void updateColors(const ColorSpec& text, const ColorSpec& background) override;
    FTableItem* tableItem() const override { return m_TableItem.get(); }

    // Null in a table cell, which the table draws with the picture.
    FImageLabel* imageLabel() const { return m_ImageLabel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyStretch(const QString& value);
    void requestImage(const QString& name);
    void setCellPicture(const QPixmap& pixmap, const QString& name);

    FImageLabel* m_ImageLabel = nullptr;
    // In a table cell: the table, and the item that shows the picture there.
    QPointer<QTableView> m_Table;
    std::unique_ptr<FTableItem> m_TableItem;
};

/*
 * FProgressBar owns an FProgressBarImp, the QProgressBar it shows, which takes its width from the
 * owner's widthHint and its height from Qt. A change to the minimum, maximum or value only marks
 * the range stale, and the range is worked out when pending changes are applied or when the bar is
 * shown.
 */
#pragma once
// The field widget of the ProgressBar decoration: "value" between the
// decoration's "valueMin" and "valueMax".

#include <QProgressBar>

#include "fields/base/FWidget.h"

class FProgressBar;

class FProgressBarImp : public QProgressBar
{
public:
    FProgressBarImp(QWidget* parent, const QString& name, FProgressBar* owner);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    FProgressBar* m_Owner;
};

class FProgressBar : public FWidget
{
    Q_OBJECT
public:
    FProgressBar(View* view, FormElement* element, Decoration* decoration, QWidget* parent);
    ~FProgressBar() override;

    void attributeChanged(const QString& name, const QString& value) override;
    int extraWidth() const override;
    void applyPendingChanges() override;

    FProgressBarImp* bar() const { return m_Bar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyRange();

    FProgressBarImp* m_Bar = nullptr;
    // Set by attributeChanged and cleared by applyRange, so several changes in a row cost one
    // update.
    bool m_RangeDirty = false;
};

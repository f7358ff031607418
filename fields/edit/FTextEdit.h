#pragma once
// The field widget of the TextEdit decoration: turns node attributes into
// editor settings, decides where Tab and Return go, reports the value and an
// absolute cursor, and remembers the size the user gave the editor per form.

#include <QSize>

#include "fields/base/FWidget.h"

class FMultiLineEdit;
class QKeyEvent;
class QMouseEvent;

class FTextEdit : public FWidget
{
    Q_OBJECT
public:
    FTextEdit(View* view, FormElement* element, Decoration* decoration, QWidget* parent);
    ~FTextEdit() override;

    void attributeChanged(const QString& name, const QString& value) override;
    void copy() override;
    void cut() override;
    void paste() override;
    bool canPaste() const override;
    int extraWidth() const override;
    void sendValue() override;
    void setReadOnly(bool readOnly) override;
    void clearFocus() override;
    void updateColors(const ColorSpec& text, const ColorSpec& background) override;
    void setBackgroundPixmap(const QPixmap& pixmap, bool inherited) override;
    void copyToClipboard() override;

    QSize storedSize() const;
    bool hasStoredSize() const;
    QString settingsKey() const;
    FMultiLineEdit* editor() const { return m_Editor; }
    // Whether the remembered size may be used at all (the window's style may force defaults).
    bool mayUseStoredSize() const { return m_SaveSize; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool keyPress(QKeyEvent* event);
    void mousePress(QMouseEvent* event);
    void applyScrollBars(const QString& value);

    FMultiLineEdit* m_Editor = nullptr;
    bool m_FilterRenewed = false;
    QString m_SettingsKey;
    bool m_SaveSize = false;
    bool m_FirstShowDone = false;
    bool m_InTableColumn = false;
    QSize m_ShownSize{-1, -1};
};

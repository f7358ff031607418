#pragma once
// The multi-line text editor of fields: QTextEdit with the 4GL editing rules
// (case shift, a maximum length in characters, insert or overwrite after the
// View), a size measured in characters and lines that may stretch, and the
// application's actions in its context menu. Qt's setters are not virtual, so
// the rules are enforced where text enters: keys, input methods, paste and drop.

#include <QTextEdit>
#include <optional>

#include "windows/actions/UserPaste.h"

class Decoration;
class FormElement;
class QMenu;

class FMultiLineEdit : public QTextEdit, public OwnPasteHandling
{
    Q_OBJECT
    Q_PROPERTY(QString cursorParagraph READ cursorParagraph)
    Q_PROPERTY(QString cursorPosition READ cursorPosition)
public:
    FMultiLineEdit(QWidget* parent, const QString& name, const Decoration* decoration, FormElement* element);
    ~FMultiLineEdit() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QSize initialSizeHint() const;
    int getBorderWidth() const;

    void setSuppressContextMenu() { m_SuppressContextMenu = true; }
    QString cursorParagraph() const;
    QString cursorPosition() const;
    bool isRichText() const { return m_RichText; }
    // The value as the ZRE sees it: plain text unless the style asks for rich text; the ZRE's own
    // value, unchanged, until the user edits it.
    QString editorText() const;
    // Shows the ZRE's value; one the editor shows already changes nothing there.
    void setEditorText(const QString& text);
    int textLength() const;
    // Typed, pasted and dropped text goes through here: shifted, and cut to the room "maxLength" leaves.
    void insertByRules(const QString& text);
    // The text as the rules let it in, given what it replaces.
    QString admitted(const QString& text) const;
    QMenu* createPopupMenu();

public Q_SLOTS:
    void doSetSizePolicy();

private Q_SLOTS:
    void updateLocalActionViews();
    void copyField();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    const Decoration* decoration() const;
    QString stretch() const;
    int scrollBarAllowance() const;
    bool isCurrent() const;
    void followInsertMode();
    // The clipboard or what is selected, read aside; by the rules once it is in.
    void pasteFrom(ClipboardReader::Source source);
    // Which of the clipboard's data the source is, if it is one of them.
    std::optional<ClipboardReader::Source> clipboardSource(const QMimeData* source) const;

    bool m_SuppressContextMenu = false;
    // The decoration given at construction, for an editor without element.
    const Decoration* m_Decoration;
    FormElement* m_Element;
    QSize m_FixedSize{-1, -1};
    bool m_SizePolicySet = false;
    mutable QSize m_InitialHint{-1, -1};
    bool m_RichText = false;
    // The value last shown, as the ZRE gave it.
    QString m_Value;
};

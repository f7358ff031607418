#pragma once
// The one-line text editor of fields: QLineEdit with the 4GL editing rules
// (insert and overwrite, case shift, a maximum length in the bytes the
// connection sends, pictures edited with a block cursor, automatic next
// field, a cursor the ZRE can set). Qt's setters are not virtual, so the
// rules are enforced where text enters: keys, input methods, paste and drop.
// Pastes read the clipboard aside (UserPaste), and its menu asks nothing of
// the clipboard's owner.

#include <QLineEdit>
#include <QTimer>

#include "windows/actions/UserPaste.h"

class Decoration;
class FormElement;
class FWidget;
class QMenu;

class FLineEdit : public QLineEdit, public OwnPasteHandling
{
    Q_OBJECT
public:
    FLineEdit(QWidget* parent, const QString& name, Decoration* decoration, FormElement* element, FWidget* owner);
    ~FLineEdit() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // These hide QLineEdit's own, so that every caller through a field goes by the rules.
    void setText(const QString& text);
    // The text as the field shows it: a picture's fixed characters complete a short text.
    QString shownText(const QString& text) const;
    void insert(const QString& text);
    void setCursorPosition(int position);
    void selectAll();
    void deselect();
    void cut();
    void paste();
    void setReadOnly(bool readOnly);

    // The maximum length in sent units (bytes of the connection's character set, else characters).
    void setMaxSentLength(int length) { m_MaxSentLength = length; }
    int maxSentLength() const { return m_MaxSentLength; }
    int sentLength(const QString& text) const;
    // The cursor as reported to the ZRE: the block cursor's position in a picture.
    int reportedCursor() const;
    int positionAt(int x);
    // The field's decoration; null once it was removed on its own (the owner forgets it).
    Decoration* decoration() const;
    // The context menu: the edit menu and the application's actions, or the actions and "Copy Field".
    QMenu* createPopupMenu();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;

private Q_SLOTS:
    void onTextChanged(const QString& text);
    void updateLocalActionViews();
    void changeSelectionColor();
    void reallySetCursor();

private:
    QString picture() const;
    bool isPictureMode() const;
    bool isConstruct() const;
    QString shifted(const QString& text) const;
    QChar shiftedCharacter(QChar character) const;
    // Typed and pasted text: line breaks and unsendable characters dropped, shifted, cut to the maximum length.
    void insertText(QString text);
    // The shifted text, cut by whole characters to what the maximum length leaves after `room` sent units.
    QString admitted(const QString& text, int room) const;
    // Typed, pasted or dropped text, by the picture when there is one.
    void enterText(const QString& text);
    // Picture editing
    bool pictureKey(QKeyEvent* event);
    void pictureCharacter(const QString& typedText);
    void picturePaste(const QString& text);
    // Places the characters from the position on by the picture rules, then blocks after them.
    void placeInPicture(const QString& incoming, int position);
    // A key Qt handles itself (delete to the end, word moves, undo...): its edit keeps the picture.
    void qtKeyKeepingPicture(QKeyEvent* event);
    int nextTyped(int from) const;
    int previousTyped(int before) const;
    int picturePosition() const;
    void resetToTemplate(int start, int end);
    void showBlockCursor(int position);
    void triggerNextField();

    // The decoration given at construction, for a line edit without owner.
    Decoration* m_Decoration;
    FormElement* m_Element;
    FWidget* m_Owner;
    int m_PendingCursor = -1;
    QTimer m_CursorTimer;
    bool m_TableCell = false;
    bool m_ReadOnlyFlag = false;
    int m_MaxSentLength = 32000;
    QSize m_FixedHint{-1, -1};
};

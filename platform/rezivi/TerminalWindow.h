#pragma once
// The terminal's window: the plain text of what the terminal shows, and a
// line to type into. A line is sent with a carriage return when Return is
// pressed; while the program reads a password the line is masked. Its text
// area is a grid of rows and columns of the fixed font: the size the
// terminal has.
//
// Laying text out is what costs: a hidden window only keeps the last lines
// it would show, as they would be broken into blocks, and lays them out
// when it is shown; a shown one lays out what came at most every
// layoutInterval, so a program that prints without pause is not slowed to
// the pace of the window.

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>

namespace rezivi {

class TerminalWindow : public QWidget
{
    Q_OBJECT
public:
    // Lines kept in the window.
    static constexpr int maxLines = 5000;
    // Characters of output in one block of the text: a longer line goes on
    // in a new block. Appending to a block lays all of it out again, so
    // output without line breaks would take ever longer to show.
    static constexpr int maxLineLength = 4096;
    // The grid of a window never shown: the size it is made for.
    static constexpr int initialRows = 24;
    static constexpr int initialColumns = 80;
    // Milliseconds from laying out a shown window's new text to laying out
    // what came since.
    static constexpr int layoutInterval = 40;

    explicit TerminalWindow(const QString& title);
    ~TerminalWindow() override;

    void appendText(const QString& text);
    void setMasked(bool masked);
    // The user typed into the window since it was last shown, and it is shown: he watches the session.
    bool isWatched() const { return m_Typed && isVisible(); }
    // The last line the user typed asked the shell to end ("exit", "logout").
    bool lastLineEnds() const { return m_LastLineEnds; }
    // Whole lines and characters the text area shows.
    int rows() const { return m_Rows; }
    int columns() const { return m_Columns; }

Q_SIGNALS:
    void typed(const QByteArray& bytes);
    void gridChanged(int rows, int columns);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void measureGrid();
    // Keeps only the last maxLines lines of what was not laid out yet.
    void dropOldLines();
    void layOutUnshown();

    QPlainTextEdit m_Text;
    QLineEdit m_Line;
    // Output not laid out yet, broken into lines as into the text's blocks.
    QString m_Unshown;
    qsizetype m_UnshownBreaks = 0;
    // So many lines came that the text shown goes, all of it.
    bool m_ReplacesShown = false;
    // Characters of the last block, laid out or not.
    qsizetype m_LineLength = 0;
    QTimer m_LayoutTimer;
    int m_Rows = initialRows;
    int m_Columns = initialColumns;
    bool m_Typed = false;
    bool m_LastLineEnds = false;
};

} // namespace rezivi

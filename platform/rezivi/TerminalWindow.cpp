#include "platform/rezivi/TerminalWindow.h"

#include <QFontDatabase>
#include <QRegularExpression>
#include <QScrollBar>
#include <QVBoxLayout>

namespace rezivi {
namespace {
// A line that asks a shell to end: "exit" (with its status or not) or "logout".
bool endsShell(const QString& line)
{
    static const QRegularExpression ending(QStringLiteral("^\\s*(exit(\\s+\\S+)?|logout)\\s*;?\\s*$"));
    return ending.match(line).hasMatch();
}
} // namespace

TerminalWindow::TerminalWindow(const QString& title)
{
    setWindowTitle(title);
    setObjectName(QStringLiteral("rezivi"));
    m_Text.setObjectName(QStringLiteral("text"));
    m_Text.setReadOnly(true);
    m_Text.setMaximumBlockCount(maxLines);
    m_Text.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_Text.setFocusPolicy(Qt::NoFocus);
    // Always there, so that the columns do not change when the text first fills the window.
    m_Text.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_Line.setObjectName(QStringLiteral("line"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(&m_Text);
    layout->addWidget(&m_Line);
    connect(&m_Line, &QLineEdit::returnPressed, this, [this] {
        m_Typed = true;
        m_LastLineEnds = endsShell(m_Line.text());
        Q_EMIT typed(m_Line.text().toLocal8Bit() + '\r');
        m_Line.clear();
    });
    m_Text.viewport()->installEventFilter(this);
    m_LayoutTimer.setSingleShot(true);
    m_LayoutTimer.setInterval(layoutInterval);
    connect(&m_LayoutTimer, &QTimer::timeout, this, [this] {
        if (!isVisible() || (m_Unshown.isEmpty() && !m_ReplacesShown))
            return;
        layOutUnshown();
        m_LayoutTimer.start();
    });
    const QFontMetrics metrics(m_Text.font());
    resize(metrics.horizontalAdvance(QLatin1Char('M')) * (initialColumns + 2),
           metrics.lineSpacing() * (initialRows + 2));
}

TerminalWindow::~TerminalWindow()
{
    // The text area is taken apart after this window's own part is gone, and its viewport's last
    // events would reach this filter while the text area is half destroyed.
    m_Text.viewport()->removeEventFilter(this);
}

bool TerminalWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_Text.viewport() && event->type() == QEvent::Resize)
        measureGrid();
    return QWidget::eventFilter(watched, event);
}

void TerminalWindow::measureGrid()
{
    // Lines wrap inside the document's margin on both sides; the first
    // line begins below the top margin, and a row counts when it is whole.
    // Lines are laid out a whole pixel apart.
    const QFontMetricsF metrics(m_Text.font());
    const qreal margin = m_Text.document()->documentMargin();
    const QSize area = m_Text.viewport()->size();
    const int rows = qMax(1, int((area.height() - margin) / QFontMetrics(m_Text.font()).lineSpacing()));
    const int columns = qMax(1, int((area.width() - 2 * margin) / metrics.horizontalAdvance(QLatin1Char('M'))));
    if (rows == m_Rows && columns == m_Columns)
        return;
    m_Rows = rows;
    m_Columns = columns;
    Q_EMIT gridChanged(rows, columns);
}

void TerminalWindow::appendText(const QString& text)
{
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), at);
        const qsizetype end = lineEnd < 0 ? text.size() : lineEnd;
        while (at < end) {
            if (m_LineLength == maxLineLength) {
                m_Unshown += QLatin1Char('\n');
                ++m_UnshownBreaks;
                m_LineLength = 0;
            }
            const qsizetype taken = qMin(end - at, maxLineLength - m_LineLength);
            m_Unshown.append(text.constData() + at, taken);
            m_LineLength += taken;
            at += taken;
        }
        if (lineEnd >= 0) {
            m_Unshown += QLatin1Char('\n');
            ++m_UnshownBreaks;
            m_LineLength = 0;
            ++at;
        }
    }
    // Cut once twice as many lines as are kept have come: each character
    // is copied once at most.
    if (m_UnshownBreaks >= 2 * maxLines)
        dropOldLines();
    if (isVisible() && !m_LayoutTimer.isActive()) {
        layOutUnshown();
        m_LayoutTimer.start();
    }
}

void TerminalWindow::dropOldLines()
{
    if (m_UnshownBreaks < maxLines)
        return;
    // The last maxLines lines begin after this many line breaks.
    qsizetype breaks = m_UnshownBreaks - maxLines + 1;
    qsizetype from = 0;
    while (breaks-- > 0)
        from = m_Unshown.indexOf(QLatin1Char('\n'), from) + 1;
    m_Unshown = m_Unshown.mid(from);
    m_UnshownBreaks = maxLines - 1;
    m_ReplacesShown = true;
}

void TerminalWindow::layOutUnshown()
{
    if (m_Unshown.isEmpty() && !m_ReplacesShown)
        return;
    dropOldLines();
    QScrollBar* bar = m_Text.verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    if (m_ReplacesShown)
        m_Text.clear();
    m_Text.moveCursor(QTextCursor::End);
    m_Text.insertPlainText(m_Unshown);
    m_Unshown.clear();
    m_UnshownBreaks = 0;
    m_ReplacesShown = false;
    if (atEnd)
        bar->setValue(bar->maximum());
}

void TerminalWindow::showEvent(QShowEvent* event)
{
    layOutUnshown();
    QWidget::showEvent(event);
}

void TerminalWindow::hideEvent(QHideEvent* event)
{
    // Out of sight, the session is no longer watched until typed into again.
    m_Typed = false;
    QWidget::hideEvent(event);
}

void TerminalWindow::setMasked(bool masked)
{
    m_Line.setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

} // namespace rezivi

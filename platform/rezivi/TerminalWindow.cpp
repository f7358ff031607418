#include "platform/rezivi/TerminalWindow.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

namespace rezivi {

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
        Q_EMIT typed(m_Line.text().toLocal8Bit() + '\r');
        m_Line.clear();
    });
    m_Text.viewport()->installEventFilter(this);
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
    QScrollBar* bar = m_Text.verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    qsizetype lineLength = m_Text.document()->lastBlock().length() - 1;
    QString pieces;
    pieces.reserve(text.size() + text.size() / maxLineLength + 1);
    for (const QChar character : text) {
        if (character == QLatin1Char('\n')) {
            lineLength = 0;
        } else if (lineLength >= maxLineLength) {
            pieces += QLatin1Char('\n');
            lineLength = 1;
        } else {
            ++lineLength;
        }
        pieces += character;
    }
    m_Text.moveCursor(QTextCursor::End);
    m_Text.insertPlainText(pieces);
    if (atEnd)
        bar->setValue(bar->maximum());
}

void TerminalWindow::setMasked(bool masked)
{
    m_Line.setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

} // namespace rezivi

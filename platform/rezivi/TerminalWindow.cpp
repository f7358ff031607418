#include "platform/rezivi/TerminalWindow.h"

#include <QFontDatabase>
#include <QScrollBar>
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
    m_Line.setObjectName(QStringLiteral("line"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(&m_Text);
    layout->addWidget(&m_Line);
    connect(&m_Line, &QLineEdit::returnPressed, this, [this] {
        Q_EMIT typed(m_Line.text().toLocal8Bit() + '\r');
        m_Line.clear();
    });
    const QFontMetrics metrics(m_Text.font());
    resize(metrics.horizontalAdvance(QLatin1Char('M')) * 82, metrics.lineSpacing() * 26);
}

void TerminalWindow::appendText(const QString& text)
{
    QScrollBar* bar = m_Text.verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    m_Text.moveCursor(QTextCursor::End);
    m_Text.insertPlainText(text);
    if (atEnd)
        bar->setValue(bar->maximum());
}

void TerminalWindow::setMasked(bool masked)
{
    m_Line.setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

} // namespace rezivi

#include "core/net/ReceiveSlice.h"

ReceiveSlice::ReceiveSlice()
{
    m_NextTurn.setSingleShot(true);
    m_NextTurn.setInterval(0);
    QObject::connect(&m_NextTurn, &QTimer::timeout, &m_NextTurn, [this] { m_Clock.invalidate(); });
}

bool ReceiveSlice::isSpent()
{
    if (!m_Clock.isValid()) {
        m_Clock.start();
        m_NextTurn.start();
        return false;
    }
    return m_Clock.elapsed() >= sliceMs;
}

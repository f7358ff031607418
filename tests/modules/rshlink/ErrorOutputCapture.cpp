/*
 * Points descriptor 2 at a temporary file from construction to destruction, keeping a duplicate to
 * restore; if the file cannot open, nothing changes.
 */
#include "tests/modules/rshlink/ErrorOutputCapture.h"

#include <unistd.h>

#include "tests/support/FileContents.h"

ErrorOutputCapture::ErrorOutputCapture()
{
    if (!m_File.open())
        return;
    m_Saved = dup(STDERR_FILENO);
    dup2(m_File.handle(), STDERR_FILENO);
}

ErrorOutputCapture::~ErrorOutputCapture()
{
    if (m_Saved < 0)
        return;
    dup2(m_Saved, STDERR_FILENO);
    close(m_Saved);
}

QByteArray ErrorOutputCapture::written()
{
    return readAll(m_File.fileName());
}

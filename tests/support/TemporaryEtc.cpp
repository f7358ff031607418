/*
 * Points the etc files at its temporary directory while it lives, and at an empty path afterwards.
 */
#include "tests/support/TemporaryEtc.h"

#include "core/settings/EtcFiles.h"

TemporaryEtc::TemporaryEtc()
{
    EtcFiles::setDirectory(m_Directory.path());
}

TemporaryEtc::~TemporaryEtc()
{
    EtcFiles::setDirectory(QString());
}

#pragma once
// What the stored form of a shortcut or of one of its rules held that the
// client does not use: written back with it on every save, so that a file or
// settings of a later or another client lose nothing.

#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

#include "core/settings/SettingsTree.h"
#include "core/settings/XmlTree.h"

struct StoredExtras
{
    // Values of names the client does not know: attributes in config.xml,
    // entries in the settings store. Both stores take them.
    QList<std::pair<QString, QVariant>> values;
    // config.xml: the children of the element, in their order.
    XmlNodes fileNodes;
    // The settings store: the sub-keys below the key.
    QList<std::pair<QString, SettingsTree>> storeKeys;

    bool operator==(const StoredExtras&) const = default;
};

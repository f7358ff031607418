#pragma once
// The settings of one window, container or form, kept below a key of its own.
// Nothing is read or written while the store ignores settings or the node's
// style forces defaults ("forceDefaultSettings"), and a key with a name in it
// that is not one key part is never used: an empty name would land in its
// parent's tree, a separator would open other keys.

#include <QString>
#include <QStringList>

class Node;

class NodeSettings
{
public:
    // The key "/" + names joined by "/" + "/"; node's style decides forced defaults.
    NodeSettings(const QStringList& names, const Node* node);

    // Whether a name stands as one key part: not empty and without "/" or "\".
    static bool isKeyPart(const QString& name);

    // The settings under a key part below this one, used exactly when these are and name is one key part.
    NodeSettings subKey(const QString& name) const;

    // Whether stored values are read and written at all.
    bool isUsed() const { return m_Used; }
    QString key() const { return m_Key; }

    // *found tells whether the entry was stored (false while not used).
    QString read(const QString& entry, const QString& def, bool* found = nullptr) const;
    int readInt(const QString& entry, int def, bool* found = nullptr) const;
    void write(const QString& entry, const QString& value) const;
    void write(const QString& entry, int value) const { write(entry, QString::number(value)); }

private:
    NodeSettings() = default;

    QString m_Key;
    bool m_Used = false;
};

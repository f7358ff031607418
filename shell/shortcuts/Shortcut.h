#pragma once
// A saved way to start an application: its parameters (name, type, icon and
// whatever its launcher needs) and, for terminal logins, its rules. The
// variants start it: a terminal login (DirectSh), a local program (LocalSh)
// or an application on the application server (HttpSh).

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include "shell/shortcuts/ConnectionString.h"
#include "shell/shortcuts/StoredExtras.h"

class MonitorView;

class Shortcut : public QObject
{
public:
    using Parameters = QMap<QString, QString>;

    // The shortcut of the kind a type names: "local", "http", anything else a
    // terminal login.
    static Shortcut* create(const QString& type);
    // The shortcut of a type as stored, compared without regard to case;
    // none for a type this client does not know.
    static Shortcut* createStored(const QString& storedType);
    // A shortcut of the kind the type names that holds everything the source
    // holds: parameters, rules and what their stored forms kept.
    static Shortcut* createCopy(const Shortcut& source, const QString& type);

    virtual void start(MonitorView* view, const QString& user, const QString& host, const QString& password,
                       const QString& command, const QString& type) = 0;
    virtual QString name() const { return parameter(nameParameter()); }
    // "direct", "local" or "http".
    virtual QString type() const = 0;

    QString parameter(const QString& name) const { return m_Parameters.value(name); }
    const Parameters& parameters() const { return m_Parameters; }
    void setParameter(const QString& name, const QString& value) { m_Parameters.insert(name, value); }
    void setParameters(const Parameters& parameters) { m_Parameters = parameters; }
    const ConnectionStrings& connectionStrings() const { return m_ConnectionStrings; }
    void setConnectionStrings(const ConnectionStrings& rules) { m_ConnectionStrings = rules; }
    // What the shortcut's stored form held that the client does not use;
    // only the storage reads and sets it.
    const StoredExtras& storedExtras() const { return m_StoredExtras; }
    void setStoredExtras(const StoredExtras& extras) { m_StoredExtras = extras; }

    // Kept in the user's settings rather than in config.xml.
    bool isPerUser() const { return parameter(localParameter()) == QLatin1String("1"); }
    // The monitor window that started the shortcut last.
    MonitorView* view() const;

    static QString nameParameter() { return QStringLiteral("name"); }
    static QString typeParameter() { return QStringLiteral("connecType"); }
    static QString localParameter() { return QStringLiteral("local"); }
    static QString iconParameter() { return QStringLiteral("icon"); }
    // Never written to any store.
    static QString passwordParameter() { return QStringLiteral("password"); }

protected:
    void setView(MonitorView* view);

private:
    Parameters m_Parameters;
    QPointer<MonitorView> m_View;
    ConnectionStrings m_ConnectionStrings;
    StoredExtras m_StoredExtras;
};

#pragma once
// A monitor window for tests: records the log and the application names,
// and keeps a registry of running applications.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "core/monitor/MonitorViewBase.h"

struct LogLine
{
    QString id;
    QString text;
    TvlMessageType type;
};

class TestRegistry : public ApplicationRegistry
{
public:
    ~TestRegistry() override;
    void deleteAll();
    void addApplication(Controller* controller) override;
    void applicationLetIn(Controller* controller) override;
    bool remApplication(Controller* controller) override;
    Controller* findApplication(const QString& id) const override;
    int count() const { return int(m_Applications.size()); }
    // The ids of the applications let in, in the order they were.
    const QStringList& letIn() const { return m_LetIn; }

private:
    QHash<QString, Controller*> m_Applications;
    QStringList m_LetIn;
};

class TestMonitorView : public MonitorViewBase
{
public:
    void writeLog(const Controller* controller, const QString& text, TvlMessageType type) override;
    void setApplicationName(const QString& id, const QString& name) override;
    void endMonitor() override { ++m_EndCount; }
    QWidget* windowWidget() override { return &m_Window; }
    bool isAdmin() const override { return m_Admin; }
    void setAdmin(bool admin) { m_Admin = admin; }
    void fontChoice(QWidget* parent, bool) override { m_FontChoices.append(parent); }
    // The windows for which the font choice was opened, oldest first.
    const QList<QWidget*>& fontChoices() const { return m_FontChoices; }
    ApplicationRegistry* createRegistry(Monitor*) override;
    QString getPictureUrl() const override { return m_PictureUrl; }
    void setPictureUrl(const QString& url) { m_PictureUrl = url; }

    // Lines of one kind, oldest first.
    QStringList lines(TvlMessageType type) const;
    const QList<LogLine>& log() const { return m_Log; }
    QString applicationName(const QString& id) const { return m_Names.value(id); }
    int endCount() const { return m_EndCount; }
    TestRegistry* registry() const { return m_Registry.get(); }

private:
    QWidget m_Window;
    QList<LogLine> m_Log;
    QHash<QString, QString> m_Names;
    std::unique_ptr<TestRegistry> m_Registry;
    int m_EndCount = 0;
    bool m_Admin = false;
    QList<QWidget*> m_FontChoices;
    QString m_PictureUrl = defaultPictureUrl();
};

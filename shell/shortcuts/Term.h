#pragma once
// One running terminal program, listed in the monitor window while it runs.

#include <QObject>
#include <QProcess>
#include <QString>

class Term : public QObject
{
    Q_OBJECT
public:
    Term(const QString& name, const QString& iconFile);
    // Ends the terminal program.
    ~Term() override;

    QString name() const { return m_Name; }
    QString iconFile() const { return m_IconFile; }
    qint64 processId() const { return m_Process.processId(); }
    void start(const QString& program, const QStringList& arguments);
    // Shows the terminal's window when it is hidden, else hides it.
    void toggleVisible();

Q_SIGNALS:
    // The terminal program has ended.
    void ended(Term* term);

private:
    QString m_Name;
    QString m_IconFile;
    QProcess m_Process;
};

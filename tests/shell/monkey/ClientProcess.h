#pragma once
// The client under the monkey: the real program, started as a process of its own, so that a crash is a
// process that ends with its signal and not the end of the test. It runs in a scratch home of its own
// (its settings, its working directory, the folder its file dialogs open in); run by root, it runs as
// "nobody", where nothing but the scratch folder may be written to, so that random keys in a file dialog
// can delete nothing of anyone's.

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>

class ClientProcess
{
public:
    // The program is copied into the scratch folder, where "nobody" may run it.
    explicit ClientProcess(const QString& program);
    ~ClientProcess();

    // Starts the client and waits until it listens; the port it listens on, 0 when it did not start.
    quint16 startListening();
    bool isRunning() const { return m_Process.state() != QProcess::NotRunning; }
    // How the client ended (its signal, or its exit code) and the last of what it wrote; for a client that
    // still runs, the stacks of its threads, where gdb is installed to tell them.
    QString endReport();
    // The folder in which the client's file dialogs open.
    QString filesFolder() const;
    // The title of the client's own window, which the monkey leaves alone.
    static QString monitorTitle();
    // The process that a debugger may attach to, for the stacks of a client that still runs; 0 while the
    // client runs under its own debugger.
    qint64 attachableId() const { return m_UnderDebugger ? 0 : m_Process.processId(); }
    // The stacks of every thread of the running process, as gdb tells them (or why it cannot).
    static QString stacksOf(qint64 processId);

private:
    bool prepareScratch();
    // Whether the client can run where nothing but its scratch folder may be written to.
    bool canConfine() const;
    bool start(quint16 port);
    void takeOutput();
    QString stacks();

    QTemporaryDir m_Root;
    QString m_Program;
    QProcess m_Process;
    QByteArray m_Output;
    bool m_Ready = false;
    bool m_Confined = false;
    bool m_UnderDebugger = false;
};

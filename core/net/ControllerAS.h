#pragma once
// An application behind the application server (the PYX), reached over
// HTTP(S): one client polls with GET requests that the server answers when
// it has output, the other posts the events. Answers are "##" control lines
// and data lines carrying the runtime's stream, which goes into the normal
// receive path.

#include <QByteArray>
#include <QHash>
#include <QHostInfo>
#include <QString>
#include <QUrl>
#include <memory>

#include "core/net/Controller.h"
#include "core/net/FHttpHeader.h"

class FHttp;
class TaskBudget;

class ControllerAS : public Controller
{
    Q_OBJECT
public:
    // The first polling GET of a controller made by a shortcut.
    static constexpr int firstGetSequence = 2;
    // The longest pause before asking again after empty answers in a row.
    static constexpr int longestRepollPause = 1000;
    static constexpr int firstRepollPause = 25;
    // Empty answers to the first GET before the application is given up.
    static constexpr int firstGetTries = 5;
    // The longest text of the server shown in a box.
    static constexpr qsizetype maximumShownText = 2000;

    // The application of a shortcut.
    ControllerAS(Monitor* monitor, const QString& serverUrl, const QString& application, bool mayRememberPassword,
                 int proxyType, const QString& proxyUrl);
    // A task that the server opened ("##NEWTASK="), holding a place of its
    // application's budget, which it gives back when it goes.
    ControllerAS(Monitor* monitor, const QString& serverUrl, const QString& taskId1, const QString& taskId2,
                 qint64 getSequence, bool mayRememberPassword, int proxyType, const QString& proxyUrl,
                 std::shared_ptr<TaskBudget> budget);
    ~ControllerAS() override;

    void closeConnection() override;
    QString connectionType() const override;
    void interrupt(const QString& actionName) override;
    void authorize(const QString& frontEndID, std::function<void(bool authorised)> decided) override;
    bool supportsEncapsulation() const override;
    void writeData(const char* data, qint64 length) override;
    qint64 bytesToWrite() const override;

    // protocol "://" host ":" port of the server URL: where the server's files are.
    QString serverBaseUrl() const;
    QUrl serverUrl() const { return m_ServerUrl; }
    QString serverVersion() const { return m_ServerVersion; }
    bool isRegistered() const { return m_Registered; }

    // Takes one answer of the server; false when the application ends.
    bool parseResponse(const QString& answer);

protected:
    void inputResumed() override;

private Q_SLOTS:
    void resultsReady(const QHostInfo& info);
    void requestFinishedGET(int id, bool error);
    void readyReadGET();
    void doneGET(bool error);
    void requestFinishedPOST(int id, bool error);
    void readyReadPOST();
    void donePOST(bool error);

private:
    ControllerAS(Monitor* monitor, const QString& serverUrl, bool mayRememberPassword, int proxyType,
                 const QString& proxyUrl);
    void start();
    void proxyChosen(const QString& proxy);
    QUrl connectedUrl() const;
    void createClients(const QHostAddress& address);
    QString joinPath(const QString& relative) const;
    QString queryPart() const;
    void firstGet();
    void pollingGet();
    void askAgainAfterEmptyAnswer();
    // The application ends with a box saying why.
    void endWithBox(const QString& text);
    // ... after a request: the error first, then the URL it went to.
    void endWithRequestError(const QString& prefix, const QString& error, const QString& path);
    // A request's whole URL as a box names it, without a password.
    QString requestUrl(const QString& path) const;
    void post(const QByteArray& body);
    void takeLine(const QString& line, bool& dataLine);
    void openTask(const QString& task);
    void showErrorText(bool throughCodec);
    void messageClosed();
    void deliverData();
    void requestFailed(FHttp* client, bool error, const QString& prefix, const QString& path);
    void logServerLine(const QString& line) const;

    QString m_ErrorText;
    QByteArray m_GetAnswer;
    QByteArray m_PostAnswer;
    QUrl m_Proxy;
    // Without the password: that serves only the login.
    QString m_ServerUrlText;
    QUrl m_ServerUrl;
    QString m_UrlPassword;
    bool m_UseTls = false;
    bool m_MayRememberPassword;
    // The data line of the answer being taken, then what waits for the receive path.
    QByteArray m_PendingData;
    QByteArray m_Undelivered;
    QString m_Application;
    QString m_ServerVersion;
    QString m_TaskId1;
    QString m_TaskId2;
    QString m_Data1;
    QString m_Data2;
    // Counted on for as long as the task runs.
    qint64 m_GetSequence = firstGetSequence;
    qint64 m_PostSequence = 1;
    int m_EmptyAnswers = 0;
    FHttpRequestHeader m_PostHeader;
    FHttpRequestHeader m_GetHeader;
    // The paths of the events on their way, by request, so that the box of
    // one that fails names it.
    QHash<int, QString> m_PostPaths;
    QString m_FailedPostPath;
    bool m_Destroying = false;
    bool m_ClosedByServer = false;
    // A refused certificate ends the application without a word.
    bool m_Silent = false;
    bool m_FirstController = true;
    bool m_ShowingMessage = false;
    // The next polling GET waits until the held input has run.
    bool m_PollWhenResumed = false;
    // Shared by the application and all its tasks.
    std::shared_ptr<TaskBudget> m_TaskBudget;
    std::unique_ptr<FHttp> m_PostClient;
    std::unique_ptr<FHttp> m_GetClient;
    bool m_Registered = false;
    int m_GetRequestId = -1;
    int m_PostRequestId = -1;
};

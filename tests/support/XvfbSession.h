#pragma once

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// A private X server for a test, and the programs the test runs on it. The session owns every
// process it starts: Stop() (also run by the destructor, so on every way out of a test) ends the
// programs first, then the server, waits for each, and records a test failure for any process
// that is still there afterwards. Each child is started with a parent-death signal, so a test
// program that is killed (for example by a test timeout) takes the server and the programs along.
//
// The server picks a free display itself (-displayfd) and only lets in clients that present the
// session's own cookie: nobody else on the machine can connect to it while the test runs.
class XvfbSession
{
public:
    XvfbSession();
    ~XvfbSession();
    XvfbSession(const XvfbSession &) = delete;
    XvfbSession &operator=(const XvfbSession &) = delete;

    // True when an Xvfb server can be found on this machine.
    static bool IsAvailable();

    // Starts the server; false with `error` set when it cannot.
    bool Start(QString *error);
    // ":N" once started.
    QString Display() const { return _display; }

    // Starts `program` on this server with `environment` plus DISPLAY, XAUTHORITY and the xcb
    // platform. Standard output and error are merged. The session owns the returned process.
    QProcess *StartProgram(const QString &program, const QStringList &arguments,
                           QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());

    // Ends the programs, then the server; later calls do nothing.
    void Stop();

    // The ids of every process the session started, the server included.
    QList<qint64> StartedPids() const { return _pids; }

private:
    static void End(QProcess &process);

    QTemporaryDir _dir;
    QString _display;
    QString _authorityFile;
    std::unique_ptr<QProcess> _server;
    std::vector<std::unique_ptr<QProcess>> _programs;
    QList<qint64> _pids;
    bool _stopped = false;
};

// True while a process with this id exists (a zombie counts).
bool IsProcessAlive(qint64 pid);

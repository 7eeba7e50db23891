/*
 * Runs a private Xvfb server and the programs a test starts on it, as child processes. Start()
 * writes an authority file with a random cookie, launches the server, reads the display number it
 * prints, and writes the file again for that number. StartProgram() hands the display and the
 * authority file to each program, so it has to follow a successful Start(). The process ids
 * gathered along the way are what Stop() checks at the end, after it has ended the programs and
 * then the server.
 */
#include "support/XvfbSession.h"

#include <QByteArray>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/prctl.h>

#include "support/TestFiles.h"

namespace {

// Writes an authority file with one entry that fits any host: the server takes its cookie from
// it, and clients find it for display `number`.
bool WriteAuthority(const QString &path, const QByteArray &number, const QByteArray &cookie)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // Access is narrowed to the owner while the file is still empty, before the cookie goes in.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QDataStream out(&file); // big-endian, as the format wants
    // Each field is a 16-bit length followed by its bytes: the display number "0" becomes 00 01
    // 30.
    const auto counted = [&](const QByteArray &bytes) {
        out << static_cast<quint16>(bytes.size());
        out.writeRawData(bytes.constData(), static_cast<int>(bytes.size()));
    };
    out << static_cast<quint16>(0xFFFF); // any address family
    counted(QByteArray());
    counted(number);
    counted(QByteArrayLiteral("MIT-MAGIC-COOKIE-1"));
    counted(cookie);
    // QFile buffers its writes, so a full disk may show up only at the flush; without it the error
    // would be lost when the file closes.
    return out.status() == QDataStream::Ok && file.flush();
}

// The child dies with the test program, however that ends.
void DieWithParent()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

} // namespace

XvfbSession::XvfbSession() = default;

XvfbSession::~XvfbSession()
{
    Stop();
}

bool XvfbSession::IsAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

bool XvfbSession::Start(QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error) *error = why;
        return false;
    };
    // A launch that failed also leaves _server set, so a session launches at most one server.
    // Failures before the launch can be retried.
    if (_server) return fail(QStringLiteral("the server was started already"));
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) return fail(QStringLiteral("Xvfb is not installed"));
    if (!_dir.isValid()) return fail(QStringLiteral("no temporary folder for the authority file"));

    QByteArray cookie(16, '\0');
    QRandomGenerator::system()->generate(cookie.begin(), cookie.end());
    _authorityFile = _dir.filePath(QStringLiteral("Xauthority"));
    // The display number is not known yet, so "0" fills the field until the server has reported
    // the real one.
    if (!WriteAuthority(_authorityFile, QByteArrayLiteral("0"), cookie))
        return fail(QStringLiteral("cannot write ") + _authorityFile);

    _server = std::make_unique<QProcess>();
    _server->setChildProcessModifier(DieWithParent);
    // Its log goes to a file: a pipe nobody reads could fill up and stall the server.
    const QString log = _dir.filePath(QStringLiteral("Xvfb.log"));
    _server->setStandardErrorFile(log);
    // With -displayfd 1 the number arrives on standard output, which stays a pipe while standard
    // error goes to the log.
    _server->start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-auth"),
                          _authorityFile, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                          QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24")});
    if (!_server->waitForStarted(10000))
        return fail(QStringLiteral("Xvfb did not start: ") + _server->errorString());
    _pids << _server->processId();

    // The server writes its display number once it accepts clients.
    QByteArray number;
    const QDeadlineTimer deadline(30000);
    // The number may come in pieces: "1" followed by "2\n" is display 12, so digits count only
    // once the newline is there. The loop also ends when the server exits or the time runs out.
    while (!number.endsWith('\n') && !deadline.hasExpired() && _server->state() == QProcess::Running) {
        _server->waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        number += _server->readAllStandardOutput();
    }
    number = number.trimmed();
    bool ok = false;
    number.toInt(&ok);
    // An empty or cut-off answer without digits fails the conversion, and the server's own log
    // then gives the reason.
    if (!ok) return fail(QStringLiteral("Xvfb reported no display: ") + QString::fromLocal8Bit(ReadAll(log)));
    // Clients look their cookie up by display number, so the entry has to carry the real one
    // before a program starts.
    if (!WriteAuthority(_authorityFile, number, cookie))
        return fail(QStringLiteral("cannot write ") + _authorityFile);
    _display = QLatin1Char(':') + QString::fromLatin1(number);
    return true;
}

QProcess *XvfbSession::StartProgram(const QString &program, const QStringList &arguments,
                                    QProcessEnvironment environment)
{
    environment.insert(QStringLiteral("DISPLAY"), _display);
    environment.insert(QStringLiteral("XAUTHORITY"), _authorityFile);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A toolkit that sees this variable could open its windows on the developer's own desktop
    // instead of the test's server.
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setChildProcessModifier(DieWithParent);
    process->start(program, arguments);
    // A program that failed to start has no id to record, but it is still stored and returned, so
    // the caller can read its error.
    if (process->waitForStarted(10000)) _pids << process->processId();
    _programs.push_back(std::move(process));
    return _programs.back().get();
}

void XvfbSession::End(QProcess &process)
{
    if (process.state() == QProcess::NotRunning) return;
    // A polite request first; a process that is still running after ten seconds is killed.
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

void XvfbSession::Stop()
{
    if (_stopped) return;
    _stopped = true;
    // Programs go before the server, as they would otherwise lose their display while still
    // running.
    for (const auto &program : _programs)
        End(*program);
    if (_server) End(*_server);
    for (const qint64 pid : _pids)
        if (IsProcessAlive(pid)) ADD_FAILURE() << "process " << pid << " outlived its X server session";
}

bool IsProcessAlive(qint64 pid)
{
    // kill() takes 0 and negative numbers as process groups, and QProcess reports 0 for a process
    // that is not running.
    if (pid <= 0) return false;
    // Signal 0 delivers nothing and just tests for existence. EPERM means that the process exists
    // but belongs to another user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

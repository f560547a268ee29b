#pragma once

// A child process for the tests, started with posix_spawn and not QProcess: the thread sanitizer
// cannot follow the way QProcess forks, and the tests run in the sanitizer builds too. What the
// child prints goes to a file the test reads.

#include <QByteArray>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <vector>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

class SpawnedProcess
{
public:
    // Starts program (looked up in PATH when it has no slash) with arguments and environment,
    // its standard output and error going to outputFile.
    SpawnedProcess(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
        const QString &outputFile)
        : m_outputFile(outputFile)
    {
        std::vector<QByteArray> argumentBytes{QFile::encodeName(program)};
        for (const QString &argument : arguments)
            argumentBytes.push_back(argument.toLocal8Bit());
        std::vector<QByteArray> environmentBytes;
        for (const QString &entry : environment.toStringList())
            environmentBytes.push_back(entry.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &bytes : argumentBytes)
            argv.push_back(bytes.data());
        argv.push_back(nullptr);
        std::vector<char *> envp;
        for (QByteArray &bytes : environmentBytes)
            envp.push_back(bytes.data());
        envp.push_back(nullptr);

        const QByteArray output = QFile::encodeName(outputFile);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        pid_t pid = 0;
        if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0)
            m_pid = pid;
        else
            m_ended = true;
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnedProcess(const SpawnedProcess &) = delete;
    SpawnedProcess &operator=(const SpawnedProcess &) = delete;
    ~SpawnedProcess()
    {
        if (!hasEnded()) {
            ::kill(m_pid, SIGKILL);
            waitForEnd();
        }
    }

    bool started() const { return m_pid > 0; }
    qint64 pid() const { return m_pid; }

    // Whether the child has ended; collects its exit status when it has.
    bool hasEnded()
    {
        if (m_ended)
            return true;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_ended = true;
            m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return m_ended;
    }
    void waitForEnd()
    {
        if (m_ended)
            return;
        int status = 0;
        if (::waitpid(m_pid, &status, 0) == m_pid)
            m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m_ended = true;
    }
    void kill(int signal) { ::kill(m_pid, signal); }
    // The exit code once ended; -1 for an end by a signal.
    int exitCode() const { return m_exitCode; }

    QByteArray output() const
    {
        QFile file(m_outputFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QString m_outputFile;
    pid_t m_pid = 0;
    bool m_ended = false;
    int m_exitCode = -1;
};

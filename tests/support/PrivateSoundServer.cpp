#include "support/PrivateSoundServer.h"

#include "platform/SoundOutput.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {

namespace {

QString Pulseaudio()
{
    return QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
}

} // namespace

PrivateSoundServer::PrivateSoundServer()
{
    // The server alone: never a sound card of the machine's through ALSA.
    qputenv("SDL_AUDIODRIVER", "pulseaudio");
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(dir_.filePath("native")));
    qputenv("PULSE_COOKIE", QFile::encodeName(dir_.filePath("cookie"))); // none: the server takes anyone
}

PrivateSoundServer::~PrivateSoundServer()
{
    StopRecording();
    Kill();
}

bool PrivateSoundServer::IsInstalled()
{
    return !Pulseaudio().isEmpty() && !QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pacmd")).isEmpty();
}

bool PrivateSoundServer::Start(Sink sink)
{
    if (pid_ > 0 || !dir_.isValid() || !IsInstalled())
        return pid_ > 0;
    sink_ = sink;
    const QByteArray folder = QFile::encodeName(dir_.path());
    const QByteArray program = QFile::encodeName(Pulseaudio());
    // Everything a child needs is made before fork: a test process has
    // threads, and the child only calls exec.
    std::vector<QByteArray> args = {
        program,
        "-n", // none of the system's modules: only those below
        "--daemonize=no",
        "--use-pid-file=yes", // in the server's own folder: pacmd finds the server by it
        "--exit-idle-time=-1",
        // Its sink's thread at real-time priority, as a desktop's server
        // runs (rtkit grants it), and its main thread, which takes in what
        // clients send, at -11, raised further once it answers: a machine
        // busy with other work leaves its sink on time and the game's
        // stream fed, as it does there. (At -11 beside 8 busy loops and
        // tests at nice 19, its main thread was at times late enough for a
        // stream to run dry.)
        "--realtime=yes",
        "--high-priority=yes",
        "--log-target=file:" + folder + "/log",
        "--load=module-native-protocol-unix socket=" + folder + "/native auth-anonymous=1",
        "--load=module-cli-protocol-unix", // pacmd's
    };
    if (sink == Sink::Quick) {
        args.push_back("--load=module-null-sink sink_name=out norewinds=1");
    } else {
        args.push_back("--load=module-null-sink sink_name=out");
        args.push_back("--load=module-suspend-on-idle");
    }
    std::vector<QByteArray> env = {"HOME=" + folder, "XDG_RUNTIME_DIR=" + folder, "XDG_CONFIG_HOME=" + folder,
                                   "PATH=" + qgetenv("PATH")};
    std::vector<char*> argv;
    for (QByteArray& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (QByteArray& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (pid < 0)
        return false;
    pid_ = pid;
    // It answers once pactl gets its information.
    for (int attempt = 0; attempt < 600; ++attempt) {
        QProcess info;
        info.start(QStringLiteral("pactl"), {QStringLiteral("info")});
        if (info.waitForFinished(kHangMs) && info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0) {
            setpriority(PRIO_PROCESS, pid_, -20); // where the test may raise it
            return true;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        usleep(50 * 1000);
    }
    return false;
}

void PrivateSoundServer::Freeze()
{
    if (pid_ > 0)
        kill(pid_, SIGSTOP);
}

void PrivateSoundServer::Thaw()
{
    if (pid_ > 0)
        kill(pid_, SIGCONT);
}

void PrivateSoundServer::Kill()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGKILL);
    kill(pid_, SIGCONT);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    // Its socket stays as a file: a connection to it is refused.
}

std::vector<int> PrivateSoundServer::Streams() const
{
    QProcess list;
    list.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
    list.waitForFinished(kHangMs);
    std::vector<int> streams;
    for (const QByteArray& line : list.readAllStandardOutput().split('\n')) {
        bool number = false;
        const int index = line.split('\t').value(0).toInt(&number);
        if (number)
            streams.push_back(index);
    }
    return streams;
}

void PrivateSoundServer::RemoveStreams()
{
    for (const int index : Streams()) {
        QProcess pacmd;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir_.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
        pacmd.setProcessEnvironment(env);
        pacmd.start(QStringLiteral("pacmd"), {QStringLiteral("kill-sink-input"), QString::number(index)});
        pacmd.waitForFinished(kHangMs);
    }
}

void PrivateSoundServer::SuspendSink(bool suspended)
{
    QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("suspend-sink"), QStringLiteral("out"),
                                                suspended ? QStringLiteral("1") : QStringLiteral("0")});
}

// parec in a process of its own, its output read on a thread as it comes.
struct PrivateSoundServer::Recording {
    pid_t pid = -1;
    int fd = -1;
    std::thread reader;
    std::mutex lock;
    std::vector<qint16> samples; // guarded by lock
    std::vector<Piece> pieces;   // guarded by lock
    int loudest = 0;             // guarded by lock

    void Read()
    {
        RaiseThreadForSound();
        std::vector<unsigned char> buffer(8192);
        std::vector<unsigned char> odd; // an odd byte left between two reads
        for (;;) {
            const ssize_t got = read(fd, buffer.data(), buffer.size());
            if (got <= 0)
                return;
            const qint64 now = SoundClockNs();
            odd.insert(odd.end(), buffer.begin(), buffer.begin() + got);
            const size_t whole = odd.size() / 2;
            std::lock_guard held(lock);
            for (size_t i = 0; i < whole; ++i) {
                const auto sample = qint16(quint16(odd[2 * i]) | quint16(odd[2 * i + 1]) << 8);
                samples.push_back(sample);
                loudest = std::max(loudest, std::abs(int(sample)));
            }
            odd.erase(odd.begin(), odd.begin() + qsizetype(whole * 2));
            pieces.push_back({qint64(samples.size()), now});
        }
    }
};

void PrivateSoundServer::Record()
{
    StopRecording();
    auto recording = std::make_shared<Recording>();
    QByteArray program = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("parec")));
    // A small latency: each piece reaches the test as the sink renders it.
    std::vector<QByteArray> args = {program,         "--device=out.monitor", "--raw",           "--format=s16le",
                                    "--rate=44100", "--channels=1",         "--latency-msec=2"};
    std::vector<char*> argv;
    for (QByteArray& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    int fds[2];
    if (program.isEmpty() || pipe2(fds, O_CLOEXEC) != 0)
        return;
    // The child only calls exec: the test process has threads.
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        // Each piece read as it comes, however busy the machine (where the
        // test may raise it).
        setpriority(PRIO_PROCESS, 0, -20);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return;
    }
    recording->pid = pid;
    recording->fd = fds[0];
    recording->reader = std::thread([r = recording.get()] { r->Read(); });
    recording_ = recording;
}

void PrivateSoundServer::StopRecording()
{
    if (!recording_)
        return;
    kill(recording_->pid, SIGKILL);
    waitpid(recording_->pid, nullptr, 0);
    recording_->reader.join(); // its pipe has ended
    close(recording_->fd);
    recording_.reset();
}

int PrivateSoundServer::Loudest()
{
    if (!recording_)
        return 0;
    std::lock_guard held(recording_->lock);
    return recording_->loudest;
}

qint64 PrivateSoundServer::Recorded()
{
    if (!recording_)
        return 0;
    std::lock_guard held(recording_->lock);
    return qint64(recording_->samples.size());
}

void PrivateSoundServer::TakeRecording(std::vector<qint16>* samples, std::vector<Piece>* pieces)
{
    samples->clear();
    pieces->clear();
    if (!recording_)
        return;
    std::lock_guard held(recording_->lock);
    *samples = recording_->samples;
    *pieces = recording_->pieces;
}

qint64 PrivateSoundServer::SinkLatencyUs() const
{
    QProcess list;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    list.setProcessEnvironment(env);
    list.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sinks")});
    if (!list.waitForFinished(kHangMs))
        return -1;
    const QRegularExpression configured(QStringLiteral("Latency: \\d+ usec, configured (\\d+) usec"));
    const auto match = configured.match(QString::fromUtf8(list.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

} // namespace testsupport

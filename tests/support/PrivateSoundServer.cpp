#include "support/PrivateSoundServer.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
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
    if (recorder_) {
        recorder_->kill();
        recorder_->waitForFinished(5000);
    }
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
        "--realtime=no",
        "--high-priority=no",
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
        if (info.waitForFinished(kHangMs) && info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0)
            return true;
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

void PrivateSoundServer::Record()
{
    if (recorder_) {
        recorder_->kill();
        recorder_->waitForFinished(kHangMs);
    }
    loudest_ = 0;
    recorded_ = 0;
    pending_.clear();
    recorder_ = std::make_unique<QProcess>();
    QObject::connect(recorder_.get(), &QProcess::readyReadStandardOutput, [this] { ReadRecording(); });
    recorder_->start(QStringLiteral("parec"),
                     {QStringLiteral("--device=out.monitor"), QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                      QStringLiteral("--rate=44100"), QStringLiteral("--channels=1"),
                      QStringLiteral("--latency-msec=20")});
    recorder_->waitForStarted(kHangMs);
}

void PrivateSoundServer::ReadRecording()
{
    pending_ += recorder_->readAllStandardOutput();
    const qsizetype samples = pending_.size() / 2;
    for (qsizetype i = 0; i < samples; ++i) {
        const auto sample = qint16(quint16(quint8(pending_[2 * i])) | quint16(quint8(pending_[2 * i + 1])) << 8);
        loudest_ = std::max(loudest_, std::abs(int(sample)));
    }
    recorded_ += samples;
    pending_.remove(0, samples * 2);
}

int PrivateSoundServer::Loudest()
{
    if (recorder_)
        ReadRecording();
    return loudest_;
}

qint64 PrivateSoundServer::Recorded()
{
    if (recorder_)
        ReadRecording();
    return recorded_;
}

} // namespace testsupport

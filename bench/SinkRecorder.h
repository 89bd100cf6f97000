#pragma once
// The default sink's monitor as the benchmark records it (parec, from
// pulseaudio-utils, at 44.1 kHz mono).

#include "BenchSupport.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

// The default sink's monitor, recorded by parec in a process of its own; the
// samples are kept with the time each chunk arrived.
class SinkRecorder {
public:
    bool Start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            execlp("parec", "parec", "--raw", "--format=s16le", "--rate=44100", "--channels=1", "--latency-msec=2",
                   "--device=@DEFAULT_MONITOR@", "--client-name=tapelounet_bench", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return false;
        }
        fd_ = fds[0];
        reader_ = std::thread([this] { Read(); });
        return true;
    }
    void Stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (reader_.joinable())
            reader_.join();
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }
    ~SinkRecorder() { Stop(); }

    struct Chunk {
        size_t end; // samples recorded once it arrived
        std::int64_t ns; // when it arrived (SteadyNs)
    };
    // A copy of what was recorded so far.
    void Take(std::vector<int16_t>* samples, std::vector<Chunk>* chunks)
    {
        std::lock_guard held(lock_);
        *samples = samples_;
        *chunks = chunks_;
    }
    size_t Count()
    {
        std::lock_guard held(lock_);
        return samples_.size();
    }
    // When the sample at index was heard: the arrival of its chunk, less
    // the samples after it in that chunk.
    static std::int64_t HeardNs(const std::vector<Chunk>& chunks, size_t index)
    {
        const auto chunk = std::upper_bound(chunks.begin(), chunks.end(), index,
                                            [](size_t i, const Chunk& c) { return i < c.end; });
        if (chunk == chunks.end())
            return chunks.empty() ? 0 : chunks.back().ns;
        return chunk->ns - std::int64_t(chunk->end - index) * 1000000000 / 44100;
    }
    bool HeardSomething()
    {
        std::lock_guard held(lock_);
        return std::any_of(samples_.begin(), samples_.end(), [](int16_t s) { return s != 0; });
    }

private:
    void Read()
    {
        std::vector<char> buffer(4096);
        char odd = 0;
        bool hasOdd = false;
        for (;;) {
            const ssize_t got = read(fd_, buffer.data(), buffer.size());
            if (got <= 0)
                return;
            const std::int64_t now = SteadyNs();
            std::lock_guard held(lock_);
            ssize_t i = 0;
            if (hasOdd) {
                samples_.push_back(int16_t(uint8_t(odd) | (uint8_t(buffer[0]) << 8)));
                i = 1;
                hasOdd = false;
            }
            for (; i + 1 < got; i += 2)
                samples_.push_back(int16_t(uint8_t(buffer[i]) | (uint8_t(buffer[i + 1]) << 8)));
            if (i < got) {
                odd = buffer[i];
                hasOdd = true;
            }
            chunks_.push_back({samples_.size(), now});
        }
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    std::thread reader_;
    std::mutex lock_;
    std::vector<int16_t> samples_;
    std::vector<Chunk> chunks_;
};

} // namespace bench

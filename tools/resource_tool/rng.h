#pragma once

#include <QString>

#include <cstdint>

// A small deterministic random source (splitmix64). The standard library's
// distributions differ between implementations, so the tool draws its
// scattered flowers, stars and bubbles from this instead: the same seed gives
// the same picture everywhere.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}

    // Seeded from a text (the file name), so each picture has its own
    // sequence that does not change when other manifest lines change.
    static Rng FromText(const QString& text)
    {
        std::uint64_t hash = 1469598103934665603ull; // FNV-1a
        for (QChar c : text) {
            hash ^= c.unicode();
            hash *= 1099511628211ull;
        }
        return Rng(hash);
    }

    std::uint64_t Next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [lo, hi).
    double Uniform(double lo, double hi)
    {
        return lo + (hi - lo) * double(Next() >> 11) * (1.0 / 9007199254740992.0);
    }

    // Uniform integer in [lo, hi].
    int Range(int lo, int hi) { return lo + int(Next() % std::uint64_t(hi - lo + 1)); }

private:
    std::uint64_t state_;
};

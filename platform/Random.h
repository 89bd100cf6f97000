#pragma once
// The framework's random source: InRange gives whole numbers between two
// bounds, both included. Seeded from the clock when made; Seed starts a known
// sequence (tests).

#include <QtGlobal>
#include <random>

class Random {
public:
    Random();
    void Seed(double seed);
    // A number from low to high, both included; low when high < low.
    qint32 InRange(qint32 low, qint32 high);

private:
    std::mt19937_64 engine_;
};

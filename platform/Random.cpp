/*
 * Draws whole numbers from a 64-bit Mersenne Twister seeded with the clock's milliseconds.
 */
#include "platform/Random.h"

#include <QDateTime>

Random::Random()
    : engine_(quint64(QDateTime::currentMSecsSinceEpoch()))
{
}

void Random::Seed(double seed)
{
    engine_.seed(quint64(qint64(seed)));
}

qint32 Random::InRange(qint32 low, qint32 high)
{
    // The distribution needs low <= high.
    if (high < low)
        return low;
    std::uniform_int_distribution<qint32> range(low, high);
    return range(engine_);
}

/*
 * Orders version texts and runs the update components' self-checks. CompareVersions passes each
 * dot-separated part through LeadingNumber and orders the digit strings with CompareNumbers. No
 * part is converted to a number, so parts of any length work.
 */
#include "update/VersionNumbers.h"

#include "platform/MsgBox.h"
#include "platform/Numbers.h"
#include "platform/VersionNumber.h"

#include <QStringList>

namespace {

// The digits a version part begins with, blanks before them skipped and
// leading zeros dropped ("" stands for 0).
QString LeadingNumber(const QString& part)
{
    qsizetype i = 0;
    while (i < part.size() && (part[i] == u' ' || part[i] == u'\t'))
        ++i;
    const qsizetype start = i;
    while (i < part.size() && part[i] >= u'0' && part[i] <= u'9')
        ++i;
    QString digits = part.mid(start, i - start);
    qsizetype zeros = 0;
    while (zeros < digits.size() && digits[zeros] == u'0')
        ++zeros;
    // Dropping zeros makes equal numbers equal texts: "007" gives "7", and "000" gives "" like a
    // part without digits.
    return digits.mid(zeros);
}

// Two whole numbers written in digits without leading zeros.
int CompareNumbers(const QString& a, const QString& b)
{
    // Without leading zeros, the longer digit string is the larger number: "10" against "9" gives
    // 1.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return QString::compare(a, b);
}

} // namespace

int CompareVersions(const QString& a, const QString& b)
{
    const QStringList partsA = a.split(u'.');
    const QStringList partsB = b.split(u'.');
    const qsizetype count = std::max(partsA.size(), partsB.size());
    for (qsizetype i = 0; i < count; ++i) {
        const QString numberA = i < partsA.size() ? LeadingNumber(partsA[i]) : QString();
        const QString numberB = i < partsB.size() ? LeadingNumber(partsB[i]) : QString();
        const int order = CompareNumbers(numberA, numberB);
        // QString::compare may return any magnitude, so the order is brought to -1 or 1.
        if (order != 0)
            return order < 0 ? -1 : 1;
    }
    return 0;
}

qint32 VersionToInt(const QString& version)
{
    return ThreeFieldVersionNumber(version);
}

void CheckUpdateComponentVersion(const QString& component, const QString& own, const QString& current)
{
    // Only for VersionToInt's format message; both results are discarded.
    VersionToInt(own);
    VersionToInt(current);
    if (CompareVersions(own, current) < 0)
        MsgBox(QStringLiteral("Warning !") + EndOfLine + component + QStringLiteral(" version: (") + own
                   + QStringLiteral(") is not current version: (") + current + QStringLiteral(")."),
               MsgBoxInformationIcon);
}

#pragma once
// Version texts: how two versions are ordered, and the update module's old
// version-to-number routine that its components' self-checks use.

#include <QString>
#include <QtGlobal>

// Orders two version texts part by part, each part as a whole number, so
// that 1.10.0 comes after 1.9.0 and before 2.0.0. The texts are split at
// "."; a part counts by the digits it begins with (blanks before them are
// ignored, "2b" counts as 2, a part without digits as 0), and missing parts
// count as 0 (1.2 and 1.2.0 are the same version). Parts of any length are
// compared exactly. Returns a negative number when a comes first, 0 when
// both are the same version, a positive number when a comes after b.
int CompareVersions(const QString& a, const QString& b);

// A version text of exactly three fields "a.b.c" as the number
// 100 × a + 10 × b + c, each field read by its leading number (0 for a field
// without one). Any other number of fields shows "This version string: ...
// is not correctly formated" (an information box) and gives 0. The weights
// suit one-digit fields only: 1.10.0 gives 200, like 2.0.0. Nothing orders
// versions by this number (CompareVersions does that); it stays for the
// format message of the components' self-checks.
qint32 VersionToInt(const QString& version);

// A component's self-check: shows "Warning !", a line break, then
// "<component> version: (<own>) is not current version: (<current>)." in an
// information box when the own version comes before the current one
// (CompareVersions). Each text is first read by VersionToInt, which reports
// one that is not three fields.
void CheckUpdateComponentVersion(const QString& component, const QString& own, const QString& current);

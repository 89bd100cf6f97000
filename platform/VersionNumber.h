#pragma once
#include <QString>
#include <QtGlobal>

// A three-field version "a.b.c" as the number 100 a + 10 b + c (each field
// read as by Val), the weighting the components' version checks use. Any
// other count of fields shows "This version string: ... is not correctly
// formated" and gives 0.
qint32 ThreeFieldVersionNumber(const QString& version);

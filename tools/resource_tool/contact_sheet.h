#pragma once

#include "manifest.h"

#include <QList>
#include <QString>

// Loads every picture of the manifest back from folder and lays them out on
// one PNG, each with its file name and pixel size, transparent parts on a
// checkerboard, so that a person can look at all of them at once. A picture
// that does not load shows as a red box. Returns the number of pictures that
// failed to load.
int WriteContactSheet(const QList<ManifestEntry>& entries, const QString& folder,
                      const QString& outputPath);

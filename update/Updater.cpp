#include "update/Updater.h"

#include "platform/TextStreams.h"

bool CheckAtStart = false;

void InitSparkle()
{
}

void CheckUpdateFromMenu()
{
}

void SetUpdateTexts()
{
}

void ReadUpdatePrefs(TextInputStream& stream)
{
    stream.ReadLine(); // key line
    CheckAtStart = stream.ReadLine() == QStringLiteral("true");
}

void WriteUpdatePrefs(TextOutputStream& stream)
{
    stream.WriteLine(QStringLiteral("CheckAtStart"));
    stream.WriteLine(CheckAtStart ? QStringLiteral("true") : QStringLiteral("false"));
}

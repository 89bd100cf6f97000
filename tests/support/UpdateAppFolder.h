#pragma once
// The update client's settings folder "Sparkle.framework" beside the
// executable, as a test writes it: in a throwaway application folder,
// <tmp>/App/bin/tapelounet, that stands for the running executable while it
// lives, or beside whatever executable is in force.

#include "platform/Application.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace updatesettings {

// The settings text naming feedUrl and, when given, a CA file.
inline QByteArray FeedSettings(const QString& feedUrl, const QString& caFile = QString())
{
    QByteArray text = "# test settings\nFeedURL=" + feedUrl.toUtf8() + "\n";
    if (!caFile.isEmpty())
        text += "CAFile=" + caFile.toUtf8() + "\n";
    return text;
}

// Writes text as the settings file of folder (the folder is made).
inline bool Write(const QString& folder, const QByteArray& text)
{
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/settings.ini"));
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// The settings folder beside the executable in force.
inline QString BesideTheExecutable()
{
    return Application::ExecutableFile().Parent()->NativePath() + QStringLiteral("/Sparkle.framework");
}

} // namespace updatesettings

class UpdateAppFolder {
public:
    UpdateAppFolder()
    {
        valid_ = tmp_.isValid() && QDir(tmp_.path()).mkpath(QStringLiteral("App/bin"));
        Application::SetExecutableFileForTests(FolderItem(tmp_.path() + QStringLiteral("/App/bin/tapelounet")));
    }
    ~UpdateAppFolder() { Application::SetExecutableFileForTests(std::nullopt); }
    UpdateAppFolder(const UpdateAppFolder&) = delete;
    UpdateAppFolder& operator=(const UpdateAppFolder&) = delete;

    bool IsValid() const { return valid_; }
    // The settings folder beside the executable (it may not exist).
    QString SettingsFolder() const { return tmp_.path() + QStringLiteral("/App/bin/Sparkle.framework"); }

    // Writes the settings file with this text (the folder is made).
    bool WriteSettings(const QByteArray& text) const { return updatesettings::Write(SettingsFolder(), text); }
    // A settings file naming feedUrl and, when given, a CA file.
    bool WriteFeed(const QString& feedUrl, const QString& caFile = QString()) const
    {
        return WriteSettings(updatesettings::FeedSettings(feedUrl, caFile));
    }

private:
    QTemporaryDir tmp_;
    bool valid_ = false;
};

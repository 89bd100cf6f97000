#pragma once
#include "content/ContentTestState.h"
#include "content/ResourceCatalogue.h"
#include "platform/Application.h"

#include <QDir>
#include <QTemporaryDir>

// A throwaway application folder, <tmp>/App/bin/tapelounet and
// <tmp>/App/Resources, that the resource getters use while it lives; every
// getter starts from nothing, and ends so.
class AppFolder {
public:
    AppFolder()
    {
        valid_ = tmp_.isValid() && QDir(tmp_.path()).mkpath("App/bin") && QDir(tmp_.path()).mkpath("App/Resources");
        Application::SetExecutableFileForTests(FolderItem(tmp_.path() + "/App/bin/tapelounet"));
        resourcecatalogue::ResetForTests();
    }
    ~AppFolder()
    {
        resourcecatalogue::ResetForTests();
        Application::SetExecutableFileForTests(std::nullopt);
    }
    AppFolder(const AppFolder&) = delete;
    AppFolder& operator=(const AppFolder&) = delete;

    bool IsValid() const { return valid_; }
    // The temporary folder that holds "App".
    QString Root() const { return tmp_.path(); }
    // The Resources folder, with a trailing "/".
    QString Resources() const { return tmp_.path() + "/App/Resources/"; }

private:
    QTemporaryDir tmp_;
    bool valid_ = false;
};

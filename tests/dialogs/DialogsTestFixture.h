#pragma once
// ShellTest for the dialogs: the resource getters read the build's
// application folder, so that the dialogs show the game's own pictures.

#include "content/ResourceCatalogue.h"
#include "dialogs/DialogsTestState.h"
#include "platform/Application.h"
#include "shell/ShellTestFixture.h"
#include "support/TestSupport.h"

class DialogsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Application::SetExecutableFileForTests(FolderItem(QStringLiteral(TAPELOUNET_APP_DIR "/bin/tapelounet")));
        resourcecatalogue::ResetForTests();
    }

    void TearDown() override
    {
        resourcecatalogue::ResetForTests();
        Application::SetExecutableFileForTests(std::nullopt);
        ShellTest::TearDown();
    }
};

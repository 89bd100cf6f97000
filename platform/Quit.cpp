/*
 * Keeps one program-wide quitting flag and a list of actions. SetQuitting sets the flag once and
 * runs the list; after that, OnQuitting runs each new action at once.
 */
#include "platform/Quit.h"

#include <vector>

namespace {
bool gQuitting = false;
std::vector<std::function<void()>>& Actions()
{
    static std::vector<std::function<void()>> actions;
    return actions;
}
} // namespace

bool IsQuitting()
{
    return gQuitting;
}

void SetQuitting()
{
    if (gQuitting)
        return;
    gQuitting = true;
    // Copy: an action may register another one.
    const auto actions = Actions();
    for (const auto& action : actions)
        action();
}

void OnQuitting(std::function<void()> action)
{
    if (gQuitting) {
        action();
        return;
    }
    Actions().push_back(std::move(action));
}

void ResetQuittingForTests()
{
    // The actions stay registered, so a later SetQuitting runs them all again.
    gQuitting = false;
}

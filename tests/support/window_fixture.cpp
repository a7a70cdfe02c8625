/*
 * Resets the test doubles before each test and builds the main window from the fixture's service
 * pointers. Depending on the mode, it leaves the window out, keeps it hidden, or shows it and
 * waits until it is exposed.
 */
#include "support/window_fixture.h"

#include <QTest>

namespace kestrama::testing {

void WindowFixture::init(Window window) {
    // Assigning a fresh prompter drops any script and recorded boxes left by the previous test.
    prompter = {};
    shell.opened.clear();
    clipboard.texts.clear();
    yield.count = 0;
    yield.onYield = nullptr;
    if (window == NoWindow) return;
    form = std::make_unique<Form1>(services());
    if (window == Hidden) return;
    form->show();
    // qFatal ends the whole run, since no check on an unexposed window would mean anything.
    if (!QTest::qWaitForWindowExposed(form.get())) qFatal("the window is not shown");
}

void WindowFixture::cleanup() {
    form.reset();
}

PlatformServices WindowFixture::services() {
    return {.prompter = messages,
            .shell = &shell,
            .clipboard = &clipboard,
            .uiYield = uiYield,
            .directories = directories,
            .contents = contents,
            .files = files,
            .places = {}};
}

}  // namespace kestrama::testing

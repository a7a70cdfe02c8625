#include "support/window_fixture.h"

#include <QTest>

namespace kestrama::testing {

void WindowFixture::init(bool shown) {
    prompter = {};
    yield.count = 0;
    yield.onYield = nullptr;
    form = std::make_unique<Form1>(PlatformServices{.prompter = messages,
                                                    .shell = &shell,
                                                    .clipboard = &clipboard,
                                                    .uiYield = &yield,
                                                    .directories = directories,
                                                    .contents = contents,
                                                    .files = files});
    if (!shown) return;
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) qFatal("the window is not shown");
}

void WindowFixture::cleanup() {
    form.reset();
}

}  // namespace kestrama::testing

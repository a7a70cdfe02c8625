/*
 * Drives the real main window for benchmarks. The constructor hands a scripted prompter and the
 * yield recorder to the window and waits until the window is exposed. Each action then runs
 * through timed, which settles events, brackets the handler with the recorder's run markers, and
 * settles again before the stopwatch is read. The callers compare the prompter's box count before
 * and after the call to tell a clean run from one that showed something.
 */
#include "window_session.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "main_window/form1.h"
#include "support/controls.h"

namespace kestrama::bench {

using kestrama::testing::control;

// The prompter and recorder are declared before form_, so they are destroyed after the window that
// was given pointers to them.
WindowSession::WindowSession() {
    kestrama::PlatformServices services;
    services.prompter = &prompter_;
    services.uiYield = &yields_;
    form_ = std::make_unique<Form1>(services);
    form_->show();
    if (!QTest::qWaitForWindowExposed(form_.get())) throw std::runtime_error("window not shown");
    settle();
}

WindowSession::~WindowSession() = default;

void WindowSession::setSpeedCheck(bool checked) {
    control<QCheckBox>(form_.get(), "SpeedCheck")->setChecked(checked);
}

void WindowSession::selectModeOption(Form1::CompModeOptIndex option) {
    kestrama::testing::modeOption(form_.get(), option)->setChecked(true);
}

QPushButton* WindowSession::button(Form1::BtnIndex index) {
    return kestrama::testing::button(form_.get(), index);
}

double WindowSession::drop(const QByteArray& folder, Side side) {
    const int boxes = boxCount();
    // Any box counted here means the drop did not go through silently, so its text becomes the
    // exception instead of a timing.
    const double seconds = timed([&] { form_->dropPaths({folder}, side); });
    if (boxCount() != boxes)
        throw std::runtime_error("the drop showed a box: " + lastBoxText().toStdString());
    return seconds;
}

double WindowSession::compare() {
    // The answer is scripted before the click because the report box is asked inside the handler.
    // No skips the clipboard copy, so only the comparison and its report are timed.
    prompter_.script({kestrama::MessageAnswer::No});
    const int boxes = boxCount();
    const double seconds = timed([&] { form_->Btn_Click(Form1::BtnIndex::Compare); });
    if (boxCount() != boxes + 1) throw std::runtime_error("the comparison showed no report");
    return seconds;
}

double WindowSession::synchronise() {
    const int boxes = boxCount();
    const double seconds = timed([&] { form_->Btn_Click(Form1::BtnIndex::Synchronise); });
    if (boxCount() != boxes)
        throw std::runtime_error("the synchronisation reported: " + lastBoxText().toStdString());
    return seconds;
}

double WindowSession::clickHeader(kestrama::ListColumn column) {
    return timed([&] { form_->Liste_ColumnClick(column); });
}

QString WindowSession::lastBoxText() const {
    return prompter_.asked.isEmpty() ? QString() : prompter_.asked.last().text;
}

template <typename Handler>
double WindowSession::timed(Handler handler) {
    // Settling first keeps events left from earlier calls out of the measurement. Settling after
    // the handler counts the layout and repaint it caused.
    settle();
    yields_.runStarts();
    const Stopwatch watch;
    handler();
    yields_.runEnded();
    settle();
    const double seconds = watch.seconds();
    lastGapMs_ = yields_.longestGapMs();
    lastTurns_ = yields_.turns();
    if (std::getenv("KESTRAMA_BENCH_DEBUG"))
        std::fprintf(stderr, "  run %.3f s, %lld turns taking %.3f s, longest gap %.1f ms\n",
                     seconds, lastTurns_, yields_.secondsInTurns(), lastGapMs_);
    return seconds;
}

void WindowSession::settle() {
    // Delayed layouts run from a zero timer, repaints from posted update requests.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

}  // namespace kestrama::bench

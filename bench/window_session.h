#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "list/list_column.h"
#include "list/side.h"
#include "main_window/form1.h"
#include "measure.h"
#include "support/scripted_prompter.h"
#include "yield_recorder.h"

class QPushButton;

namespace kestrama::bench {

// The real main window, shown on the offscreen platform, driven through its own handlers.
// Each timed call covers the handler and the view catching up afterwards (layout and
// repaint), as a user would wait for them.
class WindowSession {
public:
    WindowSession();
    ~WindowSession();

    Form1& form() { return *form_; }
    void setSpeedCheck(bool checked);
    void selectModeOption(Form1::CompModeOptIndex option);
    QPushButton* button(Form1::BtnIndex index);

    // A drop of the folder on that side, as the window hands a drop to the intake.
    double drop(const QByteArray& folder, Side side);
    double dropLeft(const QByteArray& folder) { return drop(folder, Side::Left); }
    double dropRight(const QByteArray& folder) { return drop(folder, Side::Right); }
    // The compare button; the report box is answered with No, and its text is kept.
    double compare();
    // The synchronise button (age mode must be selected).
    double synchronise();
    double clickHeader(kestrama::ListColumn column);

    // The longest gap between two yields of the last timed call.
    double lastLongestGapMs() const { return lastGapMs_; }
    long long lastYieldTurns() const { return lastTurns_; }
    // The text of the last box the program showed, and how many it showed so far.
    QString lastBoxText() const;
    int boxCount() const { return int(prompter_.asked.size()); }

private:
    template <typename Handler>
    double timed(Handler handler);
    void settle();

    kestrama::testing::ScriptedPrompter prompter_;
    YieldRecorder yields_;
    std::unique_ptr<Form1> form_;
    double lastGapMs_ = 0;
    long long lastTurns_ = 0;
};

}  // namespace kestrama::bench

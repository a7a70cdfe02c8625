#include "platform/qt/qt_message_prompter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <utility>
#include <vector>

#include "platform/native_path.h"

namespace kestrama {
namespace {

struct ButtonChoice {
    QMessageBox::StandardButton standard;
    const char* germanText;
    MessageAnswer answer;
};

std::vector<ButtonChoice> buttonsFor(MessageButtons set) {
    switch (set) {
        case MessageButtons::YesNo:
            return {{QMessageBox::Yes, "&Ja", MessageAnswer::Yes},
                    {QMessageBox::No, "&Nein", MessageAnswer::No}};
        case MessageButtons::AbortRetryIgnore:
            return {{QMessageBox::Abort, "&Abbrechen", MessageAnswer::Abort},
                    {QMessageBox::Retry, "&Wiederholen", MessageAnswer::Retry},
                    {QMessageBox::Ignore, "&Ignorieren", MessageAnswer::Ignore}};
        case MessageButtons::Ok:
            break;
    }
    return {{QMessageBox::Ok, "OK", MessageAnswer::Ok}};
}

QMessageBox::Icon iconFor(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Critical:
            return QMessageBox::Critical;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// The box as text, laid out the way desktop users know from copying a message box:
// title, text and buttons between dashed lines.
QString boxAsText(const QMessageBox& box) {
    const QString separator = QStringLiteral("---------------------------\n");
    QString text = separator + box.windowTitle() + QLatin1Char('\n') + separator + box.text() +
                   QLatin1Char('\n') + separator;
    for (const QAbstractButton* button : box.buttons())
        text += QString(button->text()).remove(QLatin1Char('&')) + QStringLiteral("   ");
    return text + QLatin1Char('\n') + separator;
}

}  // namespace

MessageAnswer QtMessagePrompter::ask(const MessageRequest& request) {
    QMessageBox box(parent_);
    box.setWindowTitle(request.title);
    box.setIcon(iconFor(request.icon));
    box.setTextFormat(Qt::PlainText);
    // Lines are separated by carriage returns; Qt breaks lines at line feeds. Any other
    // control character can only have come with a name: it shows, and breaks nothing.
    QString text = withControlsVisible(request.text, QLatin1Char('\r'));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(text);

    const std::vector<ButtonChoice> choices = buttonsFor(request.buttons);
    QMessageBox::StandardButtons standards;
    for (const ButtonChoice& choice : choices) standards |= choice.standard;
    box.setStandardButtons(standards);
    for (const ButtonChoice& choice : choices)
        box.button(choice.standard)->setText(QString::fromUtf8(choice.germanText));
    const int defaultIndex =
        request.defaultButton >= 0 && request.defaultButton < int(choices.size())
            ? request.defaultButton
            : 0;
    box.setDefaultButton(choices[std::size_t(defaultIndex)].standard);
    // Escape picks the harmless answer where the set has one.
    if (request.buttons == MessageButtons::YesNo) box.setEscapeButton(QMessageBox::No);
    // Ctrl+C copies the whole box, so that a message can be pasted into a report.
    auto* copy = new QShortcut(QKeySequence::Copy, &box);
    QObject::connect(copy, &QShortcut::activated, &box,
                     [&box] { QGuiApplication::clipboard()->setText(boxAsText(box)); });

    const auto clicked = QMessageBox::StandardButton(box.exec());
    for (const ButtonChoice& choice : choices)
        if (choice.standard == clicked) return choice.answer;
    // Closed by the window frame: the box's escape answer.
    return request.buttons == MessageButtons::YesNo              ? MessageAnswer::No
           : request.buttons == MessageButtons::AbortRetryIgnore ? MessageAnswer::Abort
                                                                 : MessageAnswer::Ok;
}

}  // namespace kestrama

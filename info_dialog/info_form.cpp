/*
 * Builds and runs the info window. The constructor loads the resources, then createControls builds
 * the logo, a wrapped text label, a rule and five buttons, and Form_Load fills in the text, sizes
 * and places the window, and sets the tooltips and title. Each button's click calls Btn_Click with
 * its index, and the logo's click calls Image1_Click. Both open addresses through the shell,
 * except the close button.
 */
#include "info_dialog/info_form.h"

#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "info_dialog/info_texts.h"
#include "platform/message_prompter.h"
#include "shell/quensammlung.h"
#include "widgets/clickable_image.h"

// Q_INIT_RESOURCE cannot be used inside a namespace, so it is wrapped in this file-scope function.
// It registers the compiled resources so that the ":/kestrama/..." paths below can load.
static void initInfoResources() {
    Q_INIT_RESOURCE(kestrama);
}

namespace {

constexpr int kTextWidth = 400;

}  // namespace

InfoForm::InfoForm(kestrama::DesktopShell& shell, const QRect& screen)
    : QWidget(nullptr), shell_(shell) {
    // This must run before createControls, which loads the icon and the logo from those resources.
    initInfoResources();
    // Closing deletes the window, so the close button (index 3) also ends the object's life.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("InfoForm"));
    createControls();
    Form_Load(screen);
}

void InfoForm::createControls() {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/kestrama/icon.png")));
    setWindowTitle(QStringLiteral("Info"));

    Image1 = new kestrama::ClickableImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QPixmap(QStringLiteral(":/kestrama/logo.png")));
    Image1->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    Image1->setToolTip(QString::fromUtf8("Ein Klick auf das Logo führt Sie zur Homepage von ") +
                       kestrama::productName() + QLatin1Char('.'));

    Label[0] = new QLabel(this);
    Label[0]->setObjectName(QStringLiteral("Label0"));
    Label[0]->setTextFormat(Qt::PlainText);
    Label[0]->setWordWrap(true);
    Label[0]->setFixedWidth(kTextWidth);
    Label[0]->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    const char* captions[] = {"&E-Mail", "&Homepage", "&Download", "Fenster &schliessen",
                              "Über &uns"};
    auto* buttons = new QHBoxLayout;
    // The loop visits the indices in this order so that index 3, the close button, is laid out
    // last, after a stretch, at the right edge. Each button keeps its caption's index in Btn and
    // in Btn_Click.
    for (int i : {0, 1, 2, 4, 3}) {
        auto* button = new QPushButton(QString::fromUtf8(captions[i]), this);
        button->setObjectName(QStringLiteral("Btn%1").arg(i));
        // Only Btn[3] is the default button, so Enter closes the window rather than pressing
        // whichever button has focus.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, i] { Btn_Click(qint16(i)); });
        Btn[std::size_t(i)] = button;
        if (i == 3) buttons->addStretch();
        buttons->addWidget(button);
    }
    Btn[3]->setToolTip(QStringLiteral("... bringt Sie zurück zum Programm"));
    Btn[3]->setDefault(true);
    connect(Image1, &kestrama::ClickableImage::clicked, this, [this] { Image1_Click(); });

    auto* content = new QHBoxLayout;
    content->addWidget(Image1, 0, Qt::AlignTop);
    content->addSpacing(8);
    content->addWidget(Label[0]);
    auto* layout = new QVBoxLayout(this);
    // The window takes the layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(content);
    layout->addWidget(line);
    layout->addLayout(buttons);
}

void InfoForm::Form_Load(const QRect& screen) {
    // infoText separates lines with '\r', which QLabel does not break on, so each '\r' becomes
    // '\n'.
    Label[0]->setText(kestrama::infoText(QDate::currentDate().toString(QStringLiteral("yyyy")))
                          .replace(QLatin1Char('\r'), QLatin1Char('\n')));
    // Activating the layout now makes size() final, which the centring below needs.
    layout()->activate();
    move(kestrama::infoFormPosition(screen, size()));
    LoadToolTips();
    setWindowTitle(QString::fromUtf8("Info über ") + kestrama::productName());
}

void InfoForm::LoadToolTips() {
    Btn[4]->setToolTip(kestrama::webButtonToolTip(kestrama::kMakerPageAddress));
    Btn[0]->setToolTip(kestrama::mailButtonToolTip());
    Btn[1]->setToolTip(kestrama::webButtonToolTip(kestrama::kHomePageAddress));
    Btn[2]->setToolTip(kestrama::webButtonToolTip(kestrama::kDownloadPageAddress));
}

void InfoForm::Btn_Click(qint16 index) {
    switch (index) {
        case 0:
            // The mail target names the system's version in its subject and is passed on as UTF-8
            // bytes.
            QUENSAMMLUNG::ShellOpen(
                shell_, kestrama::supportMailTarget(QUENSAMMLUNG::OsVersionText()).toUtf8());
            break;
        case 1:
            QUENSAMMLUNG::ShellOpen(shell_, kestrama::kHomePageAddress);
            break;
        case 2:
            QUENSAMMLUNG::ShellOpen(shell_, kestrama::kDownloadPageAddress);
            break;
        case 3:
            close();
            break;
        case 4:
            QUENSAMMLUNG::ShellOpen(shell_, kestrama::kMakerPageAddress);
            break;
        // Any index without a button does nothing.
        default:
            break;
    }
}

void InfoForm::Image1_Click() {
    QUENSAMMLUNG::OpenHomePage(shell_);
}

#include "info_dialog/info_form.h"

InfoForm::InfoForm(kestrama::DesktopShell& shell) : QWidget(nullptr), shell_(shell) {
    setAttribute(Qt::WA_DeleteOnClose);
}

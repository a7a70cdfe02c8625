#pragma once

class QCoreApplication;

namespace kestrama {

// Loads Qt's own German translation, so that Qt's standard texts (buttons, the context
// menu of text boxes) read German. Returns false when the translation is not installed.
bool installGermanTranslation(QCoreApplication& app);

}  // namespace kestrama

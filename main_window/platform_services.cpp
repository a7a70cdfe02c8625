/*
 * Builds the window's service set from what the caller passed: each null service pointer is
 * replaced by a real Qt or POSIX implementation that this owner keeps alive. Services handed in
 * stay the caller's.
 */
#include "main_window/platform_services.h"

#include "platform/places/desktop_place_resolver.h"
#include "platform/posix/posix_content_reader.h"
#include "platform/posix/posix_directory_lister.h"
#include "platform/posix/posix_file_operations.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_desktop_shell.h"
#include "platform/qt/qt_message_prompter.h"
#include "platform/qt/qt_ui_yield.h"

namespace kestrama {
namespace {

// Returns the given service untouched; only when it is null is a Real built from args and kept in
// owned, so the pointer lives as long as that member.
template <typename Real, typename Service, typename... Args>
Service* orOwn(Service* given, std::unique_ptr<Service>& owned, Args&&... args) {
    if (given) return given;
    owned = std::make_unique<Real>(std::forward<Args>(args)...);
    return owned.get();
}

}  // namespace

// Copying given first keeps its place lookup's time limit and any resolver it brings.
ServiceOwner::ServiceOwner(const PlatformServices& given, QWidget* boxParent) : used_(given) {
    used_.prompter = orOwn<QtMessagePrompter>(given.prompter, ownPrompter_, boxParent);
    used_.shell = orOwn<QtDesktopShell>(given.shell, ownShell_);
    used_.clipboard = orOwn<QtClipboard>(given.clipboard, ownClipboard_);
    used_.uiYield = orOwn<QtUiYield>(given.uiYield, ownUiYield_);
    used_.directories = orOwn<PosixDirectoryLister>(given.directories, ownDirectories_);
    used_.contents = orOwn<PosixContentReader>(given.contents, ownContents_);
    used_.files = orOwn<PosixFileOperations>(given.files, ownFiles_);
    if (!used_.places.resolver) used_.places.resolver = std::make_shared<DesktopPlaceResolver>();
}

ServiceOwner::~ServiceOwner() = default;

}  // namespace kestrama

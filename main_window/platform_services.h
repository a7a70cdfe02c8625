#pragma once

#include <memory>

#include "main_window/place_lookup.h"

class QWidget;

namespace kestrama {

class Clipboard;
class ContentReader;
class DesktopShell;
class DirectoryLister;
class FileOperations;
class MessagePrompter;
class UiYield;

// The collaborators that leave the process or wait for a person. Any left null is
// replaced by the real Qt implementation; tests pass their doubles.
struct PlatformServices {
    MessagePrompter* prompter = nullptr;
    DesktopShell* shell = nullptr;
    Clipboard* clipboard = nullptr;
    UiYield* uiYield = nullptr;
    DirectoryLister* directories = nullptr;
    ContentReader* contents = nullptr;
    FileOperations* files = nullptr;
    // How network places are found; without a resolver, the desktop's (GIO, kio-fuse).
    PlaceLookup places;
};

// The services a window works with: the ones given, and for the rest the real ones, owned
// here for the window's lifetime.
class ServiceOwner {
public:
    // The real prompter's boxes belong to boxParent.
    ServiceOwner(const PlatformServices& given, QWidget* boxParent);
    ~ServiceOwner();
    ServiceOwner(const ServiceOwner&) = delete;
    ServiceOwner& operator=(const ServiceOwner&) = delete;

    // Every service set.
    const PlatformServices& services() const { return used_; }

private:
    std::unique_ptr<MessagePrompter> ownPrompter_;
    std::unique_ptr<DesktopShell> ownShell_;
    std::unique_ptr<Clipboard> ownClipboard_;
    std::unique_ptr<UiYield> ownUiYield_;
    std::unique_ptr<DirectoryLister> ownDirectories_;
    std::unique_ptr<ContentReader> ownContents_;
    std::unique_ptr<FileOperations> ownFiles_;
    PlatformServices used_;
};

}  // namespace kestrama

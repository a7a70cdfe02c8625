#include "platform/places/gio_place_resolver.h"

#include <dlfcn.h>

namespace kestrama {
namespace {

// The four calls of GLib's C interface the question takes; all thread-safe.
struct GioCalls {
    void* (*fileForUri)(const char* uri) = nullptr;
    char* (*pathOf)(void* file) = nullptr;
    void (*unref)(void* object) = nullptr;
    void (*freeText)(void* text) = nullptr;

    bool complete() const { return fileForUri && pathOf && unref && freeText; }
};

template <typename Function>
void bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
}

// Loaded once and kept: GLib cannot be unloaded safely once it has started its threads.
GioCalls loadGio() {
    GioCalls calls;
    void* library = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) return calls;
    // GObject and GLib come with GIO; the handle finds their symbols too.
    bind(library, "g_file_new_for_uri", calls.fileForUri);
    bind(library, "g_file_get_path", calls.pathOf);
    bind(library, "g_object_unref", calls.unref);
    bind(library, "g_free", calls.freeText);
    return calls;
}

const GioCalls& gio() {
    static const GioCalls calls = loadGio();
    return calls;
}

}  // namespace

QByteArray GioPlaceResolver::localPathOf(const QUrl& place) {
    const GioCalls& calls = gio();
    if (!calls.complete()) return {};
    // The URL goes over as one argument; GIO parses it itself.
    void* file = calls.fileForUri(place.toEncoded().constData());
    if (!file) return {};
    char* path = calls.pathOf(file);
    const QByteArray found = path ? QByteArray(path) : QByteArray();
    calls.freeText(path);
    calls.unref(file);
    return found.startsWith('/') ? found : QByteArray();
}

}  // namespace kestrama

#include "support/session_client.h"

#include <dlfcn.h>

namespace kestrama::testing {

void joinSessionBus(const QProcessEnvironment& environment) {
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"})
        qputenv(name, environment.value(QString::fromLatin1(name)).toLocal8Bit());
    void* gio = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!gio) return;
    using BusGet = void* (*)(int, void*, void**);
    using SetExitOnClose = void (*)(void*, int);
    const auto busGet = reinterpret_cast<BusGet>(::dlsym(gio, "g_bus_get_sync"));
    const auto setExitOnClose =
        reinterpret_cast<SetExitOnClose>(::dlsym(gio, "g_dbus_connection_set_exit_on_close"));
    if (!busGet || !setExitOnClose) return;
    constexpr int kSessionBus = 2;  // G_BUS_TYPE_SESSION
    // Not given back: GLib hands this one connection to every user of the session bus.
    if (void* bus = busGet(kSessionBus, nullptr, nullptr)) setExitOnClose(bus, 0);
}

}  // namespace kestrama::testing

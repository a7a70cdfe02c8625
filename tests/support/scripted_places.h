#pragma once

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <condition_variable>
#include <mutex>

#include "platform/place_resolver.h"

namespace kestrama::testing {

// Stands in for the desktop's mounts: answers the paths it was given for URLs (in their
// encoded form), nothing for any other, and records every URL it was asked for. Held, it
// keeps every question waiting until released, as a network that does not answer would.
class ScriptedPlaces final : public PlaceResolver {
public:
    ~ScriptedPlaces() override { release(); }

    QByteArray localPathOf(const QUrl& place) override {
        std::unique_lock lock(mutex_);
        const QString url = QString::fromLatin1(place.toEncoded());
        asked_ << url;
        released_.wait(lock, [this] { return !holding_; });
        return paths_.value(url);
    }
    void answer(const QString& url, const QByteArray& path) {
        const std::lock_guard lock(mutex_);
        paths_.insert(url, path);
    }
    void hold() {
        const std::lock_guard lock(mutex_);
        holding_ = true;
    }
    void release() {
        const std::lock_guard lock(mutex_);
        holding_ = false;
        released_.notify_all();
    }
    QStringList asked() const {
        const std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool holding_ = false;
    QHash<QString, QByteArray> paths_;
    QStringList asked_;
};

}  // namespace kestrama::testing

#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <algorithm>

#include "platform/file_identity.h"

namespace kestrama::testing {

// The answer a file system that folds letter case gives for an absolute path: every
// spelling of an existing path is one file. The test machine's own file system tells case
// apart, so this stands in for a FAT stick or a case-folded folder.
inline FileIdentity caseFoldedIdentity(const QByteArray& path) {
    QString resolved = QStringLiteral("/");
    for (const QByteArray& component : path.split('/')) {
        if (component.isEmpty()) continue;
        const QString name = QFile::decodeName(component);
        const QStringList entries = QDir(resolved).entryList(QDir::AllEntries | QDir::Hidden |
                                                             QDir::System | QDir::NoDotAndDotDot);
        const auto found = std::find_if(entries.begin(), entries.end(), [&](const QString& entry) {
            return entry.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (found == entries.end()) return {};
        resolved = QDir(resolved).filePath(*found);
    }
    return {1, quint64(qHash(path.toLower())) | 1};
}

}  // namespace kestrama::testing

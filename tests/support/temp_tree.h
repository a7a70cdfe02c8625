#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

namespace kestrama::testing {

// A real folder tree in a temporary directory, removed with the object.
class TempTree {
public:
    TempTree();
    // Below another folder than the usual temporary one (another file system).
    explicit TempTree(const QString& under);
    // The root, without a trailing '/'.
    QString root() const { return dir_.path(); }
    QByteArray nativeRoot() const;
    // Absolute path of a relative one.
    QString path(const QString& relative) const;

    // Creates the file (and the folders on its way) with the given contents; when
    // modified is valid, the file's modification time is set to it.
    void addFile(const QString& relative, const QByteArray& contents = {},
                 const QDateTime& modified = QDateTime());
    // Same for a name given as native bytes (which may be invalid UTF-8).
    void addNativeFile(const QByteArray& relative, const QByteArray& contents = {});
    void addDir(const QString& relative);
    void setModified(const QString& relative, const QDateTime& modified);
    QByteArray contents(const QString& relative) const;
    bool exists(const QString& relative) const;

private:
    QTemporaryDir dir_;
};

}  // namespace kestrama::testing

#include <QTest>
#include <vector>

#include "list/path_store.h"
#include "support/test_registry.h"

using kestrama::PathStore;
using kestrama::PathView;

class PathStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Paths come back byte for byte, whatever folders they share, in whatever order the
    // folders return, however many there are.
    void pathsReadBackAsAdded() {
        std::vector<QByteArray> paths{"datei.txt",
                                      "a/datei.txt",
                                      "a/zweite",
                                      "ab/datei.txt",  // a folder whose name starts like another's
                                      "a/b/c/tief",
                                      "a/datei.txt",  // the same path twice
                                      "Ordner/\xff\xfe",
                                      "ordner/",  // no file name after the folder
                                      "/",
                                      "a/zurück"};
        for (int i = 0; i < 300; ++i)  // enough folders that the look-up table grows
            paths.push_back(QByteArrayLiteral("viele/o") + QByteArray::number(i) + "/f");
        paths.push_back("a/wieder");  // an early folder after many others

        PathStore store;
        std::vector<PathStore::Ref> refs;
        refs.reserve(paths.size());
        for (const QByteArray& path : paths) refs.push_back(store.add(path));
        QCOMPARE(store.add(QByteArray()), PathStore::kEmpty);
        QVERIFY(store.view(PathStore::kEmpty).isEmpty());
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const PathView view = store.view(refs[i]);
            QCOMPARE(view.toByteArray(), paths[i]);
            QVERIFY(view == QByteArrayView(paths[i]));
            QCOMPARE(view.size(), paths[i].size());
            QVERIFY(view.leaf().indexOf('/') < 0);
        }
        QVERIFY(store.view(refs[1]) == store.view(refs[5]));
        QVERIFY(!(store.view(refs[1]) == QByteArrayView("a/datei.tx")));
        QVERIFY(!(store.view(refs[1]) == QByteArrayView("ab/datei.tx")));
        QVERIFY(!(store.view(refs[1]) == store.view(refs[3])));
        // A folder's path is kept once: the second file of a folder costs its own name only.
        QCOMPARE(PathStore::storedBytesOf(store.view(refs[2])),
                 PathStore::storedBytesOf(PathView({}, "zweite")));
    }

    // Any stretch of a path, across the border of folder and file name.
    void copiesAnyStretch() {
        PathStore store;
        const QByteArray path = "ordner/unter/datei.txt";
        const PathView view = store.view(store.add(path));
        for (qsizetype from = 0; from <= path.size(); ++from) {
            for (qsizetype n = 0; from + n <= path.size(); ++n) {
                QByteArray part(n, '\0');
                view.copy(from, n, part.data());
                QCOMPARE(part, path.mid(from, n));
            }
        }
    }
};

KESTRAMA_REGISTER_TEST(PathStoreTest);

#include "test_path_store.moc"

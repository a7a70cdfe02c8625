#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "support/fixing_prompter.h"
#include "support/run_fixture.h"
#include "support/seamed_files.h"

namespace kestrama::testing {

// Two real folders that a test drops, marks rows of and synchronises, without a window, on
// the real file layer with its seams (`seamedFiles`) open to the test.
class SyncFixture : public RunFixture {
public:
    SyncFixture();

    QList<MessageRequest>& boxes() { return boxPrompter.answers.asked; }

    // The row whose left name, or else right name, is name; -1 when there is none.
    int rowOf(const QByteArray& name);
    void mark(const QByteArray& name, const QString& marker);
    // The run the synchronise button starts.
    void synchronise();

    FixingPrompter boxPrompter;
    SeamedFiles seamedFiles;
};

}  // namespace kestrama::testing

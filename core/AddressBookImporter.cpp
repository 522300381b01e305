#include "AddressBookImporter.h"

#include "General.h"
#include "UnitSysParams.h"

#include <QSet>
#include <QThread>

namespace {

using Outcome = TAddressBookImport::Outcome;

// A batch carried out: its rows the database refused are counted (when
// `countRefused`), the others added.
void settle(const Outcome &outcome, const QVector<int> &ids, TAddressBookImporter::Report &report, bool countRefused)
{
    const QSet<int> refused(outcome.failed.begin(), outcome.failed.end());
    for (int i = 0; i < ids.size(); ++i) {
        if (!refused.contains(i))
            report.added << ids[i];
        else if (countRefused)
            ++report.failed;
    }
}

} // namespace

TAddressBookImporter::TAddressBookImporter(int pid, int contactType)
    : m_import(pid, contactType), m_pid(pid)
{
}

QVector<int> TAddressBookImporter::unknownRows() const
{
    QVector<int> ids;
    for (const QVector<int> &batch : m_open)
        ids += batch;
    return ids;
}

TAddressBookImporter::Asked TAddressBookImporter::askOpen(Report &report, bool countRefused)
{
    Asked asked = Asked::Told;
    for (auto it = m_open.begin(); it != m_open.end();) {
        const Outcome outcome = m_import.Recall(it.key());
        if (outcome.kind == Outcome::Lost) {
            asked = Asked::Unreached;
            ++it;
            continue;
        }
        if (outcome.kind == Outcome::Done)
            settle(outcome, it.value(), report, countRefused);
        it = m_open.erase(it); // Refused: it never went in, and its rows go again
    }
    return asked;
}

bool TAddressBookImporter::waitForServer(Report &report, const QElapsedTimer &sent)
{
    // With no batch in doubt, any answer says the server is back.
    auto poll = [&] {
        return m_open.isEmpty() ? m_import.Recall().kind != Outcome::Lost : askOpen(report, true) == Asked::Told;
    };
    // Asked at least once, even when the send itself used up the wait (a
    // silent link holds it a whole time-out).
    bool back = poll();
    while (!back && sent.elapsed() < serverWaitMs) {
        QThread::msleep(500);
        back = poll();
    }
    return back;
}

TAddressBookImporter::Report TAddressBookImporter::Run(const QVector<Row> &rows)
{
    Report report;
    // Rows the database refused in a batch asked about now are not counted:
    // they go again with the rest (and are counted then).
    askOpen(report, false);
    const QVector<int> unknown = unknownRows();
    const QSet<int> held(unknown.begin(), unknown.end());
    const QSet<int> wentIn(report.added.begin(), report.added.end());

    QVector<TAddressBook> batch;
    QVector<int> batchIds;
    QElapsedTimer sent; // the batch in flight
    // False when the connection was lost; a batch that may have gone in is
    // then kept as unknown, one that was never sent waits with the rest.
    auto send = [&] {
        if (batch.isEmpty())
            return true;
        sent.start();
        const Outcome outcome = m_import.Send(batch);
        bool on = true;
        switch (outcome.kind) {
        case Outcome::Done:
            settle(outcome, batchIds, report, true);
            break;
        case Outcome::Refused:
            report.failed += int(batch.size());
            break;
        case Outcome::Lost:
            m_open.insert(m_import.batches(), batchIds);
            on = false;
            break;
        case Outcome::Unsent:
            on = false;
            break;
        }
        batch.clear();
        batchIds.clear();
        return on;
    };

    TAddressBook entry;
    const int total = int(rows.size());
    for (int r = 0; r < total && !report.cut; ++r) {
        const Row &row = rows[r];
        if (!held.contains(row.id) && !wentIn.contains(row.id)) {
            TAddressBookImport::FillEntry(entry, row.cells);
            // A row that the command would refuse is counted here and never sent.
            if (!TAddressBookImport::Fits(entry)) {
                ++report.failed;
            } else {
                batch << entry;
                batchIds << row.id;
            }
        }
        if ((r + 1) % BatchSize == 0 || r == total - 1)
            report.cut = !send();
        if (!report.cut && (r + 1) % BatchSize == 0 && progress)
            progress(r + 1, total);
    }

    const QString what = QStringLiteral("افزودن اطلاعات به کتابچه آدرس از طریق فراخوانی فایل");
    if (report.cut) {
        // Logged once the server answers; what it says of the batch in
        // flight is settled meanwhile.
        if (waiting)
            waiting();
        const bool back = waitForServer(report, sent);
        report.logged = back && SysParams && SysParams->Logging(m_pid, 220, 3, what);
    } else {
        report.logged = SysParams && SysParams->Logging(m_pid, 220, 3, what);
    }
    // Of rows the caller has let go meanwhile, nothing is said.
    QSet<int> given;
    for (const Row &row : rows)
        given.insert(row.id);
    report.added.removeIf([&](int id) { return !given.contains(id); });
    report.unknown = unknownRows();
    report.unknown.removeIf([&](int id) { return !given.contains(id); });
    return report;
}

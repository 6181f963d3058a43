/*
 * Finds the misspelt words of a text in one language. run() acquires the language from the shared
 * dictionaries, and once its dictionary is ready, judgeSlice() judges whole lines about 16K
 * characters at a time, rescheduling itself through the event loop until the text ends. Positions
 * found within a line are shifted to positions in the whole text. letGo() ends the hold on the
 * language and drops every connection to the dictionaries, and it runs on success, on release and
 * on destruction.
 */
#include "MisspellingsJob.h"

#include "Exception.h"
#include "Languages.h"
#include "SpellDictionaries.h"
#include "SpellDictionary.h"

#include <QTimer>

namespace {

// About a millisecond of judging at a time.
constexpr qsizetype kSliceCharacters = 16 * 1024;

} // namespace

MisspellingsJob::MisspellingsJob(SpellDictionaries& dictionaries, const QString& code, const QString& text,
    const IgnoredWords* ignored, QObject* parent)
    : Job(parent)
    , m_dictionaries(&dictionaries)
    , m_code(code)
    , m_text(text)
    , m_ignored(ignored)
{
    setDescription(QStringLiteral("Revisando la ortografía (%1)...").arg(vexa::languageNameOfCode(code)));
}

MisspellingsJob::~MisspellingsJob() { letGo(); }

QString MisspellingsJob::noDictionaryMessage(const QString& code)
{
    return QStringLiteral("No hay diccionario ortográfico de %1 en este equipo").arg(vexa::languageNameOfCode(code));
}

QString MisspellingsJob::peerName() const { return QStringLiteral("Hunspell"); }

void MisspellingsJob::run()
{
    // The dictionaries are held through a QPointer, so once they are gone the job cannot go on and
    // ends as cancelled.
    if (!m_dictionaries)
        throw ECancelled();
    // Fails at once only when there are no files and the language was never requested; any other
    // state goes on to acquire() below.
    if (!vexa::spellDictionaryFilesFor(m_code, m_dictionaries->directory()).isValid()
        && m_dictionaries->status(m_code) == SpellDictionaries::Status::NotRequested)
        throw Exception(noDictionaryMessage(m_code), FailureKind::ProgramMissing);
    // Connected before acquire() so that no ready() or failed() for this language is missed;
    // signals for other languages are ignored.
    connect(m_dictionaries, &SpellDictionaries::ready, this, [this](const QString& code) {
        if (code == m_code)
            judgeSlice();
    });
    connect(m_dictionaries, &SpellDictionaries::failed, this, [this](const QString& code, const QString& error) {
        if (code == m_code)
            fail(Exception(
                QStringLiteral("%1: %2").arg(noDictionaryMessage(m_code), error), FailureKind::ProgramMissing));
    });
    // Set before acquire() so that letGo() releases the language even when the throw below ends
    // the run.
    m_holding = true;
    m_dictionaries->acquire(m_code);
    switch (m_dictionaries->status(m_code)) {
    case SpellDictionaries::Status::Ready:
        judgeSlice();
        break;
    case SpellDictionaries::Status::Missing:
        throw Exception(noDictionaryMessage(m_code), FailureKind::ProgramMissing);
    // Loading: judging waits for ready() or failed().
    default:
        break;
    }
}

void MisspellingsJob::judgeSlice()
{
    // A queued slice or a late ready() may arrive after the job has already ended.
    if (!isRunning())
        return;
    SpellDictionary* dictionary = m_dictionaries ? m_dictionaries->dictionary(m_code) : nullptr;
    if (!dictionary) {
        fail(Exception(noDictionaryMessage(m_code), FailureKind::ProgramMissing));
        return;
    }
    const QStringView text(m_text);
    // Lines are never split, so a slice may run past its end by the rest of a line. Example: with
    // lines of 10,000 characters, the first slice judges two lines (m_next 10,001 is still below
    // 16,384) and stops at 20,002.
    const qsizetype sliceEnd = m_next + kSliceCharacters;
    while (m_next < text.size() && m_next < sliceEnd) {
        qsizetype end = text.indexOf(u'\n', m_next);
        if (end < 0)
            end = text.size();
        for (const SpellWord& w : vexa::misspeltWords(*dictionary, text.mid(m_next, end - m_next), m_ignored))
            m_words.append(SpellWord { m_next + w.start, w.length });
        // Steps past the line break. On the last line end is the text's size, so m_next becomes
        // size + 1, which ends both the loop and the job.
        m_next = end + 1;
    }
    if (m_next < text.size()) {
        setProgress(m_next, text.size());
        // A zero delay queues the next slice behind the pending events, so the thread answers
        // between slices.
        QTimer::singleShot(0, this, &MisspellingsJob::judgeSlice);
        return;
    }
    letGo();
    succeed();
}

void MisspellingsJob::release() { letGo(); }

void MisspellingsJob::letGo()
{
    // m_holding keeps the release to one, since letGo() runs again from the destructor after
    // success or release.
    if (m_holding && m_dictionaries)
        m_dictionaries->release(m_code);
    m_holding = false;
    if (m_dictionaries)
        disconnect(m_dictionaries, nullptr, this, nullptr);
}

#pragma once

#include "Job.h"
#include "SpellWords.h"

#include <QList>
#include <QPointer>
#include <QString>

class IgnoredWords;
class SpellDictionaries;

// The misspelt words of a text in one language, judged line by line as the
// text boxes mark them, once the language's dictionary is read. A long text
// is judged a slice at a time, so that the thread it runs on keeps answering.
class MisspellingsJob final : public Job {
    Q_OBJECT
public:
    MisspellingsJob(SpellDictionaries& dictionaries, const QString& code, const QString& text,
        const IgnoredWords* ignored = nullptr, QObject* parent = nullptr);
    ~MisspellingsJob() override;

    // Positions in the whole text, in order; complete once the job succeeded.
    const QList<SpellWord>& words() const { return m_words; }

    // "No hay diccionario ortográfico de Alemán en este equipo"
    static QString noDictionaryMessage(const QString& code);

protected:
    void run() override;
    void release() override;
    QString peerName() const override;

private:
    void judgeSlice();
    void letGo();

    QPointer<SpellDictionaries> m_dictionaries;
    QString m_code;
    QString m_text;
    const IgnoredWords* m_ignored;
    bool m_holding = false;
    qsizetype m_next = 0; // where the lines still to judge start
    QList<SpellWord> m_words;
};

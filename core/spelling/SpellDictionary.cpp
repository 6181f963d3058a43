#include "SpellDictionary.h"

#include "Exception.h"
#include "IgnoredWords.h"

#include <QFile>
#include <QMutex>
#include <hunspell.hxx>

namespace {

// Hunspell keeps a case table shared by its objects, made by the first
// constructor and freed by the last destructor without a lock of its own.
QMutex& hunspellLifetimeLock()
{
    static QMutex lock;
    return lock;
}

// Past this many remembered verdicts the memory is started afresh.
constexpr qsizetype kVerdictLimit = 200000;
// Hunspell's suggestion search grows steeply with the word's length.
constexpr qsizetype kLongestWordToSuggestFor = 60;

// The .aff file must be readable and the .dic file must open with its word
// count, or Hunspell would quietly reject every word.
void checkFiles(const QString& affPath, const QString& dicPath)
{
    QFile aff(affPath);
    if (!aff.open(QIODevice::ReadOnly))
        throw Exception(vexa::unreadableFileMessage(affPath));
    QFile dic(dicPath);
    if (!dic.open(QIODevice::ReadOnly))
        throw Exception(vexa::unreadableFileMessage(dicPath));
    QByteArray first = dic.readLine(256);
    if (first.startsWith("\xEF\xBB\xBF"))
        first = first.mid(3);
    // The count may be followed by a comment.
    bool isCount = false;
    first.simplified().split(' ').value(0).toLongLong(&isCount);
    if (!isCount)
        throw Exception(QStringLiteral("%1 no es un diccionario de Hunspell").arg(dicPath));
}

bool hasCombiningMark(const QString& word)
{
    for (const QChar c : word) {
        if (c.isMark())
            return true;
    }
    return false;
}

// The form the dictionaries are written in: composed characters and the
// plain apostrophe, which every charset has.
QString dictionaryForm(const QString& word)
{
    QString form = hasCombiningMark(word) ? word.normalized(QString::NormalizationForm_C) : word;
    form.replace(u'’', u'\'');
    return form;
}

} // namespace

SpellDictionary::SpellDictionary(const QString& affPath, const QString& dicPath)
{
    checkFiles(affPath, dicPath);
    {
        const QMutexLocker locked(&hunspellLifetimeLock());
        m_hunspell = std::make_unique<Hunspell>(
            QFile::encodeName(affPath).constData(), QFile::encodeName(dicPath).constData());
    }
    m_encoding = QString::fromLatin1(m_hunspell->get_dict_encoding());
    const QByteArray name = m_encoding.toLatin1();
    m_encoder = QStringEncoder(name.constData(), QStringConverter::Flag::Stateless);
    m_decoder = QStringDecoder(name.constData(), QStringConverter::Flag::Stateless);
    if (!m_encoder.isValid() || !m_decoder.isValid()) {
        {
            const QMutexLocker locked(&hunspellLifetimeLock());
            m_hunspell.reset();
        }
        throw Exception(QStringLiteral("juego de caracteres desconocido %1 en %2").arg(m_encoding, affPath));
    }
}

SpellDictionary::~SpellDictionary()
{
    const QMutexLocker locked(&hunspellLifetimeLock());
    m_hunspell.reset();
}

bool SpellDictionary::encode(const QString& word, std::string& out)
{
    // Qt's encoders put a stand-in for a character the charset lacks, and do
    // not all say so: Latin-1 never does when stateless, and those from ICU
    // either never do or go on saying so for every later word. A word is in
    // the charset when it comes back unchanged.
    m_encoder.resetState();
    const QByteArray bytes = m_encoder.encode(word);
    m_decoder.resetState();
    if (QString(m_decoder.decode(bytes)) != word)
        return false;
    out.assign(bytes.constData(), size_t(bytes.size()));
    return true;
}

bool SpellDictionary::lookUp(const QString& word)
{
    std::string bytes;
    return encode(dictionaryForm(word), bytes) && m_hunspell->spell(bytes);
}

bool SpellDictionary::isCorrect(const QString& word)
{
    const auto known = m_verdicts.constFind(word);
    if (known != m_verdicts.cend())
        return *known;
    if (m_verdicts.size() >= kVerdictLimit)
        m_verdicts.clear();
    const bool correct = lookUp(word);
    m_verdicts.insert(word, correct);
    return correct;
}

QStringList SpellDictionary::suggestions(const QString& word, int max)
{
    QStringList result;
    std::string bytes;
    if (max <= 0 || word.size() > kLongestWordToSuggestFor || !encode(dictionaryForm(word), bytes))
        return result;
    for (const std::string& s : m_hunspell->suggest(bytes)) {
        const QString suggestion = m_decoder.decode(QByteArrayView(s.data(), qsizetype(s.size())));
        if (m_decoder.hasError()) {
            m_decoder.resetState();
            continue;
        }
        if (suggestion != word && !result.contains(suggestion))
            result.append(suggestion);
        if (result.size() == max)
            break;
    }
    return result;
}

QStringList SpellDictionary::stems(const QString& word)
{
    QStringList result;
    std::string bytes;
    if (word.size() > kLongestWordToSuggestFor || !encode(dictionaryForm(word), bytes))
        return result;
    for (const std::string& s : m_hunspell->stem(bytes)) {
        const QString stem = m_decoder.decode(QByteArrayView(s.data(), qsizetype(s.size())));
        if (m_decoder.hasError()) {
            m_decoder.resetState();
            continue;
        }
        if (!result.contains(stem))
            result.append(stem);
    }
    return result;
}

QList<SpellWord> vexa::misspeltWords(SpellDictionary& dictionary, QStringView text, const IgnoredWords* ignored)
{
    QList<SpellWord> misspelt;
    for (const SpellWord& w : vexa::spellWords(text)) {
        const QString word = text.mid(w.start, w.length).toString();
        if (!dictionary.isCorrect(word) && !(ignored && ignored->contains(word)))
            misspelt.append(w);
    }
    return misspelt;
}

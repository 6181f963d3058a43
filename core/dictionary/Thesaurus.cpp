#include "Thesaurus.h"

#include "Exception.h"

#include <QFile>
#include <algorithm>
// mythes.hxx uses FILE without including its header.
#include <cstdio>
#include <mythes.hxx>

namespace {

// MyThes says nothing when it cannot read its files: they are checked first.
void checkReadable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(1).isEmpty())
        throw Exception(vexa::unreadableFileMessage(path));
}

} // namespace

Synonym vexa::synonymOf(QStringView written)
{
    Synonym s;
    QStringView rest = written.trimmed();
    QStringList marks;
    while (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0)
            break;
        marks << rest.mid(1, close - 1).trimmed().toString();
        rest = rest.mid(close + 1).trimmed();
    }
    QStringList trailing;
    while (rest.endsWith(u')')) {
        const qsizetype open = rest.lastIndexOf(u'(');
        if (open < 0)
            break;
        trailing.prepend(rest.mid(open + 1, rest.size() - open - 2).trimmed().toString());
        rest = rest.left(open).trimmed();
    }
    s.word = rest.toString();
    marks += trailing;
    marks.removeAll(QString());
    s.mark = marks.join(QStringLiteral(", "));
    return s;
}

QString vexa::inCaseOf(const QString& synonym, const QString& replaced)
{
    int letters = 0;
    bool allCapitals = true;
    for (const QChar c : replaced) {
        if (!c.isLetter())
            continue;
        ++letters;
        allCapitals = allCapitals && c.isUpper();
    }
    if (letters > 1 && allCapitals)
        return synonym.toUpper();
    const auto first = std::find_if(replaced.cbegin(), replaced.cend(), [](QChar c) { return c.isLetter(); });
    if (first == replaced.cend() || !first->isUpper())
        return synonym;
    QString capitalised = synonym;
    for (QChar& c : capitalised) {
        if (c.isLetter()) {
            c = c.toUpper();
            break;
        }
    }
    return capitalised;
}

Thesaurus::Thesaurus(const QString& idxPath, const QString& datPath)
{
    checkReadable(idxPath);
    checkReadable(datPath);
    m_thesaurus
        = std::make_unique<MyThes>(QFile::encodeName(idxPath).constData(), QFile::encodeName(datPath).constData());
    const char* encoding = m_thesaurus->get_th_encoding();
    m_encoding = encoding ? QString::fromLatin1(encoding) : QString();
    const QByteArray name = m_encoding.toLatin1();
    m_encoder = QStringEncoder(name.constData(), QStringConverter::Flag::Stateless);
    m_decoder = QStringDecoder(name.constData(), QStringConverter::Flag::Stateless);
    if (m_encoding.isEmpty() || !m_encoder.isValid() || !m_decoder.isValid())
        throw Exception(QStringLiteral("juego de caracteres desconocido «%1» en %2").arg(m_encoding, idxPath));
}

Thesaurus::~Thesaurus() = default;

QList<SynonymSense> Thesaurus::lookUp(const QString& word)
{
    const QString w = word.normalized(QString::NormalizationForm_C).simplified();
    QList<SynonymSense> senses = lookUpExactly(w);
    if (senses.isEmpty() && w != w.toLower())
        senses = lookUpExactly(w.toLower());
    return senses;
}

QList<SynonymSense> Thesaurus::lookUpExactly(const QString& word)
{
    QList<SynonymSense> senses;
    QByteArray bytes = m_encoder.encode(word);
    if (m_encoder.hasError()) {
        m_encoder.resetState();
        return senses;
    }
    if (bytes.isEmpty())
        return senses;
    auto decode = [this](const char* text) {
        QString s = m_decoder.decode(QByteArrayView(text));
        if (m_decoder.hasError())
            m_decoder.resetState();
        return s;
    };
    mentry* meanings = nullptr;
    const int count = m_thesaurus->Lookup(bytes.constData(), int(bytes.size()), &meanings);
    for (int i = 0; i < count; ++i) {
        const mentry& m = meanings[i];
        SynonymSense sense;
        // MyThes gives the part of speech followed by the first synonym.
        QString definition = m.defn ? decode(m.defn) : QString();
        if (m.count > 0) {
            const QString first = decode(m.psyns[0]);
            if (definition.endsWith(first))
                definition.chop(first.size());
        }
        definition = definition.trimmed();
        if (definition.startsWith(u'(') && definition.endsWith(u')'))
            definition = definition.mid(1, definition.size() - 2).trimmed();
        if (definition != QLatin1String("-"))
            sense.partOfSpeech = definition;
        for (int j = 0; j < m.count; ++j) {
            const Synonym s = vexa::synonymOf(decode(m.psyns[j]));
            if ((!s.word.isEmpty() || !s.mark.isEmpty()) && !sense.synonyms.contains(s))
                sense.synonyms << s;
        }
        if (!sense.synonyms.isEmpty())
            senses << sense;
    }
    m_thesaurus->CleanUpAfterLookup(&meanings, count);
    return senses;
}
